#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// Local date-times counted in days since 30 December 1899 with the time of day as the fraction, as the
// schedule, the saver, the charts and the reports count them. The arithmetic is on the wall clock:
// no daylight-saving shift ever enters it, so a 20:00-08:00 shift has the same hours everywhere.
using TDateTime = double;

namespace SrDateTime {
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);
TDateTime fromQDateTime(const QDateTime &dt);
TDateTime fromDate(const QDate &d);
QDateTime toQDateTime(TDateTime value); // local, wall clock
QDate toDate(TDateTime value);
QTime toTime(TDateTime value);
TDateTime dateOf(TDateTime value); // whole days
TDateTime now();                    // TClock::now() in days
int hourOf(TDateTime value);
// Rounds to the nearest millisecond first, so that sums of hour fractions land on exact hours.
TDateTime normalize(TDateTime value);
constexpr double oneHour = 1.0 / 24.0;
constexpr double oneMinute = 1.0 / 1440.0;
constexpr double oneSecond = 1.0 / 86400.0;
} // namespace SrDateTime
