#include "TDravelUsd.h"

#include <algorithm>

const TPropList &TDravelUsd::staticProperties()
{
    using C = TDravelUsd;
    static const TPropList list =
        TPropList(TDravel::staticProperties())
            .integer<C>("Journal", &C::Journal, [](C &c, qint64 v) { c.SetJournal(static_cast<int>(v)); })
            .boolean<C>("SyncTime", &C::SyncTime, [](C &c, qint64 v) { c.SetSyncTime(v != 0); })
            .integer<C>("ConfigReg", &C::ConfigReg,
                        [](C &c, qint64 v) { c.SetConfigReg(static_cast<int>(v)); });
    return list;
}

void TDravelUsd::SetJournal(int n)
{
    m_journal = std::max(0, n);
}

void TDravelUsd::SetConfigReg(int value)
{
    m_configReg = std::max(0, value);
}
