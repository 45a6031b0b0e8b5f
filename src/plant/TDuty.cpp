/*
 * Turns a shift's Begin hour and length into offsets within the day, then into a start and end on
 * a calendar day for membership tests. The setters clamp and recompute the offsets at once, but
 * Start and End change only on the next PlaceOnDay.
 */
#include "TDuty.h"

#include <algorithm>

const TPropList &TDuty::staticProperties()
{
    // The full integer range is accepted from files so that the setters clamp instead of the reader
    // dropping an out-of-range value.
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .integer<TDuty>(QStringLiteral("Begin"), &TDuty::Begin, &TDuty::SetBegin)
            .integer<TDuty>(QStringLiteral("Hours"), &TDuty::Hours, &TDuty::SetHours)
            .string<TDuty>(QStringLiteral("Title"), &TDuty::Title, &TDuty::SetTitle);
    return list;
}

TDuty::TDuty()
{
    recompute();
}

void TDuty::SetBegin(int value)
{
    m_begin = std::clamp(value, -23, 23);
    recompute();
}

void TDuty::SetHours(int value)
{
    m_hours = std::clamp(value, 0, 24);
    recompute();
}

void TDuty::recompute()
{
    // For Begin -4 and 12 hours, PrevDay is true and the begin offset is 20 hours. PlaceOnDay then
    // steps back one day, so the shift runs from 20:00 of the day before to 08:00 of the given
    // day.
    m_prevDay = m_begin < 0;
    m_beginOffset = SrDateTime::normalize((m_prevDay ? m_begin + 24 : m_begin) * SrDateTime::oneHour);
    m_endOffset = SrDateTime::normalize(m_beginOffset + m_hours * SrDateTime::oneHour);
}

void TDuty::PlaceOnDay(TDateTime day)
{
    m_start = SrDateTime::normalize(SrDateTime::dateOf(day) - (m_prevDay ? 1 : 0) + m_beginOffset);
    m_end = SrDateTime::normalize(m_start + m_hours * SrDateTime::oneHour);
}

bool TDuty::Contains(TDateTime moment) const
{
    const TDateTime m = SrDateTime::normalize(moment);
    return m_start <= m && m < m_end;
}
