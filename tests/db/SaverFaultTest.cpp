// The saver against servers that refuse, hang, lock or lose answers: the GUI thread keeps its pace,
// records stay queued unless they fail on their own, and nothing is stored twice.
#include "NetFaults.h"
#include "SaverFixture.h"

#include "TClock.h"
#include "TStatRejects.h"
#include "TWinMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>

using namespace DbTest;

namespace {
constexpr int kYmdh = 402853639; // 15 March 2024, hour 7

// Every insert into both tables fails. Where the server allows it the error is one about the data,
// which is the hard case: only the batch as a whole shows that no record is at fault.
void refuseEveryRow(const ScratchDatabase &db)
{
    switch (db.backend()) {
    case Backend::SQLite:
        for (const char *t : {"HOURSTAT", "MINUTESTAT"})
            db.exec(QStringLiteral("CREATE TRIGGER %1_NONE BEFORE INSERT ON %1 "
                                   "BEGIN SELECT RAISE(ABORT, 'no rows accepted'); END")
                        .arg(QLatin1String(t)));
        break;
    case Backend::PostgreSQL:
        db.exec("CREATE FUNCTION REFUSE_ROW() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                "RAISE EXCEPTION 'no rows accepted' USING ERRCODE = 'check_violation'; END $$");
        for (const char *t : {"HOURSTAT", "MINUTESTAT"})
            db.exec(QStringLiteral("CREATE TRIGGER %1_NONE BEFORE INSERT ON %1 FOR EACH ROW "
                                   "EXECUTE FUNCTION REFUSE_ROW()")
                        .arg(QLatin1String(t)));
        break;
    case Backend::Firebird:
        // A conversion error in the trigger.
        for (const char *t : {"HOURSTAT", "MINUTESTAT"})
            db.exec(QStringLiteral("CREATE TRIGGER %1_NONE FOR %1 BEFORE INSERT AS BEGIN "
                                   "NEW.CONV_ID = CAST('x' || NEW.CONV_ID AS INTEGER); END")
                        .arg(QLatin1String(t)));
        break;
    case Backend::MySQL:
        // Raised as "out of range value", a data error.
        for (const char *t : {"HOURSTAT", "MINUTESTAT"})
            db.exec(QStringLiteral("CREATE TRIGGER %1_NONE BEFORE INSERT ON %1 FOR EACH ROW "
                                   "SIGNAL SQLSTATE '22003' SET MESSAGE_TEXT = 'no rows accepted', "
                                   "MYSQL_ERRNO = 1264")
                        .arg(QLatin1String(t)));
        break;
    }
}

void acceptRowsAgain(const ScratchDatabase &db)
{
    for (const char *t : {"HOURSTAT", "MINUTESTAT"})
        db.exec(db.backend() == Backend::PostgreSQL
                    ? QStringLiteral("DROP TRIGGER %1_NONE ON %1").arg(QLatin1String(t))
                    : QStringLiteral("DROP TRIGGER %1_NONE").arg(QLatin1String(t)));
}

// CONV_ID 666 (hours) and SPAN 666 (minutes) fail as a record's own fault.
void refuse666(const ScratchDatabase &db)
{
    if (db.backend() == Backend::SQLite) {
        db.exec("CREATE TRIGGER HOURSTAT_666 BEFORE INSERT ON HOURSTAT WHEN NEW.CONV_ID = 666 "
                "BEGIN SELECT RAISE(ABORT, 'conveyor 666 refused'); END");
        db.exec("CREATE TRIGGER MINUTESTAT_666 BEFORE INSERT ON MINUTESTAT WHEN NEW.SPAN = 666 "
                "BEGIN SELECT RAISE(ABORT, 'span 666 refused'); END");
    } else {
        db.exec("ALTER TABLE HOURSTAT ADD CONSTRAINT HOURSTAT_666 CHECK (CONV_ID <> 666)");
        db.exec("ALTER TABLE MINUTESTAT ADD CONSTRAINT MINUTESTAT_666 CHECK (SPAN <> 666)");
    }
}

using SaverFaults = SaverFixture;

TEST_P(SaverFaults, ATableRefusingEveryRowKeepsEveryRecordQueued)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    refuseEveryRow(*m_scratch);
    for (int conv = 1; conv <= 4; ++conv)
        TStatQueues::EmitHour(MakeHour(conv, 2024, 3, 15, 7, conv * 1.5));
    for (int minute = 0; minute < 3; ++minute)
        TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, minute, 10.0 + minute));
    Tick();
    EXPECT_EQ(TStatQueues::Hours().size(), 4u) << m_log->lines().join('\n').toStdString();
    EXPECT_EQ(m_saver->RetryCountdown(), TDataModuleSaver::RetryTicks);
    EXPECT_FALSE(m_log->contains(QStringLiteral("Запись не сохранена")));
    // The countdown, the next attempt, and its countdown again: still nothing set aside.
    for (int i = 0; i < TDataModuleSaver::RetryTicks + 2; ++i)
        Tick();
    EXPECT_EQ(TStatQueues::Hours().size(), 4u);
    EXPECT_EQ(TStatQueues::Minutes().size(), 3u);
    EXPECT_TRUE(Rejects().isEmpty()) << Rejects().join('\n').toStdString();

    // The table takes rows again, but one record of each kind is poison now.
    acceptRowsAgain(*m_scratch);
    refuse666(*m_scratch);
    TStatQueues::EmitHour(MakeHour(666, 2024, 3, 15, 7, 6.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 9, 1.0, 666));
    for (int i = 0; i < 3 * TDataModuleSaver::RetryTicks &&
                    !(TStatQueues::Hours().empty() && TStatQueues::Minutes().empty());
         ++i)
        Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("HOURSTAT"), 4);
    EXPECT_EQ(Count("MINUTESTAT"), 3);
    const QStringList rejects = Rejects();
    ASSERT_EQ(rejects.size(), 2) << rejects.join('\n').toStdString();
    EXPECT_TRUE(rejects[0].contains("\tHOURSTAT\tCONV_ID=666\t"));
    EXPECT_TRUE(rejects[1].contains("\tSPAN=666\t"));
}

