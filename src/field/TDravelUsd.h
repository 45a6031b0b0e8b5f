#pragma once

#include "TDravel.h"

class Dravel25;
class RegWriter;
class TJournalUsd;
class TTimeSync;

// Driver of a "dravel-usd" terminal: input registers 0..39 hold the live block, the terminal's
// current hour and a keyed CRC-32 over both; the hour journal lies in holding registers with a check
// value per record. A configuration register can be written at address 255.
class TDravelUsd : public TDravel
{
    SR_CLASS(TDravelUsd)
public:
    // Request slots of GetRequest.
    enum : int { rqTerm = 0, rqConfig = 1, rqClock = 2, rqJournal = 3 };
    static constexpr int ConfigAddress = 255;
    static constexpr int ReadCount = 40;

    TDravelUsd();
    ~TDravelUsd() override;

    int Journal() const { return m_journal; }
    bool SyncTime() const { return m_syncTime; }
    int ConfigReg() const { return m_configReg; }
    void SetJournal(int n);
    void SetSyncTime(bool on) { m_syncTime = on; }
    void SetConfigReg(int value);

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

private:
    int m_journal = 72;
    bool m_syncTime = false;
    int m_configReg = 0;

    Dravel25 *m_term = nullptr;
    RegWriter *m_configWriter = nullptr;
    TTimeSync *m_timeSync = nullptr;
    TJournalUsd *m_journalReader = nullptr;
};
