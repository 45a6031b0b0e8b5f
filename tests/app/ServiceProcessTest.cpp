// "quarvel -Service" as systemd runs it: no display, no platform plug-in, no window system at all. It
// polls the simulator and stores the journals' hours; a second service on the same root refuses and
// says why; SIGTERM ends it in an orderly way; the log file keeps the start-up lines of every run.

#include "FieldTestUtil.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {
QByteArray fieldXml(int tcpPort)
{
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
               "<Field app=\"RodaRureze\" ver=\"2.5\">\n<Ports><Items>\n"
               "<Item id=\"1\" class=\"mbtcp\" SleepTime=\"0\" IpAddr=\"127.0.0.1\" IpPort=\"@PORT@\""
               " TimeoutConnect=\"1000\" TimeoutReceive=\"600\" NoDelay=\"1\"/>\n"
               "</Items></Ports>\n<Terms><Items>\n"
               "<Item id=\"1\" class=\"dravel-25\" PortId=\"1\" Address=\"1\" ErrorCount=\"3\" Enabled=\"1\""
               " JournalSize=\"6\" ReducedSize=\"2\" SyncTime=\"0\" StatMode=\"1\"/>\n"
               "<Item id=\"2\" class=\"dravel-usd\" PortId=\"1\" Address=\"2\" ErrorCount=\"3\" Enabled=\"1\""
               " Journal=\"5\" SyncTime=\"0\" ConfigReg=\"0\"/>\n"
               "</Items></Terms>\n<Convs><Items>\n"
               "<Item id=\"1\" class=\"conveyer\" ConvId=\"11\" TermId=\"1\" Title=\"K11\" SaveHour=\"1\""
               " MinuteSpan=\"0\"/>\n"
               "<Item id=\"2\" class=\"conveyer\" ConvId=\"12\" TermId=\"2\" Title=\"K12\" SaveHour=\"1\""
               " MinuteSpan=\"0\"/>\n"
               "</Items></Convs>\n</Field>\n")
        .replace("@PORT@", QByteArray::number(tcpPort));
}

// The service's process, with an environment that has no display and names no Qt platform.
class Service
{
public:
    explicit Service(const QString &root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root);
        process.start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")),
                      {QStringLiteral("-Service")});
    }
    ~Service()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QByteArray errors()
    {
        m_errors += process.readAllStandardError();
        return m_errors;
    }

    QProcess process;

private:
    QByteArray m_errors;
};

int hourRows(const QString &dbPath, int convId)
{
    int rows = -1;
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT WHERE CONV_ID = %1").arg(convId)) &&
                q.next())
                rows = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}
} // namespace

