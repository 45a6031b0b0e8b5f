// The window never waits for the database, and a shutdown always ends. The demo plant runs against the
// terminal simulator, with a relay in front of one station that notes every request from outside the
// workstation: polling runs on the GUI thread, so the longest gap between two requests is the longest
// time the window was not served. The database is dead, silent, locked or slow while the workstation
// starts (its first shift read) and while the operator asks for the hour table, a shift, the charts and
// a report; SIGTERM and the window's close end the program within the flush deadline in those states.

#include "DbTestSupport.h"
#include "FieldTestUtil.h"
#include "NetFaults.h"
#include "RequestCounter.h"
#include "TConnectString.h"
#include "TConvField.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDataModuleReports.h"
#include "TDataModuleSaver.h"
#include "TDbReader.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TMsgBox.h"
#include "TQuarvelModules.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"
#include "TStatRejects.h"
#include "TStatSchema.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace DbTest;

namespace {
using Clock = RequestCounter::Clock;

// The longest gap allowed between two requests of a line, as at a healthy database.
constexpr double kMaxGapMs = 100.0;
constexpr int kWindowMs = 2500;

struct Workstation : TQuarvelModules
{
    Workstation() { mainWindow->show(); }
    ~Workstation()
    {
        if (auto *field = monitor->Field())
            field->StopAcquisition();
    }
};

// Runs the event loop for ms.
void runFor(int ms)
{
    FieldTest::runLoopUntil([] { return false; }, ms);
}

QByteArray attr(const char *name, const QByteArray &value)
{
    return QByteArray(name) + "=\"" + value + '"';
}

// The demo root in a folder of its own: station 1 through the relay, station 2 straight to its
// simulator, no serial line, and the database section given.
bool prepareRoot(const QString &root, int station1, int station2, const QString &dbSection)
{
    if (!TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")), root))
        return false;
    const QString field = QDir(root).filePath(QStringLiteral("Project/field.xml"));
    QByteArray xml = TestUtil::readFile(field);
    xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(station1)));
    xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(station2)));
    xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", "/nonexistent/quarvel-tty"));
    if (!TestUtil::writeFile(field, xml))
        return false;
    const QByteArray ini = "[General]\r\nCloseDenied=0\r\nMinuteAge=7\r\n[DbParams]\r\n" +
                           dbSection.toUtf8().replace("\n", "\r\n") + "TryCount=1\r\nTryPause=0\r\n";
    return TestUtil::writeFile(QDir(root).filePath(QStringLiteral("ConvSettings.ini")), ini);
}

struct DbCase
{
    const char *name;
    // Returns the [DbParams] lines; sets *skip to a reason when the case cannot run here. Whatever
    // holds the database (a listener, a lock) lives in *hold until the case ends.
    std::function<QString(const QString &root, std::shared_ptr<void> *hold, QString *skip)> make;
    // When set, the case holds the database only once the start-up read is over (a connection must
    // exist before its backend can be frozen); false when it could not.
    std::function<bool(void *hold)> afterStart = {};
};

QString serverSection(const char *provider, int port, const char *db)
{
    return QStringLiteral("Provider=%1\nHost=127.0.0.1\nHostPort=%2\nDb=%3\nUser=quarvel\n"
                          "ConnectTimeout=15\nStatementTimeout=30\nLockTimeout=10\nThreadedConnect=0\n")
        .arg(QLatin1String(provider))
        .arg(port)
        .arg(QLatin1String(db));
}

// The embedded database held by another program with an exclusive lock for the whole case.
struct HeldSqlite
{
    explicit HeldSqlite(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (ok) {
            TStatSchema::EnsureEmbeddedTables(db);
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
    }
    ~HeldSqlite()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QString name = QStringLiteral("held-by-another-program");
    bool ok = false;
};

// HOURSTAT locked by another session of the PostgreSQL test server: every read waits its lock time-out.
struct LockedServerTable
{
    explicit LockedServerTable(const QString &folder) : scratch(Backend::PostgreSQL, folder)
    {
        QSqlDatabase db = scratch.check();
        ok = db.transaction() &&
             QSqlQuery(db).exec(QStringLiteral("LOCK TABLE HOURSTAT IN ACCESS EXCLUSIVE MODE"));
    }
    ~LockedServerTable() { scratch.check().rollback(); }
    ScratchDatabase scratch;
    bool ok = false;
};

// Every backend process serving the workstation's connections to a PostgreSQL scratch database stopped
// (SIGSTOP) mid-session, as a stalled server machine would: the connections stay open and silent. They
// go on (SIGCONT) when the case ends.
struct FrozenBackends
{
    explicit FrozenBackends(const QString &folder) : scratch(Backend::PostgreSQL, folder) {}
    ~FrozenBackends()
    {
        for (qint64 pid : frozen)
            ::kill(static_cast<pid_t>(pid), SIGCONT);
    }
    bool freeze()
    {
        QSqlQuery q(scratch.check());
        if (!q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                                   "AND pid <> pg_backend_pid() AND backend_type = 'client backend'")))
            return false;
        while (q.next())
            if (::kill(static_cast<pid_t>(q.value(0).toLongLong()), SIGSTOP) == 0)
                frozen.push_back(q.value(0).toLongLong());
        return !frozen.empty();
    }
    ScratchDatabase scratch;
    std::vector<qint64> frozen;
};

