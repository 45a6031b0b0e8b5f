// Hours corrected by hand survive every later write of the same hour, and hours and minutes written
// again after a COMMIT whose outcome the saver could not know are stored once.
#include "NetFaults.h"
#include "SaverFixture.h"

#include "TClock.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatRejects.h"
#include "TStatSchema.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace DbTest;

namespace {
constexpr int kYmdh = 436997378; // 13 December 2026, hour 2
constexpr double kJournal = 192.648;
constexpr double kCorrected = 200.0;

TConvHourStat journalHour(int convId, double summ)
{
    return MakeHour(convId, 2026, 12, 13, 2, summ, 7000u + static_cast<quint32>(convId), 3100, 500);
}

using Corrections = SaverFixture;

// Every way an hour comes to the saver again: the journal read at the next start in one transaction
// per batch, row by row (a driver without transactions), a record set aside earlier and retried from
// the rejects file, and a table made before HOURSTAT had its unique key (with duplicate rows of
// another key in it, so that SQLite cannot add the key either).
TEST_P(Corrections, AHandCorrectedHourIsNeverWrittenOver)
{
    enum class Path { Batch, RowByRow, Rejects, WithoutKey };
    const struct
    {
        const char *what;
        Path path;
    } cases[] = {{"one transaction per batch", Path::Batch},
                 {"row by row", Path::RowByRow},
                 {"retried from the rejects file", Path::Rejects},
                 {"table without the unique key", Path::WithoutKey}};
    int conv = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int corrected = ++conv; // corrected by hand after it was stored
        const int plain = ++conv;     // left alone: its journal figures replace the stored ones
        if (c.path == Path::WithoutKey) {
            DropHourKey();
            InsertHour(99, kYmdh, 1.0);
            InsertHour(99, kYmdh, 2.0);
        }
        m_saver->SetTransactions(c.path != Path::RowByRow);
        TStatQueues::EmitHour(journalHour(corrected, kJournal));
        TStatQueues::EmitHour(journalHour(plain, 50.1));
        Tick();
        ASSERT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
        CorrectHour(corrected, kYmdh, kCorrected);
        m_log->clear();

        // Two more starts, each reading the terminals' journals again.
        for (int start = 0; start < 2; ++start) {
            if (c.path == Path::Rejects) {
                ASSERT_TRUE(TStatRejects::Append(journalHour(corrected, kJournal), QStringLiteral("old")));
                m_saver->InstallHooks();
            } else {
                TStatQueues::EmitHour(journalHour(corrected, kJournal));
            }
            TStatQueues::EmitHour(journalHour(plain, start == 0 ? 51.7 : 52.3));
            Tick();
            ASSERT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
        }

        const QList<HourRow> kept = HourRows(corrected, kYmdh);
        const QList<HourRow> updated = HourRows(plain, kYmdh);
        std::printf("%s: rows expected 2, stored %lld, duplicated keys %d, set aside %lld, "
                    "corrected SUMM %g (journal %g), plain SUMM %g\n",
                    c.what, static_cast<long long>(kept.size() + updated.size()),
                    DuplicateKeys("HOURSTAT") - (c.path == Path::WithoutKey ? 1 : 0),
                    static_cast<long long>(Rejects().size()), kept.value(0).summ, kJournal,
                    updated.value(0).summ);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].summ, kCorrected) << "the correction was written over";
        EXPECT_EQ(static_cast<quint32>(kept[0].checksum),
                  THourRow::Checksum(journalHour(corrected, kJournal).Stat))
            << "the check value no longer shows the correction";
        ASSERT_EQ(updated.size(), 1);
        EXPECT_EQ(updated[0].summ, 52.3);
        EXPECT_EQ(static_cast<quint32>(updated[0].checksum),
                  THourRow::Checksum(journalHour(plain, 52.3).Stat));
        EXPECT_TRUE(Rejects().isEmpty()) << Rejects().join('\n').toStdString();

        // Once per hour and conveyor, with both figures.
        const QString prefix = QStringLiteral("Конвейер %1, час 13.12.2026 02:00:").arg(corrected);
        const QStringList said = m_log->lines().filter(prefix);
        ASSERT_EQ(said.size(), 1) << m_log->lines().join('\n').toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("192.648")) &&
                    said[0].contains(QStringLiteral("(200 т)")))
            << said[0].toStdString();
        EXPECT_TRUE(m_log->lines().filter(QStringLiteral("Конвейер %1,").arg(plain)).isEmpty());
    }
}

