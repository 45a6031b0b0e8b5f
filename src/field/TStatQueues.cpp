#include "TStatQueues.h"

#include "AddLog.h"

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
int &impossibleDays()
{
    static int n = 0;
    return n;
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
    if (!record.Stat.ExistsAsDate()) {
        // A terminal's clock or journal gave a day the calendar lacks: the hour is lost to the
        // database, so the service engineer must see which conveyor and what the terminal sent.
        const THourStat &s = record.Stat;
        AddLog(QStringLiteral("Конвейер %1: часовая запись с несуществующей датой %2.%3.%4 %5 ч отброшена "
                              "(всего отброшено %6)")
                   .arg(record.ConvId)
                   .arg(int(s.Day), 2, 10, QLatin1Char('0'))
                   .arg(int(s.Month), 2, 10, QLatin1Char('0'))
                   .arg(int(s.Year))
                   .arg(int(s.Hour))
                   .arg(++impossibleDays()));
        return;
    }
    if (hourSink())
        hourSink()(record);
}

void TStatQueues::EmitMinute(const TConvMinuteStat &record)
{
    if (minuteSink())
        minuteSink()(record);
}

int TStatQueues::ImpossibleDayCount()
{
    return impossibleDays();
}
