/*
 * Holds the SQL text for the HOURSTAT and MINUTESTAT statements and builds the variants that
 * depend on the Qt driver name and on whether the table has its unique key. Only the exact names
 * QPSQL, QSQLITE and QMYSQL get special forms. Any other driver gets the plain statements. The key
 * probes and KeyMissing let the caller find out hasKey. InsertYields and MinuteInsertReplaces turn
 * driver and hasKey into the choice that HourInsertOrYield and MinuteInsertOrReplace apply.
 * EnsureEmbeddedTables creates the schema only for an SQLite file.
 */
#include "TStatSchema.h"

#include "TDbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace TStatSchema {
// The range is half-open, so two ranges that meet at one instant never both return the row stored
// at that instant.
const char *const HourBetween = "select * from HOURSTAT\n"
                                "where DT >= :DT1 AND DT < :DT2\n"
                                "order by DT, CONV_ID";
// SPAN is a constant 60, so hour rows come back with the same DT, PROD and SPAN columns that
// minute rows store.
const char *const HourChart = "select  DT, SUMM as PROD, 60 as SPAN, \n"
                              "YMDH, WORKED, STOPPED, CHECKSUM, FCOUNTER\n"
                              "from HOURSTAT\n"
                              "WHERE (DT >= :DT1 AND DT < :DT2)  AND (CONV_ID=:ID)";
const char *const HourInsert = "insert into HOURSTAT\n"
                               "(DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM)\n"
                               "values\n"
                               "(:DT, :YMDH, :CONV_ID, :SUMM, :FCOUNTER, :WORKED, :STOPPED, :CHECKSUM)";
// The row is found by YMDH and CONV_ID, so DT itself is one of the values the update may change.
const char *const HourUpdate = "UPDATE HOURSTAT\n"
                               "SET\n"
                               "DT=:DT,\n"
                               "SUMM=:SUMM,\n"
                               "FCOUNTER=:FCOUNTER,\n"
                               "WORKED=:WORKED,\n"
                               "STOPPED=:STOPPED,\n"
                               "CHECKSUM=:CHECKSUM\n"
                               "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)";
const char *const HourUpdateUnchanged = "UPDATE HOURSTAT\n"
                                        "SET\n"
                                        "DT=:DT,\n"
                                        "SUMM=:SUMM,\n"
                                        "FCOUNTER=:FCOUNTER,\n"
                                        "WORKED=:WORKED,\n"
                                        "STOPPED=:STOPPED,\n"
                                        "CHECKSUM=:CHECKSUM\n"
                                        "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)\n"
                                        "AND SUMM=:OLD_SUMM AND WORKED=:OLD_WORKED AND STOPPED=:OLD_STOPPED\n"
                                        "AND CHECKSUM=:OLD_CHECKSUM";
// Removes every row of the key, so duplicate rows of one hour go together.
const char *const HourDelete = "DELETE FROM HOURSTAT\n"
                               "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)";
const char *const MinuteInsert = "insert into MINUTESTAT\n"
                                 "(DT, CONV_ID, PROD, SPAN)\n"
                                 "values\n"
                                 "(:DT, :CONV_ID, :PROD, :SPAN)";
// Removes all minutes older than :DT, for every conveyor at once.
const char *const MinuteDelete = "delete from MINUTESTAT where DT < :DT";
const char *const MinuteDeleteKey = "delete from MINUTESTAT where DT = :DT and CONV_ID = :CONV_ID";
// Both ends are inclusive here, unlike the half-open range of HourBetween.
const char *const MinuteKeysBetween = "select DT, CONV_ID from MINUTESTAT where DT >= :LO and DT <= :HI";
// WHERE 1 = 0 selects nothing, so no row is inserted, but the server still checks that the
// conflict target matches a unique index.
const char *const MinuteKeyProbe = "INSERT INTO MINUTESTAT (DT, CONV_ID) "
                                   "SELECT DT, CONV_ID FROM MINUTESTAT WHERE 1 = 0 "
                                   "ON CONFLICT (DT, CONV_ID) DO NOTHING";
// Non_unique = 0 keeps only unique indexes, the primary key among them.
const char *const MinuteUniqueColumnsMySql = "SHOW INDEX FROM MINUTESTAT WHERE Non_unique = 0";
// Counts keys, not surplus rows: three rows sharing one (DT, CONV_ID) add 1 to the count.
const char *const MinuteDoubledKeys =
    "SELECT COUNT(*) FROM (SELECT DT, CONV_ID FROM MINUTESTAT GROUP BY DT, CONV_ID HAVING COUNT(*) > 1) D";

const char *const HourProbe =
    "INSERT INTO HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) "
    "SELECT DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM "
    "FROM HOURSTAT WHERE 1 = 0";
const char *const MinuteProbe = "INSERT INTO MINUTESTAT (DT, CONV_ID, PROD, SPAN) "
                                "SELECT DT, CONV_ID, PROD, SPAN FROM MINUTESTAT WHERE 1 = 0";

const char *const HourKeyProbe = "INSERT INTO HOURSTAT (YMDH, CONV_ID) "
                                 "SELECT YMDH, CONV_ID FROM HOURSTAT WHERE 1 = 0 "
                                 "ON CONFLICT (YMDH, CONV_ID) DO NOTHING";

