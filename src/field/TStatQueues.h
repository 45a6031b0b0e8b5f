#pragma once

#include "THourStat.h"

#include <cstdint>
#include <deque>
#include <functional>

// Completed hour record of one conveyor, as queued for the saver.
struct TConvHourStat
{
    int ConvId = 0;
    THourStat Stat;
};

// Completed minute interval of one conveyor.
struct TConvMinuteStat
{
    int ConvId = 0;
    double Prod = 0; // average t/h
    int Span = 0;    // minutes
    std::uint16_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

// The two process-wide first-in-first-out queues between the conveyors and the saver. The conveyors
// call the sinks; the start-up step points the sinks at the saver's hooks, which only queue.
class TStatQueues
{
public:
    using HourSink = std::function<void(const TConvHourStat &)>;
    using MinuteSink = std::function<void(const TConvMinuteStat &)>;

    static std::deque<TConvHourStat> &Hours();
    static std::deque<TConvMinuteStat> &Minutes();

    static void SetHourSink(HourSink sink);
    static void SetMinuteSink(MinuteSink sink);
    // Called by the conveyors; without a sink the record is dropped. A hour record whose day does
    // not exist in the calendar never enters the queue: it could not be stored and would block
    // every record behind it; the system log names each one with its conveyor and raw date and
    // counts them.
    static void EmitHour(const TConvHourStat &record);
    // Hour records dropped for a day that does not exist, since the program started.
    static int ImpossibleDayCount();
    static void EmitMinute(const TConvMinuteStat &record);
};