namespace {
// One request on a fresh connection, the whole answer as it came.
QByteArray httpGet(int port, const char *path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(QByteArray("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(500);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}
} // namespace

TEST(ServiceProcess, RunsWithoutDisplayRefusesASecondCopyAndEndsOnSigterm)
{
    FieldTest::Peer sim(FieldTest::termsimPath(),
                        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                         QStringLiteral("1:dravel-25,2:dravel-usd"), QStringLiteral("--update-ms"),
                         QStringLiteral("200")});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
    QTemporaryDir root;
    ASSERT_TRUE(
        TestUtil::writeFile(root.filePath(QStringLiteral("Project/field.xml")), fieldXml(sim.tcpPort())));
    // The office page on, for the health figures.
    const int webPort = FieldTest::freeTcpPort();
    ASSERT_TRUE(TestUtil::writeFile(
        root.filePath(QStringLiteral("ConvSettings.ini")),
        "[Web]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=" + QByteArray::number(webPort) + "\r\n"));
    const QString dbPath = root.filePath(QStringLiteral("ConvStat.db"));
    const QString logPath = root.filePath(QStringLiteral("log/quarvel.log"));

    auto first = std::make_unique<Service>(root.path());
    ASSERT_TRUE(first->process.waitForStarted(10000));
    const bool stored = TestUtil::waitFor(
        [&] {
            return first->process.state() == QProcess::Running && hourRows(dbPath, 11) >= 4 &&
                   hourRows(dbPath, 12) >= 4;
        },
        60000);
    ASSERT_TRUE(stored) << first->errors().constData();
    // Monitoring asks the service's web port, without a login: the line's rate is there, and the
    // terminals the simulator serves are online.
    const QByteArray metrics = httpGet(webPort, "/metrics");
    EXPECT_TRUE(metrics.startsWith("HTTP/1.1 200")) << metrics.constData();
    EXPECT_TRUE(metrics.contains("quarvel_port_requests_per_second{port=")) << metrics.constData();
    EXPECT_TRUE(metrics.contains("\nquarvel_terminals_online 2")) << metrics.constData();
    EXPECT_TRUE(httpGet(webPort, "/api/me").startsWith("HTTP/1.1 401")) << "pages still need a login";
    // Under the journal's stream every line carries its priority.
    const QByteArray errors = first->errors();
    EXPECT_TRUE(errors.startsWith("<5>")) << errors.constData();
    EXPECT_TRUE(errors.contains("<6>")) << errors.constData();

    // A second service on the same root: refused at once, in Russian, on stderr and in the log file.
    Service second(root.path());
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 3);
    EXPECT_TRUE(QString::fromUtf8(second.errors()).contains(QStringLiteral("уже используется другой копией")))
        << second.errors().constData();
    EXPECT_TRUE(second.errors().startsWith("<3>")) << second.errors().constData();
    EXPECT_EQ(first->process.state(), QProcess::Running);

    // A workstation on the same root refuses too: the reason on stderr (and in a box for the operator,
    // which stays open here until the process is ended), and no line of its own is polled.
    QTemporaryDir runtime;
    QProcess workstation;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    workstation.setProcessEnvironment(env);
    workstation.setWorkingDirectory(root.path());
    workstation.start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")), {});
    QByteArray workstationErrors;
    EXPECT_TRUE(TestUtil::waitFor(
        [&] {
            workstationErrors += workstation.readAllStandardError();
            return QString::fromUtf8(workstationErrors)
                       .contains(QStringLiteral("уже используется другой копией")) ||
                   workstation.state() == QProcess::NotRunning;
        },
        20000))
        << workstationErrors.constData();
    EXPECT_TRUE(
        QString::fromUtf8(workstationErrors).contains(QStringLiteral("уже используется другой копией")))
        << workstationErrors.constData();
    workstation.kill();
    workstation.waitForFinished(5000);

    // SIGTERM: an orderly end with exit code 0 and the queue written out.
    ::kill(static_cast<pid_t>(first->process.processId()), SIGTERM);
    QElapsedTimer took;
    took.start();
    ASSERT_TRUE(first->process.waitForFinished(30000));
    const qint64 stopMs = took.elapsed();
    EXPECT_EQ(first->process.exitStatus(), QProcess::NormalExit) << first->errors().constData();
    EXPECT_EQ(first->process.exitCode(), 0);
    std::printf("[ figures  ] service process ended %lld ms after SIGTERM\n", static_cast<long long>(stopMs));
    // Nothing of a window system was reached: Qt says so on stderr when it is.
    EXPECT_FALSE(first->errors().contains("platform plugin")) << first->errors().constData();
    EXPECT_FALSE(first->errors().contains("QWidget")) << first->errors().constData();

    // A restart after a crash takes the root over (the lock of a dead process is stale).
    Service crashed(root.path());
    ASSERT_TRUE(TestUtil::waitFor([&] { return crashed.errors().contains("Служба запущена"); }, 20000))
        << crashed.errors().constData();
    crashed.process.kill();
    ASSERT_TRUE(crashed.process.waitForFinished(10000));
    first = std::make_unique<Service>(root.path());
    ASSERT_TRUE(TestUtil::waitFor([&] { return first->errors().contains("Служба запущена"); }, 20000))
        << first->errors().constData();
    ::kill(static_cast<pid_t>(first->process.processId()), SIGTERM);
    ASSERT_TRUE(first->process.waitForFinished(30000));
    EXPECT_EQ(first->process.exitStatus(), QProcess::NormalExit) << first->errors().constData();
    EXPECT_EQ(first->process.exitCode(), 0) << first->errors().constData();

    const QString log = QString::fromUtf8(TestUtil::readFile(logPath));
    EXPECT_EQ(log.count(QStringLiteral("Запуск службы")), 3) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("уже используется другой копией")), 2);
    // Only the services polled: every connection line is one of their three runs.
    EXPECT_LE(
        log.count(QRegularExpression(QStringLiteral(" подключен\r?$"), QRegularExpression::MultilineOption)),
        3);
    EXPECT_EQ(log.count(QStringLiteral("Служба остановлена")), 2);
    EXPECT_EQ(log.count(QStringLiteral("в очереди осталось записей - 0")), 2)
        << "the flush left records behind";
}