TEST_P(SaverFaults, MinuteRowsOfABatchWrittenAgainAreStoredOnce)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    refuse666(*m_scratch);
    // A batch whose commit went through unacknowledged left its rows; the same batch comes again.
    InsertMinute(QDateTime(QDate(2024, 3, 15), QTime(7, 1)), 1, 9.0);
    InsertMinute(QDateTime(QDate(2024, 3, 15), QTime(7, 1)), 3, 7.0); // another conveyor: stays
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 0, 1.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 1, 1.5));
    TStatQueues::EmitMinute(MakeMinute(2, 2024, 3, 15, 7, 1, 2.0));
    // Fails twice (the good rows before it are rolled back each time), is set aside, the rest go.
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 2, 1.0, 666));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 3, 3.0));
    Tick();
    EXPECT_TRUE(TStatQueues::Minutes().empty()) << m_log->lines().join('\n').toStdString();
    EXPECT_EQ(Count("MINUTESTAT"), 5);
    EXPECT_EQ(DuplicateKeys("MINUTESTAT"), 0);
    QSqlQuery q(m_scratch->check());
    ASSERT_TRUE(q.exec("SELECT PROD FROM MINUTESTAT WHERE CONV_ID = 1 AND SPAN = 1 ORDER BY DT"));
    QList<double> prods;
    while (q.next())
        prods.append(q.value(0).toDouble());
    EXPECT_EQ(prods, (QList<double>{1.0, 1.5, 3.0}));
    EXPECT_EQ(Rejects().size(), 1);
}

