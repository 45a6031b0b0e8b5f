/*
 * Checks and sums hour records. IsValid tests the counter range and the date fields without regard
 * to the year, ExistsAsDate asks QDate about the real calendar, and Add folds a valid record into
 * a running total.
 */
#include "THourStat.h"

#include <QDate>

bool THourStat::IsValid() const
{
    if (FCounter < 1 || FCounter > 999999999u)
        return false;
    if (Hour > 23 || Day < 1 || Month < 1 || Month > 12)
        return false;
    switch (Month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return Day <= 30;
    case 2:
        return Day <= 29;
    default:
        return Day <= 31;
    }
}

bool THourStat::ExistsAsDate() const
{
    return QDate::isValid(Year, Month, Day) && Hour <= 23;
}

void THourStat::Add(const THourStat &b)
{
    if (!b.IsValid())
        return;
    Summ += b.Summ;
    Stopped += b.Stopped;
    Worked += b.Worked;
    // The counter is a reading at the hour's end, so the latest one replaces the total's counter
    // rather than adding to it.
    FCounter = b.FCounter;
    Year = b.Year;
    Month = b.Month;
    Day = b.Day;
    Hour = b.Hour;
}
