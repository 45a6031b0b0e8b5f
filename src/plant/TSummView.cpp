/*
 * Computes a summator view from its two chains: the numerator weighted by Koeff, divided by the
 * unweighted denominator when one exists. This covers the live record, the current hour, the total
 * and each keyed hour of the shift. An empty denominator chain leaves the numerator sum as it is,
 * and an invalid denominator clears the result.
 */
#include "TSummView.h"

#include "TConvView.h"

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

float ratio(float num, float den)
{
    // A zero denominator gives NaN, which the value texts show as "---".
    return den == 0.0f ? std::numeric_limits<float>::quiet_NaN() : num / den;
}
} // namespace

const TPropList &TSummView::staticProperties()
{
    static const TPropList list =
        TPropList(TPlantView::staticProperties())
            .real<TSummView>(QStringLiteral("Koeff"), &TSummView::Koeff, &TSummView::SetKoeff)
            .object<TSummView>(QStringLiteral("Numerator"), &TSummView::Numerator)
            .object<TSummView>(QStringLiteral("Denominator"), &TSummView::Denominator);
    return list;
}

TSummView::TSummView()
    : m_numerator(std::make_unique<TSummChain>()), m_denominator(std::make_unique<TSummChain>())
{
}

TSummView::~TSummView() = default;

THourStat TSummView::hourRatio(const TSummChain::RecordOf &recordOf) const
{
    THourStat h = m_numerator->HourSum(m_koeff, recordOf);
    if (h.IsValid() && m_denominator->Count() > 0) {
        const THourStat d = m_denominator->HourSum(1.0, recordOf);
        if (d.IsValid())
            h.Summ = d.Summ == 0.0 ? kNaN : h.Summ / d.Summ;
        else
            h.Clear();
    }
    return h;
}

void TSummView::Update(const THourStat &hourKey)
{
    Live = m_numerator->LiveSum(m_koeff);
    if (Live.IsValid() && m_denominator->Count() > 0) {
        const TLiveRecord d = m_denominator->LiveSum(1.0);
        if (d.IsValid()) {
            Live.Load = ratio(Live.Load, d.Load);
            Live.Speed = ratio(Live.Speed, d.Speed);
            Live.Productivity = ratio(Live.Productivity, d.Productivity);
            Live.Setpoint = ratio(Live.Setpoint, d.Setpoint);
            Live.Deviation = ratio(Live.Deviation, d.Deviation);
            Live.Accumulated = ratio(Live.Accumulated, d.Accumulated);
        } else {
            Live.Clear();
        }
    }

    Hour = hourRatio([](const TPlantView &v) -> const THourStat & { return v.Hour; });
    // The current hour always carries hourKey, even when the sum was cleared, so StoreHour can
    // find its slot; a key missing from Hours leaves CurrentIndex at 0.
    Hour.Year = hourKey.Year;
    Hour.Month = hourKey.Month;
    Hour.Day = hourKey.Day;
    Hour.Hour = hourKey.Hour;
    CurrentIndex = StoreHour(Hour);
    RecomputeTotal();
}

void TSummView::RecomputeTotal()
{
    Total = hourRatio([](const TPlantView &v) -> const THourStat & { return v.Total; });
}

void TSummView::RecomputeHour()
{
    // The old key is kept so that a cleared result still has one; a valid result takes its key
    // from the last contributing term instead.
    const THourStat keyed = Hour;
    Hour = hourRatio([](const TPlantView &v) -> const THourStat & { return v.Hour; });
    if (!Hour.IsValid()) {
        Hour.Year = keyed.Year;
        Hour.Month = keyed.Month;
        Hour.Day = keyed.Day;
        Hour.Hour = keyed.Hour;
    }
}

void TSummView::RecomputeHours()
{
    // Entries whose numerator or denominator sum is invalid keep their previous contents rather
    // than being cleared.
    for (THourStat &e : Hours) {
        THourStat n = m_numerator->KeyedSum(m_koeff, e);
        if (!n.IsValid())
            continue;
        if (m_denominator->Count() > 0) {
            const THourStat d = m_denominator->KeyedSum(1.0, e);
            if (!d.IsValid())
                continue;
            n.Summ = d.Summ == 0.0 ? kNaN : n.Summ / d.Summ;
        }
        // The whole entry is replaced; KeyedSum has already given n the entry's key.
        e = n;
    }
}
