/*
 * Tests the database module TDMDB together with the connection dialog, covering how parameters
 * resolve and how connecting retries, pauses, is cancelled and runs on a worker thread. They also
 * cover how Execute runs an action and, on failure, reconnects once, along with the idle countdown
 * and what reaches the log. The fixture captures log lines and records every window title the
 * dialog gets. It also keeps every box request and answers it with m_answer. The module is created
 * last and destroyed first. Execute takes an interactive flag, a failure handler and an action
 * that receives the module. Parameters come from two helpers: an unreachable PostgreSQL server, or
 * the embedded default file.
 */
#include "DbTestSupport.h"

#include "TDMDB.h"
#include "TDbError.h"
#include "TFormDbConnect.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"
#include "TestUtil.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlQuery>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace DbTest;

namespace {
// A loopback port on which nothing listens: a connection attempt is refused at once.
int closedPort()
{
    // Port 0 lets the system pick a free port; the server is destroyed on return, so nothing
    // listens there afterwards.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class DbModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_log = std::make_unique<LogCapture>();
        m_log->clear();
        m_dialog = std::make_unique<TFormDbConnect>();
        // windowTitleChanged fires only on a real change, so each distinct caption is recorded in
        // order.
        QObject::connect(m_dialog.get(), &QWidget::windowTitleChanged,
                         [this](const QString &title) { m_captions.append(title); });
        // Each request is kept and answered with m_answer, Ok unless a test changes it.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            m_boxes.append(r);
            return m_answer;
        });
        m_db = std::make_unique<TDMDB>();
    }

    void TearDown() override
    {
        m_db.reset();
        TMsgBox::setAnswerer({});
        m_dialog.reset();
        m_log.reset();
    }

    // PostgreSQL on a port where nothing listens.
    static std::unique_ptr<TDbParams> unreachable(int tryCount, int tryPause, bool threaded = false)
    {
        // tryPause is in milliseconds; threaded sets ThreadedConnect so that the attempts and
        // pauses run off the GUI thread.
        auto result = std::make_unique<TDbParams>();
        TDbParams &p = *result;
        p.Provider = QStringLiteral("PostgreSQL");
        p.Host = QStringLiteral("127.0.0.1");
        p.HostPort = closedPort();
        p.Db = QStringLiteral("nothing");
        p.User = QStringLiteral("nobody");
        p.Password = QStringLiteral("pw-unreachable");
        p.TryCount = tryCount;
        p.TryPause = tryPause;
        p.ThreadedConnect = threaded;
        return result;
    }

    static std::unique_ptr<TDbParams> embedded(bool threaded = false)
    {
        auto p = std::make_unique<TDbParams>();
        p->ThreadedConnect = threaded;
        return p;
    }

    // Declared first, so the scratch configuration root outlives every member that uses it.
    ConfigRoot m_root;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<TFormDbConnect> m_dialog;
    std::unique_ptr<TDMDB> m_db;
    QList<TMsgBox::Request> m_boxes;
    QStringList m_captions;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};

