#include "TDravel25.h"

#include <algorithm>

const TPropList &TDravel25::staticProperties()
{
    using C = TDravel25;
    static const TPropList list =
        TPropList(TDravel::staticProperties())
            .integer<C>("JournalSize", &C::JournalSize,
                        [](C &c, qint64 v) { c.SetJournalSize(static_cast<int>(v)); })
            .integer<C>("ReducedSize", &C::ReducedSize,
                        [](C &c, qint64 v) { c.SetReducedSize(static_cast<int>(v)); })
            .boolean<C>("SyncTime", &C::SyncTime, [](C &c, qint64 v) { c.SetSyncTime(v != 0); })
            .integer<C>("StatMode", &C::StatMode, [](C &c, qint64 v) { c.SetStatMode(static_cast<int>(v)); });
    return list;
}

void TDravel25::SetJournalSize(int n)
{
    m_journalSize = std::max(0, n);
}

void TDravel25::SetReducedSize(int n)
{
    m_reducedSize = std::max(0, n);
}

void TDravel25::SetStatMode(int mode)
{
    m_statMode = std::max(0, mode);
}
