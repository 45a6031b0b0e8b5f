#pragma once

#include "TDravel.h"

// Configuration of a "dravel-25" terminal. Its requests and decoding live in the driver files.
class TDravel25 : public TDravel
{
    SR_CLASS(TDravel25)
public:
    int JournalSize() const { return m_journalSize; }
    int ReducedSize() const { return m_reducedSize; }
    bool SyncTime() const { return m_syncTime; }
    int StatMode() const { return m_statMode; }
    void SetJournalSize(int n);
    void SetReducedSize(int n);
    void SetSyncTime(bool on) { m_syncTime = on; }
    void SetStatMode(int mode);

private:
    int m_journalSize = 72;
    int m_reducedSize = 3;
    bool m_syncTime = true;
    int m_statMode = 1;
};