// The same batch holds an hour twice (a journal re-read behind the live hour): the second write finds
// the first one's row, whose figures the update is guarded by, and leaves the last figures.
TEST_P(Corrections, AnHourTwiceInOneBatchEndsWithTheLastFigures)
{
    InsertHour(1, kYmdh, 10.0);
    TStatQueues::EmitHour(journalHour(1, 11.0));
    TStatQueues::EmitHour(journalHour(2, 20.0));
    TStatQueues::EmitHour(journalHour(1, 12.0));
    TStatQueues::EmitHour(journalHour(2, 21.0));
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    ASSERT_EQ(HourRows(1, kYmdh).size(), 1);
    EXPECT_EQ(HourRows(1, kYmdh)[0].summ, 12.0);
    ASSERT_EQ(HourRows(2, kYmdh).size(), 1);
    EXPECT_EQ(HourRows(2, kYmdh)[0].summ, 21.0);
    EXPECT_EQ(m_log->lines().count(QStringLiteral("Сохранено часовых записей - 4")), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, Corrections,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::Firebird),
                         BackendParamName);

// A relay cuts the saver off right after it sent COMMIT and hands the COMMIT to the server only 4 s
// later, on the session still open there: the saver retries at once on a new connection, which cannot
// see the first transaction's rows. Counted independently: every key holds exactly one row.
class InDoubtCommit : public SaverFixture
{
protected:
    static constexpr int kHoldMs = 4000;
    static constexpr int kConveyors = 30;

    struct Held
    {
        int cuts = 0, released = 0;
        qint64 tookMs = 0;
    };

    // Opens the saver's connection through the relay with one record, then lets fill() queue a batch
    // and ticks until both queues are empty with the relay armed; returns once the held COMMIT landed.
    Held WriteWithHeldCommit(const std::function<void()> &fill)
    {
        const int serverPort =
            m_scratch->params()->ConnectString.section(QStringLiteral("Port="), 1).section(';', 0, 0).toInt();
        EXPECT_GT(serverPort, 0);
        CuttingProxy relay(serverPort);
        m_db->ApplyParams(*ParamsWithPort(relay.port()));
        // An open connection first, so that the failed COMMIT is retried at once, as in production.
        TStatQueues::EmitHour(journalHour(100, 1.0));
        Tick();
        EXPECT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
        fill();
        relay.arm("COMMIT", kHoldMs);
        QElapsedTimer took;
        took.start();
        for (int i = 0; i < 3 * TDataModuleSaver::RetryTicks &&
                        !(TStatQueues::Hours().empty() && TStatQueues::Minutes().empty());
             ++i)
            Tick();
        EXPECT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
        EXPECT_TRUE(TStatQueues::Minutes().empty()) << m_log->lines().join('\n').toStdString();
        Held held;
        held.tookMs = took.elapsed();
        // The held COMMIT has landed (and had time to) before the rows are counted.
        while (relay.released() < 1 && took.elapsed() < kHoldMs + 10000)
            QThread::msleep(50);
        QThread::msleep(1500);
        held.cuts = relay.cuts();
        held.released = relay.released();
        return held;
    }
};

