/*
 * Support for the saver tests: builds hour and minute records, gives each test a fresh scratch
 * database of its backend with a database module and a saver wired to it, and drives the saver
 * either one synchronous tick at a time or through a real event loop on a 20 ms timer. Checks read
 * the tables back through the scratch database's own connection, past the saver, and can also
 * write or alter rows directly to stage what the saver will meet. SetUp must run before any
 * helper, since every helper relies on the objects it creates.
 */
#include "SaverFixture.h"

#include "TClock.h"
#include "TFormConvDb.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatRejects.h"
#include "TStatSchema.h"
#include "TWinMessage.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace DbTest {

void RefreshCounter::customEvent(QEvent *event)
{
    // Only TWinMessage events carrying UM_REFRESH are counted; any other custom event the saver
    // posts here is ignored.
    if (event->type() == TWinMessage::eventType() &&
        static_cast<TWinMessage *>(event)->message() == UM_REFRESH)
        ++count;
}

TConvHourStat MakeHour(int convId, int year, int month, int day, int hour, double summ, quint32 fcounter,
                       quint32 worked, quint32 stopped)
{
    TConvHourStat r;
    r.ConvId = convId;
    r.Stat.Summ = summ;
    r.Stat.FCounter = fcounter;
    r.Stat.Worked = worked;
    r.Stat.Stopped = stopped;
    // The date fields are 16-bit, so the int arguments are narrowed.
    r.Stat.Year = static_cast<std::uint16_t>(year);
    r.Stat.Month = static_cast<std::uint16_t>(month);
    r.Stat.Day = static_cast<std::uint16_t>(day);
    r.Stat.Hour = static_cast<std::uint16_t>(hour);
    return r;
}

TConvMinuteStat MakeMinute(int convId, int year, int month, int day, int hour, int minute, double prod,
                           int span)
{
    TConvMinuteStat m;
    m.ConvId = convId;
    m.Prod = prod;
    m.Span = span;
    m.Year = static_cast<std::uint16_t>(year);
    m.Month = static_cast<std::uint16_t>(month);
    m.Day = static_cast<std::uint16_t>(day);
    m.Hour = static_cast<std::uint16_t>(hour);
    m.Minute = static_cast<std::uint16_t>(minute);
    return m;
}

void SaverFixture::SetUp()
{
    // Checked before anything is built, so a backend that is not available leaves nothing to tear
    // down.
    DBTEST_REQUIRE(GetParam());
    // Queued records are shared state and would otherwise leak from one test into the next.
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();
    m_root = std::make_unique<ConfigRoot>();
    m_log = std::make_unique<LogCapture>();
    m_log->clear();
    // The scratch database is given the configuration root's path, so the root must exist first.
    m_scratch = std::make_unique<ScratchDatabase>(GetParam(), m_root->path());
    m_db = std::make_unique<TDMDB>();
    // Parameters are applied to the module before the saver exists and installs its hooks.
    m_db->ApplyParams(*m_scratch->params());
    m_saver = std::make_unique<TDataModuleSaver>();
    m_saver->SetRefreshWindow(&m_refresh);
    m_saver->InstallHooks();
}

void SaverFixture::TearDown()
{
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();
    // Empty sinks and the default clock source undo what a test or InstallHooks set, before the
    // objects behind them are destroyed.
    TStatQueues::SetHourSink({});
    TStatQueues::SetMinuteSink({});
    TClock::setSource({});
    m_db.reset();
    m_saver.reset();
    m_scratch.reset();
    m_log.reset();
    m_root.reset();
}

void SaverFixture::Tick()
{
    // sendPostedEvents delivers only what was posted to the saver, so the tick is handled now
    // rather than at some later event-loop pass.
    PostWinMessage(m_saver->MessageWindow(), WM_TIMER);
    QCoreApplication::sendPostedEvents(m_saver.get());
    // The batch the tick handed to the worker, and its result back.
    EXPECT_TRUE(m_saver->WaitIdle(60000)) << "the saver's worker did not answer";
    // UM_REFRESH and whatever else the tick posted.
    QCoreApplication::processEvents();
}

QList<HourRow> SaverFixture::HourRows(int convId, int ymdh) const
{
    QList<HourRow> rows;
    QSqlQuery q(m_scratch->check());
    if (!q.exec(QStringLiteral("SELECT DT, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM FROM HOURSTAT "
                               "WHERE YMDH = %1 AND CONV_ID = %2")
                    .arg(ymdh)
                    .arg(convId))) {
        // A failed query is recorded as a test failure and reads as no rows.
        ADD_FAILURE() << q.lastError().text().toStdString();
        return rows;
    }
    // More than one row can come back once the unique key has been dropped.
    while (q.next()) {
        HourRow r;
        r.dt = TSqlDialect::DateTimeValue(q.value(0));
        r.summ = q.value(1).toDouble();
        r.fcounter = q.value(2).toLongLong();
        r.worked = q.value(3).toInt();
        r.stopped = q.value(4).toInt();
        r.checksum = q.value(5).toLongLong();
        rows.append(r);
    }
    return rows;
}

