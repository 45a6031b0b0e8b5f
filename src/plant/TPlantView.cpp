/*
 * Property table and hourly bookkeeping of a plant view. PrepareHours lays out a shift as keyed
 * empty hour records, and StoreHour writes a computed hour into the slot whose year, month, day
 * and hour match. HourText and DurationText turn a record into cell text. Keys are built by SetKey
 * and compared by SameKey, so the two must agree on the same four fields.
 */
#include "TPlantView.h"

#include "TNumberPattern.h"

#include <cmath>

const TPropList &TPlantView::staticProperties()
{
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<TPlantView>(QStringLiteral("Nominal"), &TPlantView::Nominal, &TPlantView::SetNominal,
                                 100)
            .string<TPlantView>(QStringLiteral("Title"), &TPlantView::Title, &TPlantView::SetTitle)
            .string<TPlantView>(QStringLiteral("Product"), &TPlantView::Product, &TPlantView::SetProduct)
            .string<TPlantView>(QStringLiteral("Format"), &TPlantView::Format, &TPlantView::SetFormat)
            .string<TPlantView>(QStringLiteral("Dim"), &TPlantView::Dim, &TPlantView::SetDim);
    return list;
}

bool TPlantView::SameKey(const THourStat &a, const THourStat &b)
{
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour;
}

void TPlantView::SetKey(THourStat &rec, TDateTime moment)
{
    // Minutes and seconds of moment are dropped; only the calendar date and the hour enter the
    // key.
    const QDate d = SrDateTime::toDate(moment);
    rec.Year = static_cast<std::uint16_t>(d.year());
    rec.Month = static_cast<std::uint16_t>(d.month());
    rec.Day = static_cast<std::uint16_t>(d.day());
    rec.Hour = static_cast<std::uint16_t>(SrDateTime::hourOf(moment));
}

int TPlantView::StoreHour(const THourStat &rec)
{
    // Linear search. The returned 1-based position is what CurrentIndex stores, so 0 means the key
    // is not in this shift.
    for (std::size_t i = 0; i < Hours.size(); ++i) {
        THourStat &e = Hours[i];
        if (!SameKey(e, rec))
            continue;
        e.Summ = rec.Summ;
        e.FCounter = rec.FCounter;
        e.Stopped = rec.Stopped;
        e.Worked = rec.Worked;
        return static_cast<int>(i) + 1;
    }
    return 0;
}

QString TPlantView::DurationText(quint32 seconds)
{
    // A zero duration yields an empty cell rather than "00:00".
    if (seconds == 0)
        return QString();
    // For 3725 s: s=5 and m=2, and since it is under a day but at least an hour, the text is
    // "1:02:05". For 90061 s the text is "1д 1:01:01".
    const quint32 s = seconds % 60, m = seconds / 60 % 60;
    if (seconds >= 86400)
        return QString::asprintf("%uд %u:%2.2u:%2.2u", seconds / 86400, seconds / 3600 % 24, m, s);
    if (seconds < 3600)
        return QString::asprintf("%2.2u:%2.2u", m, s);
    return QString::asprintf("%u:%2.2u:%2.2u", seconds / 3600, m, s);
}

QString TPlantView::HourText(const THourStat &rec, int param) const
{
    if (!rec.IsValid())
        return QString();
    switch (param) {
    case 1:
        if (std::isnan(rec.Summ))
            return QStringLiteral("---");
        // Sums within ±0.001 print as a bare "0" whatever the pattern: 0.0004 with "0.00" gives
        // "0", not "0,00".
        if (std::fabs(rec.Summ) < 0.001)
            return QStringLiteral("0");
        return TNumberPattern::format(m_format, rec.Summ);
    case 2:
        return DurationText(rec.Stopped);
    case 3:
        return DurationText(rec.Worked);
    default:
        return QString();
    }
}

void TPlantView::PrepareHours(TDateTime start, int count)
{
    Hour.Clear();
    Total.Clear();
    // An index into the old list means nothing in the new one; a view that is no longer bound would
    // otherwise keep marking an hour of another shift as the current one.
    CurrentIndex = 0;
    // A negative count yields an empty list, and the loop below then does nothing.
    Hours.assign(static_cast<std::size_t>(std::max(count, 0)), THourStat());
    for (int i = 0; i < count; ++i)
        SetKey(Hours[static_cast<std::size_t>(i)], start + i * SrDateTime::oneHour);
}
