#include "THourRow.h"

#include "TKeyedCrc32.h"
#include "TStatQueues.h"

#include <limits>

std::int32_t THourRow::Ymdh(const THourStat &s)
{
    return static_cast<std::int32_t>((s.Year % 100) * 16777216 + s.Month * 65536 + s.Day * 256 + s.Hour);
}

std::uint32_t THourRow::Checksum(const THourStat &s)
{
    // The record is a packed little-endian image; its first 28 bytes are exactly the checked values.
    return TKeyedCrc32::Of(&s, kHourStatValueBytes);
}

QString THourRow::Unstorable(const THourStat &s)
{
    if (!QDate::isValid(s.Year, s.Month, s.Day) || s.Hour > 23)
        return QStringLiteral("Неверная дата записи");
    if (s.FCounter > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return QStringLiteral("Значение FCOUNTER вне допустимого диапазона");
    // WORKED and STOPPED may be 16-bit columns.
    if (s.Worked > 32767)
        return QStringLiteral("Значение WORKED вне допустимого диапазона");
    if (s.Stopped > 32767)
        return QStringLiteral("Значение STOPPED вне допустимого диапазона");
    return QString();
}

QString THourRow::Unstorable(const TConvMinuteStat &m)
{
    if (!QDate::isValid(m.Year, m.Month, m.Day) || m.Hour > 23 || m.Minute > 59)
        return QStringLiteral("Неверная дата записи");
    return QString();
}
