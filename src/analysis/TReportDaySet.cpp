/*
 * Feeds the "Сутки" data set: First settles the day count and loads day 0, Next loads each
 * following day, and the row after the last day is the total. Each day runs one cross query over
 * [day, day + 1), stores the sums in every conveyer view's Hour and adds them to Total. Summary
 * views then recompute both. Values are read back by key: view number times four plus the part.
 */
#include "TReportDaySet.h"

#include "TConvPlant.h"
#include "TConvView.h"
#include "TPlantViewCollection.h"
#include "TReportContext.h"
#include "TRptFormat.h"
#include "TSummView.h"

#include <cmath>

TReportDaySet::TReportDaySet(TReportContext &context) : m_context(context) {}

void TReportDaySet::First()
{
    // Totals must start from zero each time the set is walked, because loadDay only adds to them.
    m_context.ClearHourAndTotal();
    m_views.Load(m_context.Plant);
    m_dayRow = 0;
    // The cut interval stays: DT1, DT2 and the data sets after this one see whole days.
    m_context.IntervalStart = SrDateTime::dateOf(m_context.IntervalStart);
    m_context.IntervalEnd = SrDateTime::dateOf(m_context.IntervalEnd);
    m_days = static_cast<int>(std::lround(m_context.IntervalEnd - m_context.IntervalStart));
    // Example: an interval from midnight to midnight two days later gives 2 day rows and a total
    // row. Anything longer than MaxDays is cut, with a warning, to MaxDays days from the start.
    if (m_days <= 0) {
        m_days = 1;
        m_context.IntervalEnd = m_context.IntervalStart + 1.0;
    } else if (m_days > MaxDays) {
        m_context.Warn(
            QStringLiteral("Запрошено слишком много данных\nЗапрос урезан до %1 дней").arg(MaxDays),
            QStringLiteral("Предупреждение"));
        m_days = MaxDays;
        m_context.IntervalEnd = m_context.IntervalStart + MaxDays;
    }
    loadDay(m_context.IntervalStart);
}

void TReportDaySet::Next()
{
    ++m_dayRow;
    // When m_dayRow reaches m_days nothing is loaded, because that row is the total; Eof turns
    // true one step later.
    if (m_dayRow < m_days)
        loadDay(m_context.IntervalStart + m_dayRow);
}

void TReportDaySet::loadDay(TDateTime d)
{
    if (!m_context.Plant)
        return;
    for (int i = 0; i < m_views.Count(); ++i)
        if (TPlantView *v = m_views.At(i)) {
            // Views without a row for the day keep a cleared Hour that carries the day's key, so
            // their label and values still print.
            v->Hour.Clear();
            TPlantView::SetKey(v->Hour, d);
        }
    m_context.RunCross(d, d + 1.0, [this](int convId, const THourStat &rec) {
        TConvView *view = m_views.FindConv(convId);
        if (!view)
            return;
        // The key stays the day.
        view->Hour.Summ = rec.Summ;
        view->Hour.FCounter = rec.FCounter;
        view->Hour.Worked = rec.Worked;
        view->Hour.Stopped = rec.Stopped;
        view->Total.Add(view->Hour);
    });
    for (int i = 0; i < m_views.Count(); ++i)
        if (TSummView *summ = m_views.Summ(i)) {
            summ->RecomputeHour();
            summ->RecomputeTotal();
        }
}

int TReportDaySet::FieldKey(const QString &field) const
{
    return TReportContext::GridFieldKey(field, QStringLiteral("DAY"));
}

QVariant TReportDaySet::Value(const QString &field) const
{
    const int key = FieldKey(field);
    return key < 0 ? QVariant() : ValueByKey(key);
}

QVariant TReportDaySet::ValueByKey(int key) const
{
    QString text;
    return TextByKey(key, &text) ? QVariant(text) : QVariant();
}

bool TReportDaySet::TextByKey(int key, QString *text) const
{
    const int index = key / 4 - 1;
    // Example: key 10 is index 1, part 2 (Stopped) of view 2. Indexes past the loaded views fall
    // back to the plant's own views.
    const TPlantView *view = index < m_views.Count() ? m_views.At(index) : m_context.View(index);
    if (!view)
        return false;
    const int part = key % 4;
    // On the total row the label is "Итого" and the values come from Total. A day row takes its
    // label date from the record's Year, Month and Day.
    const bool total = m_dayRow >= m_days;
    const THourStat &rec = total ? view->Total : view->Hour;
    if (part == 0)
        *text = total ? QStringLiteral("Итого")
                      : TRptFormat::FormatDateTime(QStringLiteral("dd mmm yyyy"),
                                                   QDate(rec.Year, rec.Month, rec.Day).startOfDay());
    else
        *text = m_context.ValueText(index, *view, rec, part);
    return true;
}