TEST_P(SaverFaults, RecordsSetAsideEarlierAreStoredAtTheNextStart)
{
    ASSERT_TRUE(TStatRejects::Append(MakeHour(5, 2024, 3, 15, 7, 2.25, 4321), QStringLiteral("old")));
    ASSERT_TRUE(TStatRejects::Append(MakeMinute(5, 2024, 3, 15, 7, 30, 12.5, 2), QStringLiteral("old")));
    {
        QFile f(TStatRejects::FilePath());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("a line nobody can read\n");
    }
    m_saver->InstallHooks();
    EXPECT_TRUE(m_log->contains(QStringLiteral(" - 3")));
    EXPECT_EQ(TStatQueues::Hours().size(), 1u);
    EXPECT_EQ(TStatQueues::Minutes().size(), 1u);
    Tick();
    Tick();
    const QList<HourRow> rows = HourRows(5, kYmdh);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].summ, 2.25);
    EXPECT_EQ(rows[0].fcounter, 4321);
    EXPECT_EQ(Count("MINUTESTAT"), 1);
    EXPECT_EQ(Rejects(), QStringList{QStringLiteral("a line nobody can read")});
}

INSTANTIATE_TEST_SUITE_P(Backends, SaverFaults, EveryBackend(), BackendParamName);

// A stall of the GUI thread as long as the time-out under test would show as a gap of at least that
// long; the bound leaves room for a loaded machine.
constexpr qint64 kStallBoundMs = 1500;

// Another session (on SQLite: another program) holds the row the saver has to update.
using LockFaults = SaverFixture;
// Faults of a database server reached over the network.
using ServerFaults = SaverFixture;

TEST_P(ServerFaults, AServerThatAcceptsButNeverAnswersCostsTheGuiNothing)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto p = ParamsWithPort(silent.serverPort());
    p->ConnectTimeout = 4;
    m_db->ApplyParams(*p);
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0));
    TickLoop loop(*m_saver);
    ASSERT_TRUE(loop.run([this] { return m_saver->RetryCountdown() > 0; }, 30000));
    std::printf("longest gap between 20 ms ticks: %lld ms over %d ticks\n",
                static_cast<long long>(loop.longestGapMs()), loop.ticks());
    EXPECT_LT(loop.longestGapMs(), kStallBoundMs);
    EXPECT_EQ(TStatQueues::Hours().size(), 1u);
    EXPECT_TRUE(Rejects().isEmpty());
}

TEST_P(LockFaults, ARowLockEndsByTheLockTimeoutWithTheRecordsQueued)
{
    InsertHour(1, kYmdh, 1.0);
    auto p = m_scratch->params();
    p->LockTimeout = 3;
    m_db->ApplyParams(*p);
    QSqlDatabase other = m_scratch->check();
    ASSERT_TRUE(other.transaction());
    QSqlQuery lock(other);
    ASSERT_TRUE(
        lock.exec(QStringLiteral("UPDATE HOURSTAT SET SUMM = 2 WHERE YMDH = %1 AND CONV_ID = 1").arg(kYmdh)))
        << lock.lastError().text().toStdString();
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 5.0));
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 7, 6.0));
    TickLoop loop(*m_saver);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(loop.run([this] { return m_saver->RetryCountdown() > 0; }, 60000));
    std::printf("lock wait ended after %lld ms; longest gap between 20 ms ticks: %lld ms\n",
                static_cast<long long>(waited.elapsed()), static_cast<long long>(loop.longestGapMs()));
    EXPECT_LT(loop.longestGapMs(), kStallBoundMs);
    EXPECT_EQ(TStatQueues::Hours().size(), 2u);
    EXPECT_TRUE(Rejects().isEmpty());
    // The server's own lock time-out; Firebird's statement cancelled from outside; SQLite's busy time-out.
    const char *said = GetParam() == Backend::PostgreSQL ? "lock timeout"
                       : GetParam() == Backend::MySQL    ? "Lock wait timeout"
                       : GetParam() == Backend::Firebird ? "cancelled"
                                                         : "locked";
    EXPECT_TRUE(m_log->contains(QString::fromLatin1(said))) << m_log->lines().join('\n').toStdString();

    ASSERT_TRUE(other.rollback());
    ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 60000));
    const QList<HourRow> rows = HourRows(1, kYmdh);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].summ, 5.0);
    EXPECT_EQ(HourRows(2, kYmdh).size(), 1);
}