// Each row sets Provider, Host, Db and ConnectString, with User u, Password p and port 7 fixed,
// and gives the driver, host, database, user, password and port expected. Pairs in the connect
// string override the fields, and "Provider Name" switches the driver. An ODBC string becomes the
// whole database, while its UID and PWD fill user and password. An unknown provider gives an empty
// driver.
TEST_F(DbModule, ParametersResolveWithConnectStringWinning)
{
    struct Case
    {
        const char *provider, *host, *db, *connectString;
        const char *driver, *expHost, *expDb, *expUser, *expPassword;
        int port;
    } cases[] = {
        // Embedded default: ConvStat.db in the configuration root, or the file Db names there.
        {"", "", "", "", "QSQLITE", "", "@/ConvStat.db", "u", "p", 7},
        {"", "", "stat/x.db", "", "QSQLITE", "", "@/stat/x.db", "u", "p", 7},
        {"SQLite", "", "/abs/y.db", "", "QSQLITE", "", "/abs/y.db", "u", "p", 7},
        {"InterBase", "a", "x", "", "QIBASE", "a", "x", "u", "p", 7},
        {"InterBase", "a", "x", "Server=b;Database=/d/c.fdb;Port=3051;User ID=v;Password=q", "QIBASE", "b",
         "/d/c.fdb", "v", "q", 3051},
        {"InterBase", "a", "x", "Provider Name=PostgreSQL;Login Prompt=False;Data Source=s", "QPSQL", "s",
         "x", "u", "p", 7},
        {"ODBC", "", "", "DRIVER={FreeTDS};SERVER=h;UID=sa;PWD=z", "QODBC", "h",
         "DRIVER={FreeTDS};SERVER=h;UID=sa;PWD=z", "sa", "z", 7},
        {"Oracle", "a", "x", "", "", "a", "x", "u", "p", 7},
    };
    for (const Case &c : cases) {
        TDbParams p;
        p.Provider = c.provider;
        p.Host = c.host;
        p.Db = c.db;
        p.User = QStringLiteral("u");
        p.Password = QStringLiteral("p");
        p.HostPort = 7;
        p.ConnectString = c.connectString;
        m_db->ApplyParams(p);
        const TDMDB::ConnParams &r = m_db->ResolvedParams();
        QString expDb = QString::fromUtf8(c.expDb);
        // A leading "@/" in an expected database stands for the configuration root; mid(2) drops
        // both characters, so "@/stat/x.db" becomes ConfigPath("stat/x.db").
        if (expDb.startsWith(QLatin1Char('@')))
            expDb = ConfigPath(expDb.mid(2));
        EXPECT_EQ(r.driver, QString::fromLatin1(c.driver)) << c.connectString;
        EXPECT_EQ(r.host, QString::fromUtf8(c.expHost)) << c.connectString;
        EXPECT_EQ(r.database, expDb) << c.connectString;
        EXPECT_EQ(r.user, QString::fromUtf8(c.expUser)) << c.connectString;
        EXPECT_EQ(r.password, QString::fromUtf8(c.expPassword)) << c.connectString;
        EXPECT_EQ(r.port, c.port) << c.connectString;
    }
    EXPECT_FALSE(m_db->IsConnected()) << "applying parameters never connects";

    // Further pairs become driver options; a server that never answers is given up after a while.
    TDbParams p;
    p.Provider = QStringLiteral("PostgreSQL");
    m_db->ApplyParams(p);
    // Without a connect string, PostgreSQL gets a 15-second connect timeout. Pairs that are not
    // parameters pass through as driver options, and a Connect_Timeout of any case replaces the
    // default rather than being added to it.
    EXPECT_EQ(m_db->ResolvedParams().options, QStringLiteral("connect_timeout=15"));
    p.ConnectString = QStringLiteral("sslmode=disable;Connect_Timeout=3");
    m_db->ApplyParams(p);
    EXPECT_EQ(m_db->ResolvedParams().options, QStringLiteral("sslmode=disable;Connect_Timeout=3"));
}

TEST_F(DbModule, EmbeddedDefaultCreatesItsFileAndTables)
{
    m_db->ApplyParams(*embedded());
    QStringList tables;
    int failures = 0;
    // Listing the tables in the action shows that the default file was created with HOURSTAT and
    // MINUTESTAT on first connection.
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; }, [&](TDMDB &db) { tables = db.Connection().tables(); });
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(tables.contains(QStringLiteral("HOURSTAT"), Qt::CaseInsensitive))
        << tables.join(',').toStdString();
    EXPECT_TRUE(tables.contains(QStringLiteral("MINUTESTAT"), Qt::CaseInsensitive));
    EXPECT_TRUE(QFileInfo::exists(m_root.file(QStringLiteral("ConvStat.db"))));
    // Exactly two log lines: the connection text naming the file, then the success line.
    EXPECT_EQ(m_log->lines(),
              QStringList({QStringLiteral("Подключение к базе данных ") + ConfigPath("ConvStat.db"),
                           QStringLiteral("База данных подключена")}));
    EXPECT_TRUE(m_db->IsConnected());
    // A new connection starts the idle countdown at its full length.
    EXPECT_EQ(m_db->IdleCount(), TDMDB::IdleTimeoutTicks);
}