bool TickLoop::run(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(20);
    QElapsedTimer since;
    since.start();
    bool finished = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // restart() returns the time since the previous tick, or since run() started for the first
        // one; a GUI thread held by the saver shows up as one long gap. The maximum carries over
        // between runs of the same loop.
        m_longestGapMs = std::max(m_longestGapMs, since.restart());
        ++m_ticks;
        PostWinMessage(m_saver.MessageWindow(), WM_TIMER);
        // done() is checked after the tick is posted, so the tick that satisfies it may not have
        // been handled yet.
        if (done()) {
            finished = true;
            loop.quit();
        }
    });
    // On time-out the loop quits with finished still false.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    tick.start();
    loop.exec();
    return finished;
}

int SaverFixture::DuplicateKeys(const char *table) const
{
    // Any table name other than HOURSTAT is keyed by DT and CONV_ID; the inner query yields one
    // row per duplicated key and the outer one counts them.
    const bool hours = QLatin1String(table) == QLatin1String("HOURSTAT");
    return m_scratch
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1) D")
                     .arg(hours ? QStringLiteral("YMDH, CONV_ID") : QStringLiteral("DT, CONV_ID"),
                          QLatin1String(table)))
        .toInt();
}

std::unique_ptr<TDbParams> SaverFixture::ParamsWithPort(int port) const
{
    auto p = m_scratch->params();
    static const QRegularExpression re(QStringLiteral("Port=\\d+"));
    // Every "Port=" followed by digits is replaced; a connect string without one comes back
    // unchanged.
    p->ConnectString.replace(re, QStringLiteral("Port=%1").arg(port));
    return p;
}

int SaverFixture::Count(const char *table) const
{
    return m_scratch->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toInt();
}

QStringList SaverFixture::Rejects() const
{
    const QString text = QString::fromUtf8(TestUtil::readFile(TStatRejects::FilePath()));
    // Empty parts are skipped, so a trailing newline or a blank line adds no entry.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SaverFixture::InsertHour(int convId, int ymdh, double summ) const
{
    // YMDH packs a year offset from 2000, the month, the day and the hour into one byte each:
    // 0x18030F07 gives 2024, 3, 15, 7.
    const TConvHourStat r =
        MakeHour(convId, 2000 + (ymdh >> 24), (ymdh >> 16) & 0xff, (ymdh >> 8) & 0xff, ymdh & 0xff, summ);
    const QString driver = m_scratch->check().driverName();
    QSqlQuery q(m_scratch->check());
    q.prepare(QString::fromLatin1(TStatSchema::HourInsert));
    q.bindValue(QStringLiteral(":DT"),
                TSqlDialect::DateTimeParam(driver, THourRow::Date(r.Stat), THourRow::Time(r.Stat)));
    q.bindValue(QStringLiteral(":YMDH"), ymdh);
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    q.bindValue(QStringLiteral(":SUMM"), summ);
    q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(r.Stat.FCounter));
    q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(r.Stat.Worked));
    q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(r.Stat.Stopped));
    // The check value is derived from the record, so it matches the default counters MakeHour
    // filled in.
    q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(r.Stat));
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

void SaverFixture::CorrectHour(int convId, int ymdh, double summ) const
{
    QSqlQuery q(m_scratch->check());
    q.prepare(QString::fromLatin1(TFormConvDb::UpdateSql));
    const QList<HourRow> rows = HourRows(convId, ymdh);
    // With not exactly one row the assertion returns early and nothing is updated.
    ASSERT_EQ(rows.size(), 1);
    q.bindValue(QStringLiteral(":SUMM"), summ);
    // WORKED and STOPPED are written back unchanged, so only SUMM differs from what the saver
    // stored.
    q.bindValue(QStringLiteral(":WORKED"), rows[0].worked);
    q.bindValue(QStringLiteral(":STOPPED"), rows[0].stopped);
    q.bindValue(QStringLiteral(":YMDH"), ymdh);
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

void SaverFixture::DropHourKey() const
{
    // MySQL names the table an index belongs to; the others know it from the index's name.
    m_scratch->exec(m_scratch->backend() == Backend::MySQL
                        ? QStringLiteral("DROP INDEX HOURSTAT_UKEY ON HOURSTAT")
                        : QStringLiteral("DROP INDEX HOURSTAT_UKEY"));
}

void SaverFixture::DropMinuteKey() const
{
    m_scratch->exec(m_scratch->backend() == Backend::MySQL
                        ? QStringLiteral("DROP INDEX MINUTESTAT_UKEY ON MINUTESTAT")
                        : QStringLiteral("DROP INDEX MINUTESTAT_UKEY"));
}

void SaverFixture::InsertMinute(const QDateTime &dt, int convId, double prod) const
{
    QSqlQuery q(m_scratch->check());
    // SPAN is fixed at 1, the same as MakeMinute's default span.
    q.prepare(
        QStringLiteral("INSERT INTO MINUTESTAT (DT, CONV_ID, PROD, SPAN) VALUES (:DT, :CONV_ID, :PROD, 1)"));
    q.bindValue(QStringLiteral(":DT"), TSqlDialect::DateTimeParam(m_scratch->check().driverName(), dt));
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    q.bindValue(QStringLiteral(":PROD"), prod);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

} // namespace DbTest
