/*
 * Writes HOURSTAT and MINUTESTAT rows through the schema's insert statements, the dialect's
 * date-time parameter and THourRow's YMDH and checksum helpers, so the rows match what the saver
 * stores. TamperHour then changes a stored sum directly in SQL, leaving its CHECKSUM stale. At
 * builds the TDateTime the charts take as interval bounds. Every statement goes through run, which
 * records a failing query as a non-fatal test failure with the SQL and the driver's text, so the
 * test goes on and later checks show what went wrong.
 */
#include "ChartFixture.h"

#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ChartFixture {
namespace {
void run(QSqlQuery &q)
{
    // ADD_FAILURE is non-fatal: the calling test keeps running after a failed insert.
    if (!q.exec())
        ADD_FAILURE() << q.lastQuery().toStdString() << ": " << q.lastError().text().toStdString();
}
} // namespace

void InsertHour(const DbTest::ScratchDatabase &db, int convId, int year, int month, int day, int hour,
                double summ, quint32 fcounter)
{
    THourStat s;
    s.Summ = summ;
    s.FCounter = fcounter;
    // Work and stop times are fixed; only SUMM, FCOUNTER, the date and the hour vary.
    s.Worked = 3000;
    s.Stopped = 600;
    s.Year = static_cast<std::uint16_t>(year);
    s.Month = static_cast<std::uint16_t>(month);
    s.Day = static_cast<std::uint16_t>(day);
    s.Hour = static_cast<std::uint16_t>(hour);
    // The driver name selects the form of the DT parameter for each backend.
    const QString driver = db.check().driverName();
    QSqlQuery q(db.check());
    q.prepare(QString::fromLatin1(TStatSchema::HourInsert));
    q.bindValue(QStringLiteral(":DT"),
                TSqlDialect::DateTimeParam(driver, THourRow::Date(s), THourRow::Time(s)));
    q.bindValue(QStringLiteral(":YMDH"), THourRow::Ymdh(s));
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    q.bindValue(QStringLiteral(":SUMM"), s.Summ);
    // Widened to qint64 so counters at or above 2^31 keep their unsigned value.
    q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(s.FCounter));
    q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(s.Worked));
    q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(s.Stopped));
    q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(s));
    run(q);
}

void InsertMinute(const DbTest::ScratchDatabase &db, int convId, const QDateTime &dt, double prod, int span)
{
    QSqlQuery q(db.check());
    q.prepare(QString::fromLatin1(TStatSchema::MinuteInsert));
    q.bindValue(QStringLiteral(":DT"), TSqlDialect::DateTimeParam(db.check().driverName(), dt));
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    q.bindValue(QStringLiteral(":PROD"), prod);
    q.bindValue(QStringLiteral(":SPAN"), span);
    run(q);
}

void TamperHour(const DbTest::ScratchDatabase &db, int convId, int year, int month, int day, int hour)
{
    // Packs one field per byte. For 5 March 2024, hour 7: 24 * 16777216 + 3 * 65536 + 5 * 256 + 7.
    const int ymdh = (year % 100) * 16777216 + month * 65536 + day * 256 + hour;
    db.exec(QStringLiteral("UPDATE HOURSTAT SET SUMM = SUMM + 1 WHERE YMDH = %1 AND CONV_ID = %2")
                .arg(ymdh)
                .arg(convId));
}

TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    // The date's day number plus the time of day as a fraction.
    return SrDateTime::encodeDate(year, month, day) + SrDateTime::encodeTime(hour, minute, second);
}
} // namespace ChartFixture