TEST_P(ServerFaults, ACommitWhoseAnswerIsLostStoresEachRowOnce)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    const int serverPort =
        m_scratch->params()->ConnectString.section(QStringLiteral("Port="), 1).section(';', 0, 0).toInt();
    ASSERT_GT(serverPort, 0);
    CuttingProxy proxy(serverPort);
    m_db->ApplyParams(*ParamsWithPort(proxy.port()));
    auto drain = [this] {
        for (int i = 0; i < 3 * TDataModuleSaver::RetryTicks &&
                        !(TStatQueues::Hours().empty() && TStatQueues::Minutes().empty());
             ++i)
            Tick();
    };
    for (int minute = 0; minute < 5; ++minute)
        for (int conv = 1; conv <= 3; ++conv)
            TStatQueues::EmitMinute(MakeMinute(conv, 2024, 3, 15, 7, minute, conv + minute * 0.5));
    proxy.arm("COMMIT");
    drain();
    EXPECT_EQ(proxy.cuts(), 1);
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("MINUTESTAT"), 15);
    EXPECT_EQ(DuplicateKeys("MINUTESTAT"), 0);

    for (int conv = 1; conv <= 3; ++conv)
        TStatQueues::EmitHour(MakeHour(conv, 2024, 3, 15, 7, conv * 2.0));
    proxy.arm("COMMIT");
    drain();
    EXPECT_EQ(proxy.cuts(), 2);
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_EQ(Count("HOURSTAT"), 3);
    EXPECT_EQ(DuplicateKeys("HOURSTAT"), 0);
    EXPECT_TRUE(Rejects().isEmpty());
}

TEST_P(ServerFaults, ClosingWithADeadHostTakesNoLongerThanTheFlushDeadline)
{
    struct Case
    {
        const char *what;
        bool blackhole; // else a server that accepts and never answers
    } cases[] = {{"blackholed host", true}, {"silent server", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlackholePort hole;
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        auto p = ParamsWithPort(c.blackhole ? hole.port() : silent.serverPort());
        p->ConnectTimeout = 15;
        m_db->ApplyParams(*p);
        TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0));
        TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 5, 1.0));
        // A tick hands the batch over; the worker is now waiting for the host.
        PostWinMessage(m_saver->MessageWindow(), WM_TIMER);
        QCoreApplication::sendPostedEvents(m_saver.get());
        ASSERT_TRUE(m_saver->BatchInFlight());
        constexpr int kDeadlineMs = 1500;
        QElapsedTimer closing;
        closing.start();
        m_saver->FinalFlush(kDeadlineMs);
        m_saver.reset();
        const qint64 took = closing.elapsed();
        std::printf("%s: closed in %lld ms\n", c.what, static_cast<long long>(took));
        EXPECT_LT(took, kDeadlineMs + 1000);
        EXPECT_TRUE(TStatQueues::Hours().empty());
        EXPECT_EQ(Rejects().size(), 2);
        QFile::remove(TStatRejects::FilePath());
        m_saver = std::make_unique<TDataModuleSaver>();
        m_saver->SetRefreshWindow(&m_refresh);
    }
}

// A Firebird server that accepts the connection and then never answers holds the driver's attach for
// ever (the driver has no limit past the reachability check). The saver gives the batch up after its
// deadline, keeps the record queued, and a fresh worker stores it once a server answers again.
TEST_P(ServerFaults, ASilentServerIsGivenUpAndTheRecordIsStoredLater)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
        GTEST_SKIP() << "no Firebird driver";
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TDbParams hung;
    hung.Provider = QStringLiteral("Firebird");
    hung.Host = QStringLiteral("127.0.0.1");
    hung.HostPort = silent.serverPort();
    hung.Db = QStringLiteral("/nowhere/convstat.fdb");
    hung.User = QStringLiteral("SYSDBA");
    hung.ConnectTimeout = 1;
    hung.StatementTimeout = 1;
    hung.LockTimeout = 1;
    hung.TryCount = 1;
    hung.TryPause = 0;
    m_db->ApplyParams(hung);
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 4.5));
    TickLoop loop(*m_saver);
    ASSERT_TRUE(loop.run([this] { return m_saver->BatchInFlight(); }, 5000));
    // The worker is inside the driver now; the server that answers comes back meanwhile.
    QThread::msleep(300);
    m_db->ApplyParams(*m_scratch->params());
    ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 40000))
        << m_log->lines().join('\n').toStdString();
    EXPECT_LT(loop.longestGapMs(), kStallBoundMs);
    EXPECT_EQ(Count("HOURSTAT"), 1);
    EXPECT_TRUE(m_log->contains(QStringLiteral("не ответил за"))) << m_log->lines().join('\n').toStdString();
    EXPECT_TRUE(Rejects().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, LockFaults, EveryBackend(), BackendParamName);
