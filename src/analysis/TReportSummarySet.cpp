/*
 * Gives one report row per view of the plant, skipping unchecked views when only some are checked.
 * First reads the checks, clears the context's records and fills each view's Total over the
 * interval once. Next and Eof move a position over the context's views, and Value formats the
 * Total of the view at that position.
 */
#include "TReportSummarySet.h"

#include "TConvPlant.h"
#include "TConvView.h"
#include "TPlantViewCollection.h"
#include "TReportContext.h"
#include "TSummView.h"

#include <algorithm>

namespace {
constexpr qint64 kCounterMax = 999999999;
constexpr qint64 kCounterWrap = 1000000000;
constexpr qint64 kCounterNoise = 9;
} // namespace

TReportSummarySet::TReportSummarySet(TReportContext &context, const QString &name, bool byCounter)
    : m_context(context), m_name(name), m_byCounter(byCounter)
{
}

qint64 TReportSummarySet::CounterDelta(qint64 c0, qint64 c1)
{
    // A reading of 0 or above 999999999 is not valid, and the caller then keeps the hourly sum.
    if (c0 < 1 || c0 > kCounterMax || c1 < 1 || c1 > kCounterMax)
        return -1;
    if (c1 >= c0)
        return c1 - c0;
    // Example: c0 = 999999995 and c1 = 5 is a drop of 999999990, so it is a wrap: 5 - 999999995 +
    // 1000000000 = 10. c0 = 100 and c1 = 95 is a drop of 5, so it is noise: 0.
    if (c0 - c1 > kCounterNoise)
        return c1 - c0 + kCounterWrap;
    return 0;
}

bool TReportSummarySet::checked(int index) const
{
    return index >= 0 && index < static_cast<int>(m_checks.size()) &&
           m_checks[static_cast<std::size_t>(index)];
}

void TReportSummarySet::First()
{
    m_checks = m_context.ViewChecks ? m_context.ViewChecks() : std::vector<bool>();
    // Views the callback leaves out count as unchecked, and extra checks are cut off.
    m_checks.resize(static_cast<std::size_t>(m_context.ViewCount()), false);
    const auto count = std::count(m_checks.begin(), m_checks.end(), true);
    // None or all checked means every view is a row.
    m_filter = count > 0 && count < static_cast<qint64>(m_checks.size());
    m_context.ClearHourAndTotal();
    fillTotals();
    m_pos = 0;
    // Starts on the first checked view.
    while (m_filter && m_pos < m_context.ViewCount() && !checked(m_pos))
        ++m_pos;
}

void TReportSummarySet::Next()
{
    ++m_pos;
    while (m_filter && m_pos < m_context.ViewCount() && !checked(m_pos))
        ++m_pos;
}

bool TReportSummarySet::Eof() const
{
    return m_pos >= m_context.ViewCount();
}

int TReportSummarySet::RowCountHint() const
{
    return m_context.ViewCount();
}

void TReportSummarySet::fillTotals()
{
    TConvPlant *plant = m_context.Plant;
    if (!plant)
        return;
    const TDateTime a = m_context.IntervalStart, b = m_context.IntervalEnd;
    // Each conveyor's Total becomes its record over the whole interval.
    m_context.RunCross(a, b, [this](int convId, const THourStat &rec) {
        if (TConvView *view = m_context.Plant->Conveyers()->FindConvView(convId))
            view->Total = rec;
    });
    if (m_byCounter) {
        for (int i = 0; i < m_context.ViewCount(); ++i) {
            auto *view = dynamic_cast<TConvView *>(m_context.View(i));
            if (!view)
                continue;
            const qint64 c1 = m_context.FCounter1(view->ConvId(), a, b);
            const qint64 c0 = m_context.FCounter2(view->ConvId(), a);
            const qint64 d = CounterDelta(c0, c1);
            // An invalid reading keeps the Total from RunCross; a valid delta is scaled by 0.001.
            if (d >= 0)
                view->Total.Summ = static_cast<double>(d) * 0.001;
        }
    }
    for (int i = 0; i < m_context.ViewCount(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(m_context.View(i)))
            summ->RecomputeTotal();
}

QVariant TReportSummarySet::Value(const QString &field) const
{
    const TPlantView *view = m_context.View(m_pos);
    if (!view)
        return QVariant();
    if (field == QLatin1String("NAME"))
        return view->Title();
    if (field == QLatin1String("PRODUCT"))
        return view->Product();
    // Parts 1, 3 and 2 are the sum, worked time and stopped time; IsDurationField marks the last
    // two as durations.
    if (field == QLatin1String("SUMM"))
        return view->HourText(view->Total, 1);
    if (field == QLatin1String("WORKED"))
        return view->HourText(view->Total, 3);
    if (field == QLatin1String("STOPPED"))
        return view->HourText(view->Total, 2);
    return QVariant();
}
