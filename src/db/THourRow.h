#pragma once

#include "THourStat.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

struct TConvMinuteStat;

// How an hour record becomes a HOURSTAT row (and a minute record a MINUTESTAT row).
class THourRow
{
public:
    // (year mod 100) x 16777216 + month x 65536 + day x 256 + hour.
    static std::int32_t Ymdh(const THourStat &s);
    // Keyed CRC-32 over Summ, FCounter, Stopped, Worked, Year, Month, Day, Hour as stored (28 bytes).
    static std::uint32_t Checksum(const THourStat &s);
    // The unsigned check value as the 32-bit pattern an INTEGER column holds.
    static std::int32_t ChecksumColumn(const THourStat &s) { return static_cast<std::int32_t>(Checksum(s)); }
    // The hour's last second: date, hour:59:59.000.
    static QDate Date(const THourStat &s) { return QDate(s.Year, s.Month, s.Day); }
    static QTime Time(const THourStat &s) { return QTime(s.Hour, 59, 59, 0); }

    // Why the record cannot be stored as it is, or the empty text. Some drivers cut an integer that
    // does not fit its column to the low bits without an error, which would store a wrong figure.
    static QString Unstorable(const THourStat &s);
    static QString Unstorable(const TConvMinuteStat &m);
};