QString scratchSection(const ScratchDatabase &scratch)
{
    auto p = scratch.params();
    // The scratch database is reached through its connection string; the settings file keeps its
    // password protected.
    return QStringLiteral("Provider=PostgreSQL\nConnectString=%1\nDb=%2\n"
                          "ConnectTimeout=15\nStatementTimeout=30\nLockTimeout=10\n")
        .arg(TConnectString::ProtectPasswords(p->ConnectString), p->Db);
}

const DbCase kCases[] = {
    {"dead host",
     [](const QString &, std::shared_ptr<void> *hold, QString *) {
         auto hole = std::make_shared<BlackholePort>();
         *hold = hole;
         return serverSection("PostgreSQL", hole->port(), "convstat");
     }},
    {"silent PostgreSQL",
     [](const QString &, std::shared_ptr<void> *hold, QString *) {
         auto silent = std::make_shared<QTcpServer>();
         silent->listen(QHostAddress::LocalHost, 0);
         *hold = silent;
         return serverSection("PostgreSQL", silent->serverPort(), "convstat");
     }},
    {"silent Firebird",
     [](const QString &, std::shared_ptr<void> *hold, QString *skip) {
         if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
             *skip = QStringLiteral("no Firebird driver");
         auto silent = std::make_shared<QTcpServer>();
         silent->listen(QHostAddress::LocalHost, 0);
         *hold = silent;
         return serverSection("Firebird", silent->serverPort(), "/nowhere/convstat.fdb");
     }},
    {"embedded file locked by another program",
     [](const QString &root, std::shared_ptr<void> *hold, QString *skip) {
         auto held = std::make_shared<HeldSqlite>(QDir(root).filePath(QStringLiteral("ConvStat.db")));
         if (!held->ok)
             *skip = QStringLiteral("the file could not be locked");
         *hold = held;
         return QStringLiteral("Provider=\nLockTimeout=10\n");
     }},
    {"PostgreSQL table locked by another session",
     [](const QString &root, std::shared_ptr<void> *hold, QString *skip) {
         *skip = UnavailableReason(Backend::PostgreSQL);
         if (!skip->isEmpty())
             return QString();
         auto locked = std::make_shared<LockedServerTable>(root);
         if (!locked->ok)
             *skip = QStringLiteral("the table could not be locked");
         *hold = locked;
         return scratchSection(locked->scratch);
     }},
    {"PostgreSQL backends frozen (SIGSTOP)",
     [](const QString &root, std::shared_ptr<void> *hold, QString *skip) {
         *skip = UnavailableReason(Backend::PostgreSQL);
         if (!skip->isEmpty())
             return QString();
         auto frozen = std::make_shared<FrozenBackends>(root);
         *hold = frozen;
         return scratchSection(frozen->scratch);
     },
     [](void *hold) { return static_cast<FrozenBackends *>(hold)->freeze(); }},
};
} // namespace

