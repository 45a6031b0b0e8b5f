#include "TStatSchema.h"

#include "TDbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace TStatSchema {
const char *const HourBetween = "select * from HOURSTAT\n"
                                "where DT >= :DT1 AND DT < :DT2\n"
                                "order by DT, CONV_ID";
const char *const HourChart = "select  DT, SUMM as PROD, 60 as SPAN, \n"
                              "YMDH, WORKED, STOPPED, CHECKSUM, FCOUNTER\n"
                              "from HOURSTAT\n"
                              "WHERE (DT >= :DT1 AND DT < :DT2)  AND (CONV_ID=:ID)";
const char *const HourInsert = "insert into HOURSTAT\n"
                               "(DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM)\n"
                               "values\n"
                               "(:DT, :YMDH, :CONV_ID, :SUMM, :FCOUNTER, :WORKED, :STOPPED, :CHECKSUM)";
const char *const HourUpdate = "UPDATE HOURSTAT\n"
                               "SET\n"
                               "DT=:DT,\n"
                               "SUMM=:SUMM,\n"
                               "FCOUNTER=:FCOUNTER,\n"
                               "WORKED=:WORKED,\n"
                               "STOPPED=:STOPPED,\n"
                               "CHECKSUM=:CHECKSUM\n"
                               "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)";
const char *const HourDelete = "DELETE FROM HOURSTAT\n"
                               "WHERE (YMDH=:YMDH AND CONV_ID=:CONV_ID)";
const char *const MinuteInsert = "insert into MINUTESTAT\n"
                                 "(DT, CONV_ID, PROD, SPAN)\n"
                                 "values\n"
                                 "(:DT, :CONV_ID, :PROD, :SPAN)";
const char *const MinuteDelete = "delete from MINUTESTAT where DT < :DT";
const char *const MinuteDeleteKey = "delete from MINUTESTAT where DT = :DT and CONV_ID = :CONV_ID";
const char *const MinuteKeysBetween = "select DT, CONV_ID from MINUTESTAT where DT >= :LO and DT <= :HI";

const char *const HourProbe =
    "INSERT INTO HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) "
    "SELECT DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM "
    "FROM HOURSTAT WHERE 1 = 0";
const char *const MinuteProbe = "INSERT INTO MINUTESTAT (DT, CONV_ID, PROD, SPAN) "
                                "SELECT DT, CONV_ID, PROD, SPAN FROM MINUTESTAT WHERE 1 = 0";

QString HourCountKeys()
{
    QStringList names;
    for (int i = 0; i < HourCountHours; ++i)
        names.append(QStringLiteral(":Y%1").arg(i));
    return QStringLiteral("SELECT YMDH, CONV_ID, COUNT(*)\n"
                          "FROM HOURSTAT\n"
                          "WHERE YMDH IN (") +
           names.join(QStringLiteral(", ")) +
           QStringLiteral(")\n"
                          "GROUP BY YMDH, CONV_ID");
}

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
        "CREATE INDEX IF NOT EXISTS HOURSTAT_KEY ON HOURSTAT (YMDH, CONV_ID)",
        "CREATE INDEX IF NOT EXISTS HOURSTAT_DT ON HOURSTAT (DT)",
        "CREATE TABLE IF NOT EXISTS MINUTESTAT (\n"
        "  DT TIMESTAMP,\n"
        "  CONV_ID INTEGER,\n"
        "  PROD DOUBLE PRECISION,\n"
        "  SPAN INTEGER\n"
        ")",
        "CREATE INDEX IF NOT EXISTS MINUTESTAT_DT ON MINUTESTAT (DT)",
    };
    QSqlQuery q(db);
    for (const char *sql : statements)
        TDbError::check(q.exec(QString::fromLatin1(sql)), q);
}
} // namespace TStatSchema