TEST_P(InDoubtCommit, AnHourBatchWrittenAgainBeforeItsCommitLandsIsStoredOnce)
{
    constexpr int kHours = 24;
    const Held held = WriteWithHeldCommit([] {
        for (int hour = 0; hour < kHours; ++hour)
            for (int conv = 1; conv <= kConveyors; ++conv)
                TStatQueues::EmitHour(MakeHour(conv, 2026, 12, 12, hour, conv + hour * 0.25));
    });
    EXPECT_EQ(held.cuts, 1);
    EXPECT_EQ(held.released, 1);

    const int expected = kConveyors * kHours + 1;
    const int rows = Count("HOURSTAT");
    const int doubled = DuplicateKeys("HOURSTAT");
    std::printf("held COMMIT %d ms (%s): hour rows expected %d, stored %d, keys doubled %d, set aside %lld, "
                "written in %lld ms\n",
                kHoldMs, BackendName(GetParam()), expected, rows, doubled,
                static_cast<long long>(Rejects().size()), static_cast<long long>(held.tookMs));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(doubled, 0);
    EXPECT_TRUE(Rejects().isEmpty());
    const QList<HourRow> last = HourRows(kConveyors, THourRow::Ymdh(MakeHour(1, 2026, 12, 12, 23, 0).Stat));
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0].summ, kConveyors + 23 * 0.25);
}

// The same for a batch of minute rows, which have no check value: the retry must find the first
// attempt's rows by their key (DT, CONV_ID) alone.
TEST_P(InDoubtCommit, AMinuteBatchWrittenAgainBeforeItsCommitLandsIsStoredOnce)
{
    // The minutes are a day old: the purge at the start of every minute batch leaves them.
    TClock::setSource([] { return QDateTime(QDate(2026, 12, 13), QTime(12, 0)); });
    InsertMinute(QDateTime(QDate(2026, 12, 10), QTime(8, 0)), 99, 1.0); // an earlier minute
    constexpr int kMinutes = 60;
    const Held held = WriteWithHeldCommit([] {
        for (int minute = 0; minute < kMinutes; ++minute)
            for (int conv = 1; conv <= kConveyors; ++conv)
                TStatQueues::EmitMinute(
                    MakeMinute(conv, 2026, 12, 12, 10 + minute / 60, minute % 60, conv + minute * 0.5));
    });
    EXPECT_EQ(held.cuts, 1);
    EXPECT_EQ(held.released, 1);

    const int expected = kConveyors * kMinutes + 1;
    const int rows = Count("MINUTESTAT");
    const int doubled = DuplicateKeys("MINUTESTAT");
    std::printf("held COMMIT %d ms (%s): minute rows expected %d, stored %d, keys doubled %d, set aside "
                "%lld, written in %lld ms\n",
                kHoldMs, BackendName(GetParam()), expected, rows, doubled,
                static_cast<long long>(Rejects().size()), static_cast<long long>(held.tookMs));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(doubled, 0);
    EXPECT_TRUE(Rejects().isEmpty());
    EXPECT_EQ(
        m_scratch
            ->scalar(QStringLiteral("SELECT SUM(PROD) FROM MINUTESTAT WHERE CONV_ID = %1").arg(kConveyors))
            .toDouble(),
        kConveyors * kMinutes + 0.5 * (kMinutes * (kMinutes - 1) / 2));
}

// Firebird's wire is encrypted (WireCrypt): the relay cannot tell its COMMIT from other messages.
// UncommittedFirstAttempt below covers it.
INSTANTIATE_TEST_SUITE_P(Server, InDoubtCommit, ::testing::Values(Backend::PostgreSQL, Backend::MySQL),
                         BackendParamName);

using UncommittedFirstAttempt = SaverFixture;

