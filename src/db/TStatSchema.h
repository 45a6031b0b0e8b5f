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
// The update of a row only while it still holds the figures the saver read (:OLD_SUMM, :OLD_WORKED,
// :OLD_STOPPED, :OLD_CHECKSUM): a correction made in between is never written over.
extern const char *const HourUpdateUnchanged;
// Rows already stored for the keys of up to HourCountHours hours at once, as (YMDH, CONV_ID, SUMM,
// FCOUNTER, WORKED, STOPPED, CHECKSUM); placeholders :Y0 ... :Y<n-1>. Reading a whole batch's keys up
// front keeps one statement per record.
constexpr int HourCountHours = 32;
QString HourRowsOfHours();
// The rows of one key (:YMDH, :CONV_ID) as (SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM); on MySQL a
// locking read, which sees the rows of a transaction that committed while this one was waiting.
QString HourRowsOfKey(const QString &driver);
// The insert of a new hour row that yields to a row of the same key stored meanwhile (touching no
// row then), where the server can say so: PostgreSQL and SQLite with the unique key (hasKey), MySQL.
// Elsewhere the plain insert, which the unique key makes fail instead.
QString HourInsertOrYield(const QString &driver, bool hasKey);
bool InsertYields(const QString &driver, bool hasKey);
// Fails unless HOURSTAT has a unique key on (YMDH, CONV_ID) that PostgreSQL's and SQLite's
// ON CONFLICT can name; touches no row.
extern const char *const HourKeyProbe;
// Whether the error of HourKeyProbe says that the key is missing (rather than, say, no right to insert).
bool KeyMissing(const QString &driver, const QString &nativeCode, const QString &text);
extern const char *const MinuteInsert;
extern const char *const MinuteDelete;
// The insert of a minute row that replaces the figures of a row of the same (DT, CONV_ID) stored
// meanwhile, where the server can say so: PostgreSQL, SQLite and MySQL with the unique key
// MINUTESTAT_UKEY (hasKey). A row of an uncommitted transaction makes it wait for that transaction's
// outcome. Elsewhere the plain insert, which the key (where there is one) refuses.
QString MinuteInsertOrReplace(const QString &driver, bool hasKey);
bool MinuteInsertReplaces(const QString &driver, bool hasKey);
// Where the insert cannot replace: a batch written again (its commit was not acknowledged) first
// removes the rows it finds stored for its keys.
extern const char *const MinuteDeleteKey;
extern const char *const MinuteKeysBetween; // (DT, CONV_ID) of the rows with :LO <= DT <= :HI
// Fails unless MINUTESTAT has a unique key on (DT, CONV_ID) that ON CONFLICT can name; touches no row.
extern const char *const MinuteKeyProbe;
// MySQL's unique indexes of MINUTESTAT, a row per index column (Key_name, Column_name): MySQL's upsert
// needs no name for the key, and without one it silently inserts.
extern const char *const MinuteUniqueColumnsMySql;
// Keys (DT, CONV_ID) held by more than one minute row.
extern const char *const MinuteDoubledKeys;

// Statements that touch no row but fail unless the table exists with the saver's columns and the
// connection may insert into it. They tell a record's own failure from a failure of the table or
// of the connection.
extern const char *const HourProbe;
extern const char *const MinuteProbe;

// An embedded (SQLite) database starts empty: creates both tables and their indexes when missing, and
// the unique keys of HOURSTAT and MINUTESTAT on a file made before they had them. A key whose table
// holds duplicate rows is left out (the file still opens): the saver reduces duplicate hours to one
// row whenever it writes the key again, and says so for minutes, whose duplicates go with their age.
// Database servers get their tables from the scripts in db/schema; the workstation never alters them.
// Throws TDbError.
void EnsureEmbeddedTables(QSqlDatabase &db);
} // namespace TStatSchema
