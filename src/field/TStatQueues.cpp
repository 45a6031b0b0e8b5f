#include "TStatQueues.h"

namespace {
TStatQueues::HourSink &hourSink()
{
    static TStatQueues::HourSink s;
    return s;
}
TStatQueues::MinuteSink &minuteSink()
{
    static TStatQueues::MinuteSink s;
    return s;
}
} // namespace

std::deque<TConvHourStat> &TStatQueues::Hours()
{
    static std::deque<TConvHourStat> q;
    return q;
}

std::deque<TConvMinuteStat> &TStatQueues::Minutes()
{
    static std::deque<TConvMinuteStat> q;
    return q;
}

void TStatQueues::SetHourSink(HourSink sink)
{
    hourSink() = std::move(sink);
}

void TStatQueues::SetMinuteSink(MinuteSink sink)
{
    minuteSink() = std::move(sink);
}

void TStatQueues::EmitHour(const TConvHourStat &record)
{
    if (!record.Stat.ExistsAsDate())
        return;
    if (hourSink())
        hourSink()(record);
}

void TStatQueues::EmitMinute(const TConvMinuteStat &record)
{
    if (minuteSink())
        minuteSink()(record);
}