// What the server sees of a held COMMIT, without a relay: another session holds a minute batch's rows in
// an open transaction (the first attempt, whose COMMIT is on its way) while the saver writes the same
// batch, and commits 2 s later. On every server, Firebird included.
TEST_P(UncommittedFirstAttempt, AMinuteBatchWrittenWhileItsFirstAttemptIsUncommittedIsStoredOnce)
{
    TClock::setSource([] { return QDateTime(QDate(2026, 12, 13), QTime(12, 0)); });
    // The saver connected first, as when its COMMIT was cut.
    TStatQueues::EmitHour(journalHour(100, 1.0));
    Tick();
    ASSERT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();

    constexpr int kConveyors = 10;
    // Earlier minutes, as in any table at work: InnoDB's purge then locks none of the batch's rows,
    // which would otherwise make the retry wait for them by chance.
    InsertMinute(QDateTime(QDate(2026, 12, 10), QTime(8, 0)), 99, 1.0);
    constexpr int kMinutes = 30;
    std::vector<TConvMinuteStat> batch;
    for (int minute = 0; minute < kMinutes; ++minute)
        for (int conv = 1; conv <= kConveyors; ++conv)
            batch.push_back(MakeMinute(conv, 2026, 12, 12, 10, minute, conv + minute * 0.5));

    constexpr int kHoldMs = 2000;
    std::atomic<int> stage{0}; // 1: rows inserted, uncommitted; 2: committed; -1: failed
    QString failure;
    const QString source = m_scratch->check().connectionName();
    std::thread first([&] {
        const QString name = QStringLiteral("first-attempt");
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
            bool ok = db.open() && db.transaction();
            QSqlQuery q(db); // made on the open connection, which knows how to bind
            ok = ok && q.prepare(QString::fromLatin1(TStatSchema::MinuteInsert));
            for (std::size_t i = 0; ok && i < batch.size(); ++i) {
                const TConvMinuteStat &r = batch[i];
                q.bindValue(QStringLiteral(":DT"),
                            TSqlDialect::DateTimeParam(db.driverName(), QDate(r.Year, r.Month, r.Day),
                                                       QTime(r.Hour, r.Minute)));
                q.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                q.bindValue(QStringLiteral(":PROD"), r.Prod);
                q.bindValue(QStringLiteral(":SPAN"), r.Span);
                ok = q.exec();
            }
            if (ok) {
                stage = 1;
                QThread::msleep(kHoldMs);
                ok = db.commit();
            }
            if (!ok)
                failure = q.lastError().text() + db.lastError().text();
            stage = ok ? 2 : -1;
        }
        QSqlDatabase::removeDatabase(name);
    });
    while (stage == 0)
        QThread::msleep(10);
    for (const TConvMinuteStat &r : batch)
        TStatQueues::EmitMinute(r);
    QElapsedTimer took;
    took.start();
    while (!(TStatQueues::Minutes().empty() && stage != 1) && took.elapsed() < 60000) {
        Tick();
        QThread::msleep(20);
    }
    first.join();
    ASSERT_EQ(stage, 2) << failure.toStdString();
    EXPECT_TRUE(TStatQueues::Minutes().empty()) << m_log->lines().join('\n').toStdString();

    const int expected = kConveyors * kMinutes + 1;
    const int rows = Count("MINUTESTAT");
    const int doubled = DuplicateKeys("MINUTESTAT");
    std::printf("first attempt uncommitted %d ms (%s): minute rows expected %d, stored %d, keys doubled %d, "
                "set aside %lld, written in %lld ms\n",
                kHoldMs, BackendName(GetParam()), expected, rows, doubled,
                static_cast<long long>(Rejects().size()), static_cast<long long>(took.elapsed()));
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(doubled, 0);
    EXPECT_TRUE(Rejects().isEmpty());
}

// SQLite has one writer at a time: the saver waits for the other transaction and then sees its rows.
INSTANTIATE_TEST_SUITE_P(Server, UncommittedFirstAttempt,
                         ::testing::Values(Backend::PostgreSQL, Backend::Firebird, Backend::MySQL),
                         BackendParamName);
} // namespace