TEST(DatabaseWait, PollingGoesOnWhileTheDatabaseKeepsTheWindowWaiting)
{
    FieldTest::Peer station1(FieldTest::termsimPath(),
                             {"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"});
    FieldTest::Peer station2(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1:dravel-usd"});
    ASSERT_TRUE(station1.ok() && station2.ok());
    const QString saved = QDir::currentPath();
    QStringList boxes;
    TMsgBox::setAnswerer([&boxes](const TMsgBox::Request &r) {
        boxes << r.caption + QStringLiteral(": ") + r.text;
        return QMessageBox::Ok;
    });
    for (const DbCase &c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        RequestCounter relay(station1.tcpPort());
        // The case's database goes into the root's settings before the root is filled.
        std::shared_ptr<void> hold;
        QString skip;
        QDir().mkpath(root.path());
        const QString section = c.make(root.path(), &hold, &skip);
        if (!skip.isEmpty()) {
            if (InCi() && QString::fromLatin1(c.name).startsWith(QLatin1String("PostgreSQL")))
                ADD_FAILURE() << skip.toStdString();
            std::printf("%s: skipped (%s)\n", c.name, qPrintable(skip));
            continue;
        }
        ASSERT_TRUE(prepareRoot(root.path(), relay.port(), station2.tcpPort(), section));
        QDir::setCurrent(root.path());
        ResetConfigRootForTests();
        boxes.clear();
        {
            Workstation ws;
            ASSERT_TRUE(FieldTest::runLoopUntil([&] { return ws.mainWindow->Started(); }, 10000));
            ASSERT_TRUE(FieldTest::runLoopUntil([&] { return relay.count() >= 10; }, 10000))
                << "the station is polled";
            TDbReader *reader = ws.db->Reader();
            if (c.afterStart) {
                ASSERT_TRUE(FieldTest::runLoopUntil([&] { return !reader->Busy(); }, 20000))
                    << "the start-up read ends while the server serves";
                ASSERT_TRUE(c.afterStart(hold.get()));
            }

            // Start-up: the shift read waits for the server.
            const Clock::time_point t0 = Clock::now();
            runFor(kWindowMs);
            const Clock::time_point t1 = Clock::now();
            if (!c.afterStart) {
                EXPECT_TRUE(reader->Busy()) << "the start-up read still waits";
            }
            const double startGap = relay.longestGapMs(t0, t1);

            // The operator: "Обновить данные", the previous shift, the charts and a report.
            ws.arm->ActionRefresh->trigger();
            ws.arm->ActionShedulePrev->trigger();
            ws.mainWindow->ButtonUpdateCharts->click();
            if (ws.mainWindow->findChild<QListWidget *>(QStringLiteral("ListBoxReports"))->count() > 0)
                ws.mainWindow->ButtonReport->click();
            const Clock::time_point t2 = Clock::now();
            runFor(kWindowMs);
            const Clock::time_point t3 = Clock::now();
            EXPECT_TRUE(reader->Busy() || ws.reports->Building());
            const double actionGap = relay.longestGapMs(t2, t3);
            std::printf("%s: %d requests, longest gap %.1f ms at start-up, %.1f ms on operator actions\n",
                        c.name, relay.countBetween(t0, t3), startGap, actionGap);
            EXPECT_LE(startGap, kMaxGapMs);
            EXPECT_LE(actionGap, kMaxGapMs);
            if (ws.reports->Building())
                ws.reports->StopBuilding();
            // A hold made after the start ends before the workstation does: its workers, held by
            // frozen backends, would otherwise be left running in this process after it, with the
            // next case's configuration root already in place (the end with a frozen server is the
            // shutdown tests' case, each in a process of its own).
            if (c.afterStart)
                hold.reset();
        }
        hold.reset();
        QDir::setCurrent(saved);
        ResetConfigRootForTests();
    }
    TMsgBox::setAnswerer({});
}

namespace {
// The real program on a prepared root with a private runtime folder.
class Program
{
public:
    Program(const QString &root, const QString &runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")), {});
    }
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QProcess process;
};

// The end of a shutdown: the flush deadline and the moment the process needs to go after it.
constexpr int kShutdownBoundMs = TDataModuleSaver::FinalFlushMs + 2500;
} // namespace

// SIGTERM ends the program within the flush deadline in every state of the database, also while the
// connection dialog of a threaded attempt would refuse to close. The program's own loop gets the
// signal: it is sent once the station is polled.
TEST(DatabaseWait, SigtermEndsTheProgramWithinTheFlushDeadline)
{
    FieldTest::Peer station1(FieldTest::termsimPath(),
                             {"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"});
    FieldTest::Peer station2(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1:dravel-usd"});
    ASSERT_TRUE(station1.ok() && station2.ok());
    struct State
    {
        const char *name;
        const char *provider;
        bool threaded;
    } states[] = {{"embedded database", nullptr, false},
                  {"silent PostgreSQL", "PostgreSQL", false},
                  {"silent PostgreSQL, threaded connect", "PostgreSQL", true},
                  {"silent Firebird", "Firebird", false},
                  {"dead host, threaded connect", "dead", true}};
    for (const State &st : states) {
        SCOPED_TRACE(st.name);
        if (st.provider && QByteArray(st.provider) == "Firebird" &&
            !QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE")))
            continue;
        QTemporaryDir root, runtime;
        ASSERT_TRUE(root.isValid() && runtime.isValid());
        RequestCounter relay(station1.tcpPort());
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        BlackholePort hole;
        QString section = QStringLiteral("Provider=\n");
        if (st.provider) {
            const bool dead = QByteArray(st.provider) == "dead";
            section =
                serverSection(dead ? "PostgreSQL" : st.provider, dead ? hole.port() : silent.serverPort(),
                              QByteArray(st.provider) == "Firebird" ? "/nowhere/convstat.fdb" : "convstat");
            section.replace(QStringLiteral("ThreadedConnect=0"),
                            QStringLiteral("ThreadedConnect=%1").arg(st.threaded ? 1 : 0));
        }
        ASSERT_TRUE(prepareRoot(root.path(), relay.port(), station2.tcpPort(), section));
        Program program(root.path(), runtime.path());
        ASSERT_TRUE(FieldTest::runLoopUntil([&] { return relay.count() >= 10; }, 15000))
            << program.process.readAll().toStdString();
        // The start-up read and the saver's first batch are on their way now.
        runFor(1500);
        ASSERT_EQ(program.process.state(), QProcess::Running);
        QElapsedTimer ending;
        ending.start();
        ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);
        const bool ended =
            FieldTest::runLoopUntil([&] { return program.process.state() == QProcess::NotRunning; }, 30000);
        const qint64 took = ending.elapsed();
        std::printf("%s: ended %lld ms after SIGTERM\n", st.name, static_cast<long long>(took));
        ASSERT_TRUE(ended) << program.process.readAll().toStdString();
        EXPECT_LE(took, kShutdownBoundMs);
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process.exitCode(), 0);
    }
}

// The window closed by the operator while the server accepts and never answers: the queued records get
// the flush deadline, then they are in the rejects file, and the window is gone within the deadline.
TEST(DatabaseWait, ClosingTheWindowWithASilentServerKeepsTheFlushDeadline)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    BlackholePort hole;
    const QString saved = QDir::currentPath();
    TMsgBox::setAnswerer([](const TMsgBox::Request &) { return QMessageBox::Ok; });
    for (int port : {int(silent.serverPort()), hole.port()}) {
        SCOPED_TRACE(port == hole.port() ? "dead host" : "silent server");
        // A root of its own per case: the demo is copied into an empty folder.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(prepareRoot(root.path(), FieldTest::freeTcpPort(), FieldTest::freeTcpPort(),
                                serverSection("PostgreSQL", port, "convstat")));
        QDir::setCurrent(root.path());
        ResetConfigRootForTests();
        QFile::remove(TStatRejects::FilePath());
        auto ws = std::make_unique<Workstation>();
        ASSERT_TRUE(FieldTest::runLoopUntil([&] { return ws->mainWindow->Started(); }, 10000));
        TStatQueues::Hours().clear();
        TStatQueues::Minutes().clear();
        TConvHourStat hour{};
        hour.ConvId = 1;
        hour.Stat.Year = 2024;
        hour.Stat.Month = 3;
        hour.Stat.Day = 15;
        hour.Stat.Hour = 7;
        hour.Stat.Summ = 12.5;
        TStatQueues::Hours().push_back(hour);
        ASSERT_TRUE(FieldTest::runLoopUntil([&] { return ws->saver->BatchInFlight(); }, 5000));
        QElapsedTimer closing;
        closing.start();
        ws->mainWindow->MenuItemCloseClick();
        ws.reset();
        const qint64 took = closing.elapsed();
        std::printf("closed in %lld ms\n", static_cast<long long>(took));
        EXPECT_GE(took, TDataModuleSaver::FinalFlushMs - 500) << "the records had their deadline";
        EXPECT_LE(took, TDataModuleSaver::FinalFlushMs + 1500);
        EXPECT_TRUE(TStatQueues::Hours().empty());
        EXPECT_TRUE(TestUtil::readFile(TStatRejects::FilePath()).contains("CONV_ID=1"));
        QDir::setCurrent(saved);
        ResetConfigRootForTests();
    }
    TMsgBox::setAnswerer({});
}