INSTANTIATE_TEST_SUITE_P(Server, ServerFaults, ::testing::Values(Backend::PostgreSQL, Backend::MySQL),
                         BackendParamName);
} // namespace

namespace {
TEST_P(SaverFaults, WithoutTransactionsRowsAreWrittenOneByOne)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    m_saver->SetTransactions(false);
    refuse666(*m_scratch);
    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 7, 1.0));
    TStatQueues::EmitHour(MakeHour(666, 2024, 3, 15, 7, 6.0));
    TStatQueues::EmitHour(MakeHour(2, 2024, 3, 15, 7, 2.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 0, 1.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 1, 1.0));
    Tick();
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("HOURSTAT"), 2);
    EXPECT_EQ(Count("MINUTESTAT"), 2);
    ASSERT_EQ(Rejects().size(), 1);
    EXPECT_TRUE(Rejects()[0].contains("\tCONV_ID=666\t"));

    // A table refusing every row: what is queued stays, nothing is set aside.
    refuseEveryRow(*m_scratch);
    for (int conv = 3; conv <= 7; ++conv)
        TStatQueues::EmitHour(MakeHour(conv, 2024, 3, 15, 8, 1.0));
    Tick();
    EXPECT_EQ(TStatQueues::Hours().size(), 5u);
    EXPECT_EQ(Rejects().size(), 1);
}

TEST_P(SaverFaults, ABackFillRefreshesTheWorkspaceAtMostOnceASecond)
{
    m_saver->SetTickBudget(5);
    for (int i = 0; i < 1500; ++i)
        TStatQueues::EmitHour(MakeHour(1 + i % 64, 2024, 3, 1 + i / (64 * 24), (i / 64) % 24, i * 0.5));
    QElapsedTimer took;
    took.start();
    int batches = 0;
    while (!TStatQueues::Hours().empty() && batches < 10000) {
        Tick();
        ++batches;
    }
    const qint64 seconds = took.elapsed() / 1000;
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_EQ(Count("HOURSTAT"), 1500);
    std::printf("%d batches in %lld ms, %d refreshes\n", batches, static_cast<long long>(took.elapsed()),
                m_refresh.count);
    EXPECT_GE(m_refresh.count, 1);
    // One at the start, at most one per second while it ran, one at the end.
    EXPECT_LE(m_refresh.count, seconds + 2);
    if (batches > seconds + 2) {
        EXPECT_LT(m_refresh.count, batches);
    }
}
} // namespace

namespace {
TEST_P(SaverFaults, ARecordSetAsideBeforeGoesBackAloneWithoutHoldingTheMinutes)
{
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    refuse666(*m_scratch);
    ASSERT_TRUE(TStatRejects::Append(MakeHour(666, 2024, 3, 15, 7, 6.0), QStringLiteral("old")));
    m_saver->InstallHooks();
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 7, 5, 1.0));
    Tick();
    Tick();
    EXPECT_TRUE(TStatQueues::Hours().empty()) << m_log->lines().join('\n').toStdString();
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    EXPECT_EQ(Count("MINUTESTAT"), 1);
    ASSERT_EQ(Rejects().size(), 1);
    EXPECT_TRUE(Rejects()[0].contains("\tCONV_ID=666\t"));
}
} // namespace
