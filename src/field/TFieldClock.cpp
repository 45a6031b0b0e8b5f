/*
 * Keeps the process's statistics clock. Each Advance takes a new "now" from TClock, measures the
 * time since the previous one, splits the time into calendar fields and flags whether the hour or
 * the minute differs from the previous Advance.
 */
#include "TFieldClock.h"

#include "TClock.h"

TFieldClock &TFieldClock::Global()
{
    static TFieldClock clock;
    return clock;
}

TFieldClock::TFieldClock()
{
    Reset();
}

void TFieldClock::Reset()
{
    Now = TClock::now();
    split();
    ElapsedMs = 0;
    HourChanged = false;
    MinuteChanged = false;
    // The last hour and minute are set to the present ones, so the first Advance after a reset
    // flags a change only if the hour or minute really turned.
    m_lastHour = Hour;
    m_lastMinute = Minute;
}

void TFieldClock::split()
{
    const QDate d = Now.date();
    const QTime t = Now.time();
    Year = static_cast<std::uint16_t>(d.year());
    Month = static_cast<std::uint16_t>(d.month());
    Day = static_cast<std::uint16_t>(d.day());
    Hour = static_cast<std::uint16_t>(t.hour());
    Minute = static_cast<std::uint16_t>(t.minute());
    Second = static_cast<std::uint16_t>(t.second());
    // For example 12:34:56 gives 34 × 60 + 56 = 2096.
    SecondOfHour = Minute * 60 + Second;
}

void TFieldClock::Advance()
{
    const QDateTime now = TClock::now();
    ElapsedMs = Now.msecsTo(now);
    Now = now;
    split();
    HourChanged = Hour != m_lastHour;
    MinuteChanged = Minute != m_lastMinute;
    m_lastHour = Hour;
    m_lastMinute = Minute;
}