TEST_F(DbModule, AttemptsPausesAndTheGivingUp)
{
    struct Case
    {
        int tryCount;
        int tryPause;
        int attempts;
        QStringList captions; // of the progress dialog, in order
    } cases[] = {
        {0, 400, 1, {"Подключение..."}},
        {-2, 400, 1, {"Подключение..."}},
        {3, 150, 3, {"Подключение...", "Попытка 2", "Попытка 3"}},
    };
    for (const Case &c : cases) {
        // Resetting the title before each run makes "Подключение..." a change again, so it is
        // recorded every time.
        m_dialog->setWindowTitle(QStringLiteral("Ожидание..."));
        m_captions.clear();
        m_boxes.clear();
        m_db->ApplyParams(*unreachable(c.tryCount, c.tryPause));
        int failures = 0, actions = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        m_db->Execute(
            true, [&](TDMDB &) { ++failures; }, [&](TDMDB &) { ++actions; });
        const qint64 ms = elapsed.elapsed();
        EXPECT_EQ(m_db->AttemptCount(), c.attempts) << c.tryCount;
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(actions, 0);
        EXPECT_FALSE(m_db->IsConnecting());
        EXPECT_FALSE(m_db->IsInteractive());
        // Pauses come before the second and every later attempt only.
        EXPECT_GE(ms, (c.attempts - 1) * c.tryPause);
        // A single attempt must finish in less than one pause.
        if (c.attempts == 1) {
            EXPECT_LT(ms, c.tryPause) << "no pause before a single attempt";
        }
        EXPECT_EQ(m_captions, c.captions);
        // An interactive failure gives exactly one critical box, whose text is also ConnectError
        // and appears in the log, and the dialog ends hidden.
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Ошибка подключения"));
        EXPECT_EQ(m_boxes[0].icon, QMessageBox::Critical);
        EXPECT_FALSE(m_boxes[0].text.isEmpty());
        EXPECT_EQ(m_db->ConnectError(), m_boxes[0].text);
        EXPECT_TRUE(m_log->contains(m_boxes[0].text));
        EXPECT_FALSE(m_dialog->isVisible());
    }
}

TEST_F(DbModule, CancelStopsFurtherAttempts)
{
    m_db->ApplyParams(*unreachable(5, 100));
    // Pressed while the first attempt runs (the dialog processes messages around it).
    QTimer::singleShot(0, m_dialog->ButtonCancel, &QPushButton::click);
    int failures = 0;
    m_db->Execute(
        true, [&](TDMDB &) { ++failures; }, [](TDMDB &) {});
    EXPECT_EQ(m_db->AttemptCount(), 1);
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Ошибка подключения"));
    EXPECT_TRUE(m_captions.contains(QStringLiteral("Отмена операции...")));
}

TEST_F(DbModule, BackgroundFailuresAreQuiet)
{
    // Not interactive, with no pause: both attempts run, and nothing is shown, neither a box nor
    // the dialog or a caption.
    m_db->ApplyParams(*unreachable(2, 0));
    int failures = 0;
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; }, [](TDMDB &) {});
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(m_db->AttemptCount(), 2);
    EXPECT_TRUE(m_boxes.isEmpty());
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_TRUE(m_captions.isEmpty());
}

