// The saver under the faults a plant meets, each case counted independently: what the terminals'
// journals served against what the tables hold (rows expected, stored, keys doubled, records set
// aside) and the longest gap of the GUI thread's 20 ms tick. Every case prints its figures.
//
// Some cases need a second program: this test program runs itself as that program (a holder of an
// exclusive SQLite lock, a workstation's saver that is killed with SIGKILL), chosen by QUARVEL_FAULT_CHILD.
#include "SaverFixture.h"

#include "TClock.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <cstdio>

using namespace DbTest;

namespace {
constexpr qint64 kStallBoundMs = 1500;
constexpr int kConveyors = 16;

// The hour h (counted from 1 December 2026 00:00) of a conveyor as its terminal's journal serves it.
TConvHourStat journalHour(int conv, int h)
{
    const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(0, 0)).addSecs(3600LL * h);
    return MakeHour(conv, at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                    conv * 10.0 + h * 0.125, 100000u * conv + 37u * static_cast<quint32>(h), 3000, 600);
}

struct Figures
{
    int expected = 0;
    int stored = 0;
    int doubled = 0;
    int wrong = 0; // rows whose figures are not the journal's
    qint64 setAside = 0;
    qint64 gapMs = -1;
};

void print(const char *what, const Figures &f)
{
    std::printf("FAULT %-52s rows expected %5d, stored %5d, doubled %d, wrong %d, set aside %lld, "
                "longest tick gap %lld ms\n",
                what, f.expected, f.stored, f.doubled, f.wrong, static_cast<long long>(f.setAside),
                static_cast<long long>(f.gapMs));
    std::fflush(stdout);
}

// Hours [0, hours) of every conveyor as the tables hold them, against the journal.
Figures countHours(const ScratchDatabase &db, int hours)
{
    Figures f;
    f.expected = kConveyors * hours;
    f.stored = db.scalar(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT")).toInt();
    f.doubled = db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT YMDH, CONV_ID FROM HOURSTAT "
                                         "GROUP BY YMDH, CONV_ID HAVING COUNT(*) > 1) D"))
                    .toInt();
    QHash<quint64, double> want;
    for (int h = 0; h < hours; ++h)
        for (int conv = 1; conv <= kConveyors; ++conv) {
            const TConvHourStat r = journalHour(conv, h);
            want.insert((quint64(quint32(THourRow::Ymdh(r.Stat))) << 32) | quint32(conv), r.Stat.Summ);
        }
    QSqlQuery q(db.check());
    if (!q.exec(QStringLiteral("SELECT YMDH, CONV_ID, SUMM FROM HOURSTAT"))) {
        ADD_FAILURE() << q.lastError().text().toStdString();
        return f;
    }
    while (q.next()) {
        const quint64 key = (quint64(quint32(q.value(0).toInt())) << 32) | quint32(q.value(1).toInt());
        if (!want.contains(key) || want.value(key) != q.value(2).toDouble())
            ++f.wrong;
    }
    return f;
}

QString childMode()
{
    return qEnvironmentVariable("QUARVEL_FAULT_CHILD");
}

