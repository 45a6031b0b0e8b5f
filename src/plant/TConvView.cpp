/*
 * Each tick, a bound conveyor view copies the live and current-hour records, stores the hour and
 * re-sums the shift total from its stored hours.
 */
#include "TConvView.h"

const TPropList &TConvView::staticProperties()
{
    static const TPropList list =
        TPropList(TPlantView::staticProperties())
            .integer<TConvView>(QStringLiteral("ConvId"), &TConvView::ConvId, &TConvView::SetConvId, 0);
    return list;
}

void TConvView::Update()
{
    if (!m_feed.IsBound()) {
        Live.Clear();
        Hour.Clear();
        return;
    }
    Live = *m_feed.Live;
    Hour = *m_feed.Hour;
    CurrentIndex = StoreHour(Hour);
    SumTotal();
}

void TConvView::SumTotal()
{
    Total.Clear();
    for (const THourStat &h : Hours)
        Total.Add(h);
}