TEST_F(DbModule, FailingActionReconnectsAndRunsAgainOnce)
{
    m_db->ApplyParams(*embedded());
    m_db->Execute(false, {}, [](TDMDB &) {});
    ASSERT_TRUE(m_db->IsConnected());
    // The generation counts connections opened, so generation + 1 means exactly one reconnection.
    const quint64 generation = m_db->ConnectionGeneration();
    m_log->clear();

    // Fails once: the connection is closed, reopened, and the action runs again.
    int runs = 0, failures = 0;
    // The first TDbError is logged, the connection is reopened and the action runs again; that run
    // succeeds, so the failure handler is not called.
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; },
        [&](TDMDB &) {
            if (++runs == 1)
                throw TDbError(QStringLiteral("first run fails"));
        });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(m_db->ConnectionGeneration(), generation + 1);
    EXPECT_TRUE(m_log->contains(QStringLiteral("first run fails")));
    EXPECT_TRUE(m_db->IsConnected());

    // Fails every time: once more after the reconnection, then the failure handler, not a loop.
    runs = 0;
    // A std::runtime_error counts as a database failure too: two runs, then the failure handler
    // once, the connection left closed, and no box because the call is not interactive.
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; },
        [&](TDMDB &) {
            ++runs;
            throw std::runtime_error("always");
        });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(m_db->IsConnected());
    EXPECT_TRUE(m_boxes.isEmpty());

    // Fails, and the reconnection fails as well: the failure handler runs.
    m_db->Execute(false, {}, [](TDMDB &) {});
    ASSERT_TRUE(m_db->IsConnected());
    runs = failures = 0;
    // The action points Db into a folder that does not exist, so the reconnection after the throw
    // fails; the action is not run again and the failure handler runs once.
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; },
        [&](TDMDB &db) {
            ++runs;
            auto gone = embedded();
            gone->Db = m_root.file(QStringLiteral("missing/folder/x.db"));
            db.ApplyParams(*gone); // used from the next connection on
            throw TDbError(QStringLiteral("lost"));
        });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(failures, 1);
}

TEST_F(DbModule, InteractiveFailureAsksRetryOrCancel)
{
    m_db->ApplyParams(*embedded());
    m_db->Execute(true, {}, [](TDMDB &) {});
    ASSERT_TRUE(m_db->IsConnected());
    // An interactive failure asks Retry or Cancel. Retry reconnects and runs the action again,
    // giving 2 runs and an open connection; Cancel leaves it closed after 1 run. Neither calls the
    // failure handler.
    for (const auto answer : {QMessageBox::Retry, QMessageBox::Cancel}) {
        m_boxes.clear();
        m_answer = answer;
        int runs = 0, failures = 0;
        m_db->Execute(
            true, [&](TDMDB &) { ++failures; },
            [&](TDMDB &) {
                if (++runs == 1)
                    throw TDbError(QStringLiteral("locked"));
            });
        ASSERT_GE(m_boxes.size(), 1);
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("Ошибка обращения к базе данных"));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Ошибка выполнения"));
        EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(runs, answer == QMessageBox::Retry ? 2 : 1);
        EXPECT_EQ(m_db->IsConnected(), answer == QMessageBox::Retry);
    }
    // A non-std exception is not a database failure: it passes to the caller untouched.
    m_db->Execute(false, {}, [](TDMDB &) {});
    // A non-std exception propagates to the caller and the connection stays open.
    EXPECT_THROW(m_db->Execute(false, {}, [](TDMDB &) { throw 42; }), int);
    EXPECT_TRUE(m_db->IsConnected());
}

TEST_F(DbModule, RequestsWhileConnectingAreRefused)
{
    // Threaded, so that the sequence is still running when the next commands arrive.
    m_db->ApplyParams(*unreachable(2, 300, true));
    int firstFailures = 0, secondActions = 0, secondFailures = 0;
    // This non-interactive request starts the threaded sequence, and Execute returns while still
    // connecting.
    m_db->Execute(
        false, [&](TDMDB &) { ++firstFailures; }, [](TDMDB &) {});
    ASSERT_TRUE(m_db->IsConnecting());
    // While connecting, the interactive request gets one warning box and the background request is
    // dropped without a word; neither of their handlers runs.
    m_db->Execute(
        true, [&](TDMDB &) { ++secondFailures; }, [&](TDMDB &) { ++secondActions; });
    m_db->Execute(
        false, [&](TDMDB &) { ++secondFailures; }, [&](TDMDB &) { ++secondActions; });
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("Идет процесс подключения!"));
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Ожидайте"));
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    ASSERT_TRUE(TestUtil::waitFor([&] { return firstFailures == 1; }, 10000));
    // Lets events run for another 100 ms, so that any queued handler of the refused requests would
    // have fired before the checks.
    TestUtil::waitFor([] { return false; }, 100);
    EXPECT_EQ(secondActions, 0);
    EXPECT_EQ(secondFailures, 0);
    EXPECT_EQ(m_db->AttemptCount(), 2);
}

