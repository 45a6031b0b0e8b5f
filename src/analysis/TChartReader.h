#pragma once

#include "SrDateTime.h"
#include "TConvProdData.h"

#include <QVariant>

#include <cstdint>
#include <vector>

class QSqlDatabase;

// Reads the bars of one conveyor's chart from HOURSTAT or MINUTESTAT with one query for the whole
// interval, in the order the rows arrive. Hour rows are checked against their stored CHECKSUM, so that
// a figure changed past the saver shows.
class TChartReader
{
public:
    // The statements, line by line as they are written.
    static const char *const HourChartSql;
    static const char *const MinuteChartSql;

    // Hour rows with start <= DT < end, minute rows with start < DT <= end, appended to bars after it was
    // emptied (its capacity is kept). Throws TDbError when the query fails.
    static void Read(const QSqlDatabase &db, bool minutes, int convId, TDateTime start, TDateTime end,
                     std::vector<TConvProdData> &bars);

    // Whether the stored check value matches the hour record rebuilt from the row. The column is a
    // signed 32-bit integer holding the unsigned CRC's bit pattern, so the comparison is on 32 bits; a
    // missing check value never matches.
    static bool HourRowValid(double summ, std::int64_t fcounter, std::int64_t stopped, std::int64_t worked,
                             std::int64_t ymdh, const QVariant &checksum);
    // A DT column's wall-clock value; the SQLite text form is read without QDateTime's parser.
    static TDateTime DateTimeOf(const QVariant &value, bool *ok = nullptr);
};
