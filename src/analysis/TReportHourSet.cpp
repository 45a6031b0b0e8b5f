/*
 * Walks the report interval hour by hour, then gives a total row. First counts the whole hours and
 * loads the first day's chunk. Next loads each later day into the same 24 hour slots of every view
 * once the hour of day passes 23. The total row reads the Hour record, to which every chunk adds
 * its totals.
 */
#include "TReportHourSet.h"

#include "TConvPlant.h"
#include "TConvView.h"
#include "TPlantViewCollection.h"
#include "TReportContext.h"
#include "TRptFormat.h"
#include "TSummView.h"

#include <algorithm>
#include <cmath>
#include <iterator>

TReportHourSet::TReportHourSet(TReportContext &context) : m_context(context) {}

void TReportHourSet::First()
{
    m_context.ClearHourAndTotal();
    m_views.Load(m_context.Plant);
    m_hourRow = 0;
    const TDateTime start = m_context.IntervalStart, end = m_context.IntervalEnd;
    // Whole hours; the interval's ends lie on exact hours up to rounding of the day fraction.
    m_hours = std::max(0, static_cast<int>(std::floor((end - start) * 24.0 + 1e-6)));
    // 768 hours are 32 days; a longer interval is cut with a warning.
    if (m_hours > kMaxHours) {
        m_context.Warn(QStringLiteral("Запрошено слишком много данных\nЗапрос урезан до 32 дней"),
                       QStringLiteral("Предупреждение"));
        m_hours = kMaxHours;
    }
    m_hourOfDay = SrDateTime::hourOf(start);
    // The first chunk stops at the first midnight: a start at 22:00 loads 22:00 to 24:00 with hour
    // of day 22.
    loadDayChunk(start, std::min(end, SrDateTime::dateOf(start) + 1.0));
}

void TReportHourSet::Next()
{
    ++m_hourRow;
    ++m_hourOfDay;
    if (m_hourOfDay > 23) {
        m_hourOfDay = 0;
        // Example: start 22:00 over 5 hours; after two rows the hour row is 2, t is midnight and c
        // = min(3, 24) = 3. Once every hour has been read, c is 0 and nothing loads.
        const TDateTime t = SrDateTime::normalize(m_context.IntervalStart + m_hourRow * SrDateTime::oneHour);
        const int c = std::min(m_hours - m_hourRow, 24);
        if (c > 0)
            loadDayChunk(t, SrDateTime::normalize(t + c * SrDateTime::oneHour));
    }
}

void TReportHourSet::loadDayChunk(TDateTime a, TDateTime b)
{
    if (!m_context.Plant)
        return;
    const TDateTime day = SrDateTime::dateOf(a);
    THourStat keys[24];
    // Each slot first gets its hour's key on that day, so an hour without a record still carries
    // its date and hour.
    for (int h = 0; h < 24; ++h)
        TPlantView::SetKey(keys[h], day + h * SrDateTime::oneHour);
    for (int i = 0; i < m_views.Count(); ++i) {
        TPlantView *v = m_views.At(i);
        if (!v)
            continue;
        v->Hours.assign(std::begin(keys), std::end(keys));
    }
    m_context.RunHour(a, b, [this](int convId, const THourStat &rec) {
        if (TConvView *view = m_views.FindConv(convId))
            view->StoreHour(rec);
    });
    for (int i = 0; i < m_views.Count(); ++i)
        if (TConvView *conv = m_views.Conv(i)) {
            conv->SumTotal();
            // Hour sums the chunks of all days for the total row.
            conv->Hour.Add(conv->Total);
        }
    for (int i = 0; i < m_views.Count(); ++i)
        if (TSummView *summ = m_views.Summ(i)) {
            // Runs after every conveyor view has stored and summed the chunk.
            summ->RecomputeHours();
            summ->RecomputeTotal();
            summ->RecomputeHour();
        }
}

int TReportHourSet::FieldKey(const QString &field) const
{
    return TReportContext::GridFieldKey(field, QStringLiteral("HOUR"));
}

QVariant TReportHourSet::Value(const QString &field) const
{
    const int key = FieldKey(field);
    return key < 0 ? QVariant() : ValueByKey(key);
}

QVariant TReportHourSet::ValueByKey(int key) const
{
    QString text;
    return TextByKey(key, &text) ? QVariant(text) : QVariant();
}

bool TReportHourSet::TextByKey(int key, QString *text) const
{
    // The key holds the view as key / 4 - 1 and the part as key % 4: part 0 is the hour label, and
    // parts 1 to 3 go to ValueText.
    const int index = key / 4 - 1;
    const TPlantView *view = index < m_views.Count() ? m_views.At(index) : m_context.View(index);
    if (!view)
        return false;
    const int part = key % 4;
    // Row m_hours, the last one before Eof, is the total row.
    const bool total = m_hourRow >= m_hours;
    if (!total && (m_hourOfDay < 0 || m_hourOfDay >= static_cast<int>(view->Hours.size())))
        return false;
    const THourStat &rec = total ? view->Hour : view->Hours[static_cast<std::size_t>(m_hourOfDay)];
    if (part == 0) {
        if (total) {
            *text = QStringLiteral("Итого");
        } else {
            const QDateTime t(QDate(rec.Year, rec.Month, rec.Day), QTime(rec.Hour, 0));
            *text = TRptFormat::FormatDateTime(QStringLiteral("dd.mm hh-"), t) +
                    TRptFormat::FormatDateTime(QStringLiteral("hh"), t.addSecs(3600));
        }
        return true;
    }
    *text = m_context.ValueText(index, *view, rec, part);
    return true;
}