TEST_F(DbModule, ThreadedAttemptLeavesTheWindowResponsive)
{
    // Failing: the pause and the attempts run on the worker while the GUI thread keeps ticking.
    m_db->ApplyParams(*unreachable(3, 200, true));
    // A 20 ms timer counts GUI-thread ticks: the two 200 ms pauses alone leave room for about 20,
    // so at least 10 shows the event loop kept running.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    int failures = 0;
    m_db->Execute(
        false, [&](TDMDB &) { ++failures; }, [](TDMDB &) {});
    ASSERT_TRUE(TestUtil::waitFor([&] { return failures == 1; }, 10000));
    EXPECT_EQ(m_db->AttemptCount(), 3);
    EXPECT_GE(ticks, 10) << "the GUI thread was blocked during the pauses";

    // Succeeding: the connection is opened and used on the GUI thread.
    m_db->ApplyParams(*embedded(true));
    QThread *actionThread = nullptr;
    int hours = -1;
    // With a threaded connection that succeeds, Execute returns while still connecting, and the
    // action later runs on the GUI thread against the new file, whose HOURSTAT is empty.
    m_db->Execute(false, {}, [&](TDMDB &db) {
        actionThread = QThread::currentThread();
        QSqlQuery q(db.Connection());
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT")) && q.next())
            hours = q.value(0).toInt();
    });
    EXPECT_TRUE(m_db->IsConnecting());
    ASSERT_TRUE(TestUtil::waitFor([&] { return actionThread != nullptr; }, 10000));
    EXPECT_EQ(actionThread, QThread::currentThread());
    EXPECT_EQ(hours, 0);
    EXPECT_TRUE(m_db->IsConnected());
}

