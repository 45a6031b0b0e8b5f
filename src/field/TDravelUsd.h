#pragma once

#include "TDravel.h"

// Configuration of a "dravel-usd" terminal. Its requests and decoding live in the driver files.
class TDravelUsd : public TDravel
{
    SR_CLASS(TDravelUsd)
public:
    int Journal() const { return m_journal; }
    bool SyncTime() const { return m_syncTime; }
    int ConfigReg() const { return m_configReg; }
    void SetJournal(int n);
    void SetSyncTime(bool on) { m_syncTime = on; }
    void SetConfigReg(int value);

private:
    int m_journal = 72;
    bool m_syncTime = false;
    int m_configReg = 0;
};
