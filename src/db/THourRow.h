#pragma once

#include "THourStat.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>

class QSqlQuery;
class QVariant;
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

    // Whether a stored row's check value matches its figures; `hour` gives the date and hour it covers.
    // A figure the record cannot hold (FCOUNTER beyond 32 bits, negative seconds) never matches: the
    // saver wrote no such row. Every reader that marks altered hours (hour editor, saver, charts, web
    // page) asks here, so that a row is altered on every screen or on none.
    static bool Matches(const THourStat &hour, double summ, std::int64_t fcounter, std::int64_t worked,
                        std::int64_t stopped, std::int64_t checksum);

    // Why the record cannot be stored as it is, or the empty text. Some drivers cut an integer that
    // does not fit its column to the low bits without an error, which would store a wrong figure.
    static QString Unstorable(const THourStat &s);
    static QString Unstorable(const TConvMinuteStat &m);

    // The hour of a DT value: a text key ("yyyy-MM-dd hh...", as the embedded database keeps DT) read
    // directly, any other form through TSqlDialect::DateTimeValue. False: no time (NULL, unreadable).
    static bool HourOf(const QVariant &dt, THourStat *rec);
    // FCOUNTER as its unsigned 32 bits; a figure outside them reads as 0.
    static std::uint32_t Counter(const QVariant &v);
    // WORKED or STOPPED: a negative figure reads as 0, a larger one than 32 bits hold as their maximum.
    static std::uint32_t Seconds(const QVariant &v);
};

// Reads the rows of a HOURSTAT select that names DT, CONV_ID, SUMM, FCOUNTER, WORKED and STOPPED
// (TStatSchema::HourBetween): every reader of stored hours decodes them here. The columns are looked up
// by name once per statement.
class THourRowReader
{
public:
    // Throws TDbError when a column is missing.
    explicit THourRowReader(const QSqlQuery &query);
    // The current row's conveyor and hour record; false (and the row is to be skipped) when its DT is
    // no time.
    bool Read(const QSqlQuery &query, int *convId, THourStat *rec) const;

private:
    int m_dt = -1, m_conv = -1, m_summ = -1, m_counter = -1, m_worked = -1, m_stopped = -1;
};