TEST_F(DbModule, DestroyingDuringAThreadedPauseDoesNotWaitItOut)
{
    // After the first attempt a 60-second pause follows; destroying the module must cut it short
    // well within 5 s.
    m_db->ApplyParams(*unreachable(2, 60000, true));
    m_db->Execute(false, {}, [](TDMDB &) {});
    ASSERT_TRUE(TestUtil::waitFor([&] { return m_db->AttemptCount() == 1; }, 10000));
    QElapsedTimer elapsed;
    elapsed.start();
    m_db.reset();
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST_F(DbModule, IdleTimerClosesAfter399Periods)
{
    m_db->ApplyParams(*embedded());
    m_db->Execute(false, {}, [](TDMDB &) {});
    ASSERT_TRUE(m_db->IsConnected());
    // 398 ticks after a use leave the connection open; the next one closes it and logs once.
    for (int i = 0; i < 398; ++i)
        m_db->TimerIdleTimer();
    EXPECT_TRUE(m_db->IsConnected());
    EXPECT_FALSE(m_log->contains(QStringLiteral("База данных отключена")));
    m_db->TimerIdleTimer();
    EXPECT_FALSE(m_db->IsConnected());
    EXPECT_EQ(m_log->lines().last(), QStringLiteral("База данных отключена"));
    // Quiet from then on; a use restarts the countdown.
    for (int i = 0; i < 500; ++i)
        m_db->TimerIdleTimer();
    EXPECT_EQ(m_log->lines().count(QStringLiteral("База данных отключена")), 1);

    // The line is written also when the connection closed in between by other means.
    m_db->Execute(false, {}, [](TDMDB &) {});
    m_db->Disconnect();
    m_log->clear();
    for (int i = 0; i < 399; ++i)
        m_db->TimerIdleTimer();
    EXPECT_EQ(m_log->lines(), QStringList{QStringLiteral("База данных отключена")});
}

TEST_F(DbModule, LogLinesNeverCarryPasswords)
{
    struct Case
    {
        const char *provider, *host, *db, *connectString;
    } cases[] = {
        {"ODBC", "", "DRIVER={No Such Driver};SERVER=h;UID=sa;PWD=s3cr3t-odbc", ""},
        {"ODBC", "", "", "DRIVER={No Such Driver};SERVER=h;UID=sa;PWD=s3cr3t-odbc"},
        {"PostgreSQL", "127.0.0.1", "x", "Port=1;Password=s3cr3t-pg"},
        {"Oracle", "h", "x", "Password=s3cr3t-other"},
    };
    // A password is placed in Password and in Db or the connect string; each connection fails
    // after one attempt because of an unknown ODBC driver, port 1 or an unknown provider, and no
    // log line may contain any of them.
    for (const Case &c : cases) {
        m_log->clear();
        TDbParams p;
        p.Provider = c.provider;
        p.Host = c.host;
        p.Db = c.db;
        p.Password = QStringLiteral("s3cr3t-plain");
        p.ConnectString = c.connectString;
        p.TryCount = 1;
        int failures = 0;
        m_db->ApplyParams(p);
        m_db->Execute(
            false, [&](TDMDB &) { ++failures; }, [](TDMDB &) {});
        EXPECT_EQ(failures, 1) << c.connectString;
        const QString all = m_log->lines().join('\n');
        EXPECT_TRUE(all.startsWith(QStringLiteral("Подключение к базе данных "))) << all.toStdString();
        EXPECT_FALSE(all.contains(QStringLiteral("s3cr3t"))) << all.toStdString();
    }
    // An unknown provider is logged by name, in quotes.
    EXPECT_TRUE(m_log->contains(QStringLiteral("Неизвестный провайдер базы данных \"Oracle\"")));
}

// The text joins host and database with a dot, with no dot when there is no host; for SQL Server
// the database resolves to a generated ODBC string, but the text still uses host and Db.
TEST_F(DbModule, ConnectionTextLeavesOutTheDotWithoutServer)
{
    TDbParams p;
    p.Provider = QStringLiteral("InterBase");
    p.Host = QStringLiteral("srv");
    p.Db = QStringLiteral("/data/conv.fdb");
    m_db->ApplyParams(p);
    EXPECT_EQ(m_db->ConnectionText(), QStringLiteral("Подключение к базе данных srv./data/conv.fdb"));
    p.Host.clear();
    m_db->ApplyParams(p);
    EXPECT_EQ(m_db->ConnectionText(), QStringLiteral("Подключение к базе данных /data/conv.fdb"));
    // SQL Server goes through an ODBC string of its own making; the line still names server and database.
    p.Provider = QStringLiteral("SQL Server");
    p.Host = QStringLiteral("mssql");
    p.Db = QStringLiteral("convstat");
    m_db->ApplyParams(p);
    EXPECT_TRUE(m_db->ResolvedParams().database.startsWith(QStringLiteral("DRIVER=")));
    EXPECT_EQ(m_db->ConnectionText(), QStringLiteral("Подключение к базе данных mssql.convstat"));
}
} // namespace

namespace {
// A host without a provider still uses the embedded file and logs a warning naming the host, while
// the plain default logs nothing.
TEST_F(DbModule, AServerNamedWithoutAProviderIsReportedAsTheEmbeddedFile)
{
    TDbParams p;
    p.Host = QStringLiteral("dbhost");
    p.Db = QStringLiteral("convstat");
    m_db->ApplyParams(p);
    EXPECT_EQ(m_db->ResolvedParams().driver, QStringLiteral("QSQLITE"));
    ASSERT_TRUE(m_log->contains(QStringLiteral("Тип сервера базы данных не задан")));
    EXPECT_TRUE(m_log->contains(QStringLiteral("dbhost")));
    m_log->clear();
    m_db->ApplyParams(TDbParams());
    EXPECT_TRUE(m_log->lines().isEmpty()) << "the embedded default says nothing";
}
} // namespace
