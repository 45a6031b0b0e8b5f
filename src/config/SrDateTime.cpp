/*
 * Converts between day-count doubles and Qt date and time types, anchored on the Julian day of 30
 * December 1899. Every conversion out of a double goes through toMsec, which rounds to a whole
 * millisecond before the value is split into a day and a time of day.
 */
#include "SrDateTime.h"

#include "TClock.h"

#include <cmath>

namespace SrDateTime {
namespace {
const qint64 kEpochJd = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kMsecPerDay = 86400000;

qint64 toMsec(TDateTime value)
{
    return static_cast<qint64>(std::llround(value * kMsecPerDay));
}
} // namespace

TDateTime encodeDate(int year, int month, int day)
{
    return fromDate(QDate(year, month, day));
}

TDateTime encodeTime(int hour, int minute, int second, int msec)
{
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMsecPerDay;
}

TDateTime fromDate(const QDate &d)
{
    return static_cast<double>(d.toJulianDay() - kEpochJd);
}

TDateTime fromQDateTime(const QDateTime &dt)
{
    return fromDate(dt.date()) + dt.time().msecsSinceStartOfDay() / static_cast<double>(kMsecPerDay);
}

QDate toDate(TDateTime value)
{
    const qint64 ms = toMsec(value);
    // Floor division gives the day. Example: -0.25 (18:00 on 29 December 1899) is -21600000 ms.
    // Truncation gives day 0, the negative remainder moves it to day -1, and toTime adds one day
    // to the remainder to get 18:00.
    qint64 days = ms / kMsecPerDay;
    if (ms % kMsecPerDay < 0)
        --days;
    return QDate::fromJulianDay(kEpochJd + days);
}

QTime toTime(TDateTime value)
{
    qint64 ms = toMsec(value) % kMsecPerDay;
    if (ms < 0)
        ms += kMsecPerDay;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime toQDateTime(TDateTime value)
{
    return QDateTime(toDate(value), toTime(value));
}

TDateTime dateOf(TDateTime value)
{
    return fromDate(toDate(value));
}

TDateTime now()
{
    return fromQDateTime(TClock::now());
}

int hourOf(TDateTime value)
{
    return toTime(value).hour();
}

TDateTime normalize(TDateTime value)
{
    return static_cast<double>(toMsec(value)) / kMsecPerDay;
}
} // namespace SrDateTime
