#pragma once

#include <QDateTime>

#include <cstdint>

// The statistics clock: one per process, advanced once per processing cycle from the system's "now"
// (TClock). Every time decision of the cycle (timetable, conveyor statistics) reads it.
class TFieldClock
{
public:
    static TFieldClock &Global();

    TFieldClock();
    void Advance();
    // Starts over from the present "now" as at program start: nothing changed yet.
    void Reset();

    QDateTime Now;
    std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    qint64 ElapsedMs = 0;
    bool HourChanged = false;
    bool MinuteChanged = false;
    int SecondOfHour = 0;

private:
    void split();

    std::uint16_t m_lastHour = 0;
    std::uint16_t m_lastMinute = 0;
};
