#pragma once

#include "TDravel.h"

#include <array>
#include <cstdint>

class Dravel25;
class MultiReader;
class TJournal25;
class TTimeSync;

// Driver of a "dravel-25" terminal: live block in input registers 0..23, the terminal's current
// hour in input registers 33..45 (read with the live block or by a reader of its own, by StatMode),
// an hour journal behind input register 10000 and a clock set by function 0x50.
class TDravel25 : public TDravel
{
    SR_CLASS(TDravel25)
public:
    // Request slots of GetRequest.
    enum : int { rqTerm = 0, rqStat = 1, rqClock = 2, rqJournal = 3 };
    // First register and number of registers of the terminal's current hour.
    static constexpr int HourStart = 33;
    static constexpr int HourCount = 13;

    TDravel25();
    ~TDravel25() override;

    int JournalSize() const { return m_journalSize; }
    int ReducedSize() const { return m_reducedSize; }
    bool SyncTime() const { return m_syncTime; }
    int StatMode() const { return m_statMode; }
    void SetJournalSize(int n);
    void SetReducedSize(int n);
    void SetSyncTime(bool on) { m_syncTime = on; }
    void SetStatMode(int mode);

    void ApplyEnabled() override;
    VesReq *GetRequest(int index) const override;
    void BuildRequests() override;
    void ReadValues() override;
    void SendCommand(int code) override;
    void SetParameter(float value) override;
    void Trigger(int flags) override;
    TJournal *GetJournal() const override;
    void ForceJournal() override;
    void DropRequests() override;

    // Registers 33..45 (r33 first) as an hour record: the terminal counts the year from 2000, the
    // production in kg over two registers and the work time in minutes and seconds.
    static THourStat DecodeHour(const std::array<std::uint16_t, HourCount> &r);

private:
    void applyStatReader();

    int m_journalSize = 72;
    int m_reducedSize = 3;
    bool m_syncTime = true;
    int m_statMode = 1;

    Dravel25 *m_term = nullptr;
    MultiReader *m_statReader = nullptr;
    TTimeSync *m_timeSync = nullptr;
    TJournal25 *m_journal = nullptr;
};