// Builds one placeholder per hour, named by its position. With HourCountHours at 32 the list reads
// ":Y0, :Y1, ..., :Y31", and the caller binds all 32 names.
QString HourRowsOfHours()
{
    QStringList names;
    for (int i = 0; i < HourCountHours; ++i)
        names.append(QStringLiteral(":Y%1").arg(i));
    return QStringLiteral("SELECT YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM\n"
                          "FROM HOURSTAT\n"
                          "WHERE YMDH IN (") +
           names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Only MySQL gets the locking read. The other drivers run the plain select unchanged.
QString HourRowsOfKey(const QString &driver)
{
    QString sql = QStringLiteral("SELECT SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM\n"
                                 "FROM HOURSTAT\n"
                                 "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)");
    // InnoDB's plain reads see the transaction's first snapshot, which misses that row.
    if (driver == QLatin1String("QMYSQL"))
        sql += QStringLiteral("\nFOR UPDATE");
    return sql;
}

// PostgreSQL and SQLite yield only through ON CONFLICT, which needs the key. MySQL's ON DUPLICATE
// KEY form is used whatever hasKey says. For example, ("QMYSQL", false) gives true, ("QPSQL",
// false) gives false, and ("QIBASE", true) gives false.
bool InsertYields(const QString &driver, bool hasKey)
{
    if (driver == QLatin1String("QPSQL") || driver == QLatin1String("QSQLITE"))
        return hasKey;
    return driver == QLatin1String("QMYSQL");
}

// Starts from the plain HourInsert text and appends a duplicate-key clause only when InsertYields
// agrees. YMDH=YMDH writes no new value, so a clashing row keeps its figures.
QString HourInsertOrYield(const QString &driver, bool hasKey)
{
    QString sql = QString::fromLatin1(HourInsert);
    if (!InsertYields(driver, hasKey))
        return sql;
    // MySQL counts a row set to its own values as not affected (without CLIENT_FOUND_ROWS).
    return sql + (driver == QLatin1String("QMYSQL")
                      ? QStringLiteral("\nON DUPLICATE KEY UPDATE YMDH=YMDH")
                      : QStringLiteral("\nON CONFLICT (YMDH, CONV_ID) DO NOTHING"));
}

// Unlike InsertYields, MySQL is included only with hasKey here.
bool MinuteInsertReplaces(const QString &driver, bool hasKey)
{
    // Unlike the hours, whose rows are read first, the replacing insert is all there is: on MySQL too
    // it needs the key, without which it silently inserts.
    return hasKey && (driver == QLatin1String("QPSQL") || driver == QLatin1String("QSQLITE") ||
                      driver == QLatin1String("QMYSQL"));
}

// On MySQL, VALUES(PROD) and VALUES(SPAN) name the values this insert carried. PostgreSQL and
// SQLite use excluded for the same thing. Either way the stored row takes the new figures.
QString MinuteInsertOrReplace(const QString &driver, bool hasKey)
{
    QString sql = QString::fromLatin1(MinuteInsert);
    if (!MinuteInsertReplaces(driver, hasKey))
        return sql;
    // A minute row carries no check value: the figures written last are the ones kept, as the delete
    // and insert of the other servers leave them.
    return sql + (driver == QLatin1String("QMYSQL")
                      ? QStringLiteral("\nON DUPLICATE KEY UPDATE PROD=VALUES(PROD), SPAN=VALUES(SPAN)")
                      : QStringLiteral("\nON CONFLICT (DT, CONV_ID) DO UPDATE SET PROD=excluded.PROD, "
                                       "SPAN=excluded.SPAN"));
}

// PostgreSQL is judged by its trimmed native error code alone. Every other driver is judged by
// whether the message text mentions ON CONFLICT, in any case.
bool KeyMissing(const QString &driver, const QString &nativeCode, const QString &text)
{
    if (driver == QLatin1String("QPSQL"))
        return nativeCode.trimmed() == QLatin1String("42P10");
    return text.contains(QLatin1String("ON CONFLICT"), Qt::CaseInsensitive);
}

// Each table is created before the index that refers to it. Every statement uses IF NOT EXISTS, so
// running this on each open of an existing file changes nothing there.
void EnsureEmbeddedTables(QSqlDatabase &db)
{
    // Same columns as the server scripts; SQLite keeps DT as the text Qt writes ("yyyy-MM-ddThh:mm:ss.zzz"),
    // which sorts and compares in time order.
    static const char *const statements[] = {
        "CREATE TABLE IF NOT EXISTS HOURSTAT (\n"
        "  DT TIMESTAMP,\n"
        "  YMDH INTEGER NOT NULL,\n"
        "  CONV_ID INTEGER NOT NULL,\n"
        "  SUMM DOUBLE PRECISION,\n"
        "  FCOUNTER INTEGER,\n"
        "  WORKED SMALLINT,\n"
        "  STOPPED SMALLINT,\n"
        "  CHECKSUM INTEGER\n"
        ")",
        "CREATE INDEX IF NOT EXISTS HOURSTAT_DT ON HOURSTAT (DT)",
        "CREATE TABLE IF NOT EXISTS MINUTESTAT (\n"
        "  DT TIMESTAMP NOT NULL,\n"
        "  CONV_ID INTEGER NOT NULL,\n"
        "  PROD DOUBLE PRECISION,\n"
        "  SPAN INTEGER\n"
        ")",
    };
    // One query object runs all the create statements in turn. TDbError::check on each result
    // means a failure stops the loop at that statement.
    QSqlQuery q(db);
    for (const char *sql : statements)
        TDbError::check(q.exec(QString::fromLatin1(sql)), q);
    // Refused while the file still holds duplicate keys; the saver then writes without the key (and
    // says so). MINUTESTAT_UKEY, led by DT, also serves the reads by time that a file made before it
    // had the key keeps MINUTESTAT_DT for.
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS HOURSTAT_UKEY ON HOURSTAT (YMDH, CONV_ID)"));
    // Neither unique-index result is checked, so a refused key leaves the function returning
    // normally.
    q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS MINUTESTAT_UKEY ON MINUTESTAT (DT, CONV_ID)"));
}
} // namespace TStatSchema