// This program again, as the second program of a case.
class Child
{
public:
    Child(const QString &mode, const QStringList &env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QUARVEL_FAULT_CHILD"), mode);
        for (const QString &kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(e);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=FaultChild.Run")});
    }
    ~Child()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Whether the child said `word` (a line of its own) so far; reads what it wrote.
    bool said(const char *word)
    {
        m_out += m_process.readAllStandardOutput();
        const QByteArray line = QByteArray(word) + '\n';
        return m_out.contains(QByteArray('\n' + line)) || m_out.startsWith(line);
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    void kill() { ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL); }
    bool waitEnded(int ms) { return m_process.waitForFinished(ms); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
};

void say(const char *word)
{
    std::printf("\n%s\n", word);
    std::fflush(stdout);
}

// The workstation's saver as a program of its own: stores the journal hours [0, QUARVEL_FAULT_HOURS-1)
// of every conveyor as a start-up journal read does, then, at the hour change, the hour just ended.
// It says "refilled" and "hour" on the way and "idle" when both are stored.
void runWriter()
{
    auto p = std::make_unique<TDbParams>();
    p->Provider = qEnvironmentVariable("QUARVEL_FAULT_PROVIDER");
    p->ConnectString = qEnvironmentVariable("QUARVEL_FAULT_CONNECT");
    p->Db = qEnvironmentVariable("QUARVEL_FAULT_DBFILE");
    p->TryCount = 1;
    p->TryPause = 0;
    const int hours = qEnvironmentVariableIntValue("QUARVEL_FAULT_HOURS");
    TDMDB db;
    db.ApplyParams(*p);
    TDataModuleSaver saver;
    saver.InstallHooks();
    // Small batches, so that a kill lands in the middle of the writes.
    saver.SetTickBudget(2);
    TickLoop loop(saver);
    for (int h = 0; h < hours - 1; ++h)
        for (int conv = 1; conv <= kConveyors; ++conv)
            TStatQueues::EmitHour(journalHour(conv, h));
    say("started");
    loop.run([] { return TStatQueues::Hours().empty(); }, 120000);
    say("refilled");
    for (int conv = 1; conv <= kConveyors; ++conv)
        TStatQueues::EmitHour(journalHour(conv, hours - 1));
    say("hour");
    loop.run([] { return TStatQueues::Hours().empty(); }, 120000);
    say("idle");
    saver.FinalFlush(5000);
}

// Another program holding the SQLite file with an exclusive lock for QUARVEL_FAULT_HOLD_MS.
void runLockHolder()
{
    const QString name = QStringLiteral("fault-lock");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(qEnvironmentVariable("QUARVEL_FAULT_DBFILE"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << q.lastError().text().toStdString();
        say("locked");
        QThread::msleep(static_cast<unsigned long>(qEnvironmentVariableIntValue("QUARVEL_FAULT_HOLD_MS")));
        ASSERT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
        say("released");
    }
    QSqlDatabase::removeDatabase(name);
}

TEST(FaultChild, Run)
{
    if (childMode().isEmpty())
        GTEST_SKIP() << "runs as the second program of a fault case";
    if (childMode() == QLatin1String("writer"))
        runWriter();
    else if (childMode() == QLatin1String("lock"))
        runLockHolder();
}

using FaultTable = SaverFixture;

std::unique_ptr<Child> startWriter(const ScratchDatabase &db, int hours)
{
    const auto p = db.params();
    return std::make_unique<Child>(QStringLiteral("writer"),
                                   QStringList{QStringLiteral("QUARVEL_FAULT_PROVIDER=") + p->Provider,
                                               QStringLiteral("QUARVEL_FAULT_CONNECT=") + p->ConnectString,
                                               QStringLiteral("QUARVEL_FAULT_DBFILE=") + p->Db,
                                               QStringLiteral("QUARVEL_FAULT_HOURS=%1").arg(hours)});
}

// Waits for a word of the child with the event loop running; false on time-out or its end.
bool waitFor(Child &child, const char *word, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!child.said(word)) {
        if (t.elapsed() > ms || (!child.running() && !child.said(word)))
            return child.said(word);
        child.process().waitForReadyRead(20);
    }
    return true;
}

// kill -9 of the writing workstation ten times, two of them right as the hour that just ended is being
// stored; every start reads the journals again. The file stays sound and every hour is stored once.
TEST_P(FaultTable, KilledTenTimesWhileWritingLosesAndDoublesNothing)
{
    int hours = 48;
    QElapsedTimer took;
    took.start();
    int killedAtHourChange = 0;
    for (int kill = 0; kill < 10; ++kill) {
        const bool atHourChange = kill == 3 || kill == 7;
        if (atHourChange)
            ++hours;
        auto child = startWriter(*m_scratch, hours);
        ASSERT_TRUE(waitFor(*child, "started", 30000)) << "kill " << kill;
        if (atHourChange) {
            ASSERT_TRUE(waitFor(*child, "hour", 60000)) << "kill " << kill;
            ++killedAtHourChange;
        } else {
            QThread::msleep(static_cast<unsigned long>(40 + 37 * kill));
        }
        child->kill();
        ASSERT_TRUE(child->waitEnded(10000));
    }
    // The last start runs to its end.
    auto last = startWriter(*m_scratch, hours);
    ASSERT_TRUE(waitFor(*last, "idle", 120000));
    ASSERT_TRUE(last->waitEnded(30000));

    m_scratch->reopen();
    Figures f = countHours(*m_scratch, hours);
    f.setAside = Rejects().size();
    print(GetParam() == Backend::SQLite ? "kill -9 x10 while writing (SQLite)"
                                        : "kill -9 x10 while writing (PostgreSQL)",
          f);
    std::printf("      %d kills at an hour change, %lld ms in all\n", killedAtHourChange,
                static_cast<long long>(took.elapsed()));
    if (GetParam() == Backend::SQLite) {
        EXPECT_EQ(m_scratch->scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                  QStringLiteral("ok"));
    }
    EXPECT_EQ(f.stored, f.expected);
    EXPECT_EQ(f.doubled, 0);
    EXPECT_EQ(f.wrong, 0);
    EXPECT_EQ(f.setAside, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, FaultTable, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         BackendParamName);

using SqliteFaults = SaverFixture;

// Another program holds the SQLite file with an exclusive lock for 20 s while hours come in: they stay
// queued, the GUI thread keeps its pace, and they are stored once the lock is gone.
TEST_P(SqliteFaults, AFileHeldExclusivelyFor20SecondsLosesNothing)
{
    TStatQueues::EmitHour(journalHour(1, 0));
    Tick();
    ASSERT_TRUE(TStatQueues::Hours().empty());
    Child holder(QStringLiteral("lock"), {QStringLiteral("QUARVEL_FAULT_DBFILE=") + m_scratch->params()->Db,
                                          QStringLiteral("QUARVEL_FAULT_HOLD_MS=20000")});
    ASSERT_TRUE(waitFor(holder, "locked", 30000));
    constexpr int kHours = 24;
    for (int h = 0; h < kHours; ++h)
        for (int conv = 1; conv <= kConveyors; ++conv)
            TStatQueues::EmitHour(journalHour(conv, h));
    TickLoop loop(*m_saver);
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(loop.run([&holder] { return !holder.running() && TStatQueues::Hours().empty(); }, 90000))
        << m_log->lines().join('\n').toStdString();
    Figures f = countHours(*m_scratch, kHours);
    f.setAside = Rejects().size();
    f.gapMs = loop.longestGapMs();
    print("SQLite held exclusively by another program 20 s", f);
    std::printf("      stored %lld ms after the lock was taken\n", static_cast<long long>(held.elapsed()));
    EXPECT_GE(held.elapsed(), 19000) << "the rows went in while the file was held";
    EXPECT_EQ(f.stored, f.expected);
    EXPECT_EQ(f.doubled, 0);
    EXPECT_EQ(f.setAside, 0);
    EXPECT_LT(f.gapMs, kStallBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Embedded, SqliteFaults, ::testing::Values(Backend::SQLite), BackendParamName);

using RefusedWrites = SaverFixture;

// The server refuses every write for a reason that is no record's fault: the right to write taken
// away, the table renamed. Records stay queued, none is set aside, and all are stored once the cause
// is removed.
TEST_P(RefusedWrites, RefusedWritesKeepEveryRecordQueued)
{
    const QString user =
        m_scratch->params()->ConnectString.section(QStringLiteral("User ID="), 1).section(';', 0, 0);
    const struct
    {
        const char *what;
        QString refuse, allow;
    } cases[] = {
        {"every write refused: privilege revoked",
         QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON HOURSTAT, MINUTESTAT FROM ") + user,
         QStringLiteral("GRANT INSERT, UPDATE, DELETE ON HOURSTAT, MINUTESTAT TO ") + user},
        {"every write refused: table renamed", QStringLiteral("ALTER TABLE HOURSTAT RENAME TO HOURSTAT_AWAY"),
         QStringLiteral("ALTER TABLE HOURSTAT_AWAY RENAME TO HOURSTAT")},
    };
    int hours = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_scratch->exec(c.refuse);
        for (int conv = 1; conv <= kConveyors; ++conv)
            for (int h = hours; h < hours + 12; ++h)
                TStatQueues::EmitHour(journalHour(conv, h));
        hours += 12;
        TickLoop loop(*m_saver);
        // Two attempts and their countdowns.
        loop.run([] { return false; }, 3000);
        EXPECT_EQ(TStatQueues::Hours().size(), std::size_t(kConveyors * 12));
        EXPECT_TRUE(Rejects().isEmpty());
        m_scratch->exec(c.allow);
        ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 60000))
            << m_log->lines().join('\n').toStdString();
        Figures f = countHours(*m_scratch, hours);
        f.setAside = Rejects().size();
        f.gapMs = loop.longestGapMs();
        print(c.what, f);
        EXPECT_EQ(f.stored, f.expected);
        EXPECT_EQ(f.doubled, 0);
        EXPECT_EQ(f.wrong, 0);
        EXPECT_EQ(f.setAside, 0);
        EXPECT_LT(f.gapMs, kStallBoundMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, RefusedWrites, ::testing::Values(Backend::PostgreSQL), BackendParamName);
using ServerHolds = SaverFixture;

// The server holds the saver's writes without refusing them: a table locked by another session, and
// the backend process serving the saver frozen mid-statement (SIGSTOP), as a stalled server machine
// would. Polling goes on, nothing is set aside, and once the hold ends every hour is stored once.
TEST_P(ServerHolds, AHeldServerLosesAndDoublesNothing)
{
    const auto saverBackend = [this]() -> qint64 {
        return m_scratch
            ->scalar(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND pid <> pg_backend_pid() AND backend_type = 'client backend' "
                                    "ORDER BY backend_start DESC LIMIT 1"))
            .toLongLong();
    };
    int hours = 0;
    for (const char *what :
         {"table locked by another session for 4 s", "saver's backend frozen (SIGSTOP) for 4 s"}) {
        SCOPED_TRACE(what);
        const bool freeze = QByteArray(what).contains("SIGSTOP");
        TickLoop loop(*m_saver);
        // The saver is connected first, so that its backend is there to freeze.
        TStatQueues::EmitHour(journalHour(1, hours));
        ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 30000));
        for (int conv = 2; conv <= kConveyors; ++conv)
            TStatQueues::EmitHour(journalHour(conv, hours));
        ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 30000));
        ++hours;
        qint64 pid = 0;
        QSqlDatabase holder = m_scratch->check();
        if (freeze) {
            pid = saverBackend();
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
        } else {
            ASSERT_TRUE(holder.transaction());
            m_scratch->exec(QStringLiteral("LOCK TABLE HOURSTAT IN ACCESS EXCLUSIVE MODE"));
        }
        for (int conv = 1; conv <= kConveyors; ++conv)
            for (int h = hours; h < hours + 6; ++h)
                TStatQueues::EmitHour(journalHour(conv, h));
        hours += 6;
        loop.run([] { return false; }, 4000);
        if (freeze)
            ::kill(static_cast<pid_t>(pid), SIGCONT);
        else
            holder.rollback();
        ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 90000))
            << m_log->lines().join('\n').toStdString();
        // A batch given up while the backend was frozen may still commit after it wakes: the upsert
        // keeps that from doubling a row.
        loop.run([] { return false; }, 1000);
        Figures f = countHours(*m_scratch, hours);
        f.setAside = Rejects().size();
        f.gapMs = loop.longestGapMs();
        print(what, f);
        EXPECT_EQ(f.stored, f.expected);
        EXPECT_EQ(f.doubled, 0);
        EXPECT_EQ(f.wrong, 0);
        EXPECT_EQ(f.setAside, 0);
        EXPECT_LT(f.gapMs, kStallBoundMs);
    }
}

INSTANTIATE_TEST_SUITE_P(Server, ServerHolds, ::testing::Values(Backend::PostgreSQL), BackendParamName);
} // namespace
