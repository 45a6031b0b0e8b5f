#pragma once

#include <QString>

class QSqlDatabase;

// The two statistics tables as every reader and writer of the workstation uses them, and the
// statements the saver runs on them. Each statement is kept line by line as it is written.
namespace TStatSchema {
// Every stored hour with HourBetween's DT >= :DT1 and DT < :DT2, all columns, in the order of DT and
// CONV_ID; THourRowReader decodes its rows.
extern const char *const HourBetween;
// One conveyor's hours for a chart: DT, SUMM as PROD, 60 as SPAN and the columns of the check value.
extern const char *const HourChart;
extern const char *const HourInsert;
extern const char *const HourUpdate;
extern const char *const HourDelete;
// Rows already stored for the keys of up to HourCountHours hours at once, as (YMDH, CONV_ID, count);
// placeholders :Y0 ... :Y<n-1>. Counting a whole batch's keys up front keeps one statement per record.
constexpr int HourCountHours = 32;
QString HourCountKeys();
extern const char *const MinuteInsert;
extern const char *const MinuteDelete;
// Makes the minute write idempotent: a batch written again (its commit was not acknowledged) first
// removes the rows it stored the first time. MINUTESTAT has no key of its own.
extern const char *const MinuteDeleteKey;
extern const char *const MinuteKeysBetween; // (DT, CONV_ID) of the rows with :LO <= DT <= :HI

// Statements that touch no row but fail unless the table exists with the saver's columns and the
// connection may insert into it. They tell a record's own failure from a failure of the table or
// of the connection.
extern const char *const HourProbe;
extern const char *const MinuteProbe;

// An embedded (SQLite) database starts empty: creates both tables and their indexes when missing.
// Database servers get their tables from the scripts in db/schema; the workstation never alters them.
// Throws TDbError.
void EnsureEmbeddedTables(QSqlDatabase &db);
} // namespace TStatSchema
