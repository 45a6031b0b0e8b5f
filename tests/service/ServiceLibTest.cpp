#include "FieldTestUtil.h"
#include "TConvField.h"
#include "TDbParams.h"
#include "TLogFile.h"
#include "TLogMask.h"
#include "TRootLock.h"
#include "TSdNotify.h"
#include "TServiceLog.h"
#include "TServiceMetrics.h"
#include "TSrConfigPaths.h"
#include "TVesPort.h"
#include "TVesPortCollection.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The configuration root of a test: the working folder while the object lives.
class Root
{
public:
    Root() : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
        ResetConfigRootForTests();
    }
    ~Root()
    {
        QDir::setCurrent(m_previous);
        ResetConfigRootForTests();
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Port 1 reaches the simulator's two terminals; port 2 a TCP port nobody listens on, with a third.
QByteArray fieldXml(int livePort, int deadPort)
{
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
               "<Field app=\"RodaRureze\" ver=\"2.5\">\n<Ports><Items>\n"
               "<Item id=\"1\" class=\"mbtcp\" SleepTime=\"0\" IpAddr=\"127.0.0.1\" IpPort=\"@LIVE@\""
               " TimeoutConnect=\"1000\" TimeoutReceive=\"600\" NoDelay=\"1\"/>\n"
               "<Item id=\"2\" class=\"mbtcp\" SleepTime=\"0\" IpAddr=\"127.0.0.1\" IpPort=\"@DEAD@\""
               " TimeoutConnect=\"300\" TimeoutReceive=\"300\" NoDelay=\"1\"/>\n"
               "</Items></Ports>\n<Terms><Items>\n"
               "<Item id=\"1\" class=\"dravel-25\" PortId=\"1\" Address=\"1\" ErrorCount=\"3\" "
               "Enabled=\"1\"/>\n"
               "<Item id=\"2\" class=\"dravel-usd\" PortId=\"1\" Address=\"2\" ErrorCount=\"3\" "
               "Enabled=\"1\"/>\n"
               "<Item id=\"3\" class=\"dravel-usd\" PortId=\"2\" Address=\"1\" ErrorCount=\"3\" "
               "Enabled=\"1\"/>\n"
               "</Items></Terms>\n<Convs><Items/></Convs>\n</Field>\n")
        .replace("@LIVE@", QByteArray::number(livePort))
        .replace("@DEAD@", QByteArray::number(deadPort));
}

// name{label} -> value, from the samples of a metrics text.
QMap<QString, double> samples(const QByteArray &text)
{
    QMap<QString, double> out;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype space = line.lastIndexOf(' ');
        out.insert(QString::fromUtf8(line.left(space)), line.mid(space + 1).toDouble());
    }
    return out;
}

QStringList readLines(const QString &path)
{
    const QString text = QString::fromUtf8(TestUtil::readFile(path));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

TEST(ServiceMetrics, ReportsEachPortsTrafficTerminalsAndSaverInPrometheusText)
{
    FieldTest::Peer sim(FieldTest::termsimPath(),
                        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                         QStringLiteral("1:dravel-25,2:dravel-usd"), QStringLiteral("--update-ms"),
                         QStringLiteral("200")});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
    Root root;
    ASSERT_TRUE(TestUtil::writeFile(root.file(QStringLiteral("Project/field.xml")),
                                    fieldXml(sim.tcpPort(), FieldTest::freeTcpPort())));
    TConvField field;
    ASSERT_TRUE(field.LoadField().isEmpty());
    field.Rebuild();
    ASSERT_EQ(field.PortCount(), 2);

    const QDateTime written = QDateTime::fromSecsSinceEpoch(1700000000);
    TServiceMetrics metrics(&field, [&] {
        TServiceMetrics::SaverFigures f;
        f.hourQueue = 7;
        f.minuteQueue = 3;
        f.lastWrite = written;
        f.setAside = 2;
        f.dbConnected = true;
        return f;
    });
    field.StartAcquisition();
    QByteArray text;
    const bool live = FieldTest::runLoopUntil(
        [&] {
            text = metrics.source()();
            const auto s = samples(text);
            return s.value(QStringLiteral("quarvel_port_requests_per_second{port=\"1\"}")) > 0 &&
                   s.value(QStringLiteral("quarvel_terminals_online")) == 2;
        },
        20000);
    field.StopAcquisition();
    EXPECT_TRUE(live) << text.constData();

    // Every sample line is a metric of ours, at most one numeric label, and a plain number; every
    // family is introduced by its HELP and TYPE before its samples.
    const QRegularExpression sample(
        QStringLiteral(R"(^(quarvel_[a-z_]+)(\{(port|queue)="[0-9a-z]+"\})? -?[0-9]+(\.[0-9]+)?$)"));
    QStringList typed;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("# TYPE "))) {
            typed << line.section(QLatin1Char(' '), 2, 2);
            EXPECT_TRUE(line.endsWith(QLatin1String(" gauge")) || line.endsWith(QLatin1String(" counter")))
                << line.toStdString();
            continue;
        }
        if (line.startsWith(QLatin1String("# HELP ")))
            continue;
        const auto m = sample.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_TRUE(typed.contains(m.captured(1))) << "no TYPE before " << line.toStdString();
    }

    const auto s = samples(text);
    EXPECT_GT(s.value(QStringLiteral("quarvel_port_line_load_ratio{port=\"1\"}")), 0);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_port_connected{port=\"1\"}")), 1);
    EXPECT_GT(s.value(QStringLiteral("quarvel_port_exchanges_total{port=\"1\"}")), 0);
    // Nobody listens behind port 2: no request goes out, so none is counted, and it carries nothing.
    EXPECT_EQ(s.value(QStringLiteral("quarvel_port_requests_per_second{port=\"2\"}"), -1), 0);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_port_connected{port=\"2\"}"), -1), 0);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_terminals_configured")), 3);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_saver_queue_length{queue=\"hour\"}")), 7);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_saver_queue_length{queue=\"minute\"}")), 3);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_saver_last_write_timestamp_seconds")), 1700000000);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_saver_rows_set_aside")), 2);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_database_connected")), 1);
}

TEST(ServiceMetrics, FailedExchangesCountTheTerminalThatDoesNotAnswer)
{
    // Address 9 is not served: every exchange with it ends without an answer.
    FieldTest::Peer sim(FieldTest::termsimPath(),
                        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                         QStringLiteral("1:dravel-25")});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
    Root root;
    QByteArray xml = fieldXml(sim.tcpPort(), FieldTest::freeTcpPort());
    xml.replace("PortId=\"1\" Address=\"2\"", "PortId=\"1\" Address=\"9\"");
    ASSERT_TRUE(TestUtil::writeFile(root.file(QStringLiteral("Project/field.xml")), xml));
    TConvField field;
    ASSERT_TRUE(field.LoadField().isEmpty());
    field.Rebuild();
    TServiceMetrics metrics(&field, {});
    field.StartAcquisition();
    QMap<QString, double> s;
    const bool failed = FieldTest::runLoopUntil(
        [&] {
            s = samples(metrics.text());
            return s.value(QStringLiteral("quarvel_port_failed_exchanges_total{port=\"1\"}")) >= 2 &&
                   s.value(QStringLiteral("quarvel_terminals_online")) == 1;
        },
        20000);
    field.StopAcquisition();
    EXPECT_TRUE(failed) << metrics.text().constData();
    EXPECT_LT(s.value(QStringLiteral("quarvel_port_failed_exchanges_total{port=\"1\"}")),
              s.value(QStringLiteral("quarvel_port_exchanges_total{port=\"1\"}")));
    // Without a saver the saver's figures read as nothing queued and no connection.
    EXPECT_EQ(s.value(QStringLiteral("quarvel_database_connected"), -1), 0);
    EXPECT_EQ(s.value(QStringLiteral("quarvel_saver_last_write_timestamp_seconds"), -1), 0);
}

TEST(LogFile, RotatesBySizeKeepingTheNewestLinesInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log/quarvel.log"));
    TLogFile log(path, 200, 2);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(log.Write(QStringLiteral("строка %1").arg(i, 3, 10, QLatin1Char('0'))));

    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3"))) << "only two older files are kept";
    QStringList kept;
    for (const QString &name : QStringList{path + QStringLiteral(".2"), path + QStringLiteral(".1"), path}) {
        ASSERT_TRUE(QFile::exists(name)) << name.toStdString();
        EXPECT_LE(QFileInfo(name).size(), 200) << name.toStdString();
        kept += readLines(name);
    }
    // The kept lines are the last ones written, none missing in between, whole.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.last(), QStringLiteral("строка 059"));
    const int first = kept.first().section(QLatin1Char(' '), 1).toInt();
    for (int i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], QStringLiteral("строка %1").arg(first + i, 3, 10, QLatin1Char('0')));
    EXPECT_GT(kept.size(), 20);
}

TEST(LogMask, HidesPasswordsAndKnownSecretsOnly)
{
    TLogMask mask;
    mask.AddSecret(QStringLiteral("Sekr3t!"));
    mask.AddSecret(QStringLiteral("ab")); // too short to hide anywhere
    const struct
    {
        const char *line;
        const char *masked;
    } cases[] = {
        {"Host=db;Database=conv;User=q;Password=hunter2;Port=5432",
         "Host=db;Database=conv;User=q;Password=***;Port=5432"},
        {"ошибка: DRIVER={x};UID=q;PWD={p;w};SERVER=s", "ошибка: DRIVER={x};UID=q;PWD=***;SERVER=s"},
        {"password = \"a b;c\" и дальше", "password = *** и дальше"},
        {"postgresql://quarvel:hunter2@dbhost/convstat", "postgresql://quarvel:***@dbhost/convstat"},
        {"драйвер ответил: authentication failed (Sekr3t!)", "драйвер ответил: authentication failed (***)"},
        {"Порт 1: ab, cd; Сохранено часовых записей - 5", "Порт 1: ab, cd; Сохранено часовых записей - 5"},
        {"Подключение к базе данных dbhost.convstat", "Подключение к базе данных dbhost.convstat"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mask.Apply(QString::fromUtf8(c.line)).toStdString(), c.masked) << c.line;
}

TEST(ServiceLog, TheSettingsDatabasePasswordsNeverReachTheFile)
{
    QTemporaryDir root;
    TDbParams params;
    params.Password = QStringLiteral("Zx9-secret");
    params.ConnectString = QStringLiteral("Host=db;PWD=an0ther;Db=conv");
    TServiceLog log(root.path());
    log.MaskDbSecrets(params);
    log.Record(TServiceLog::Stamp(QStringLiteral("FATAL: password authentication failed (Zx9-secret)")));
    log.Record(TServiceLog::Stamp(QStringLiteral("ODBC: connection an0ther refused")));
    log.Record(TServiceLog::Stamp(QStringLiteral("Подключение к базе данных db.conv")));
    const QString text = QString::fromUtf8(TestUtil::readFile(TServiceLog::FilePath(root.path())));
    EXPECT_FALSE(text.contains(QStringLiteral("Zx9-secret"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("an0ther"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("***")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Подключение к базе данных db.conv")));
}

TEST(ServiceLog, FailuresReadAsWarningsTheRestAsInformation)
{
    const struct
    {
        const char *line;
        TServiceLog::Priority priority;
    } cases[] = {
        {"14.12.26 02:40:22 | 127.0.0.1:15020 - Failed to connect, error 111", TServiceLog::Warning},
        {"14.12.26 02:40:22 | /tmp/quarvel-demo/ttyV0 Open error!", TServiceLog::Warning},
        {"14.12.26 02:40:22 | Не удалось записать файл ConvStatRejects.txt", TServiceLog::Warning},
        {"14.12.26 02:40:22 | Запись не сохранена (нарушение ключа), см. ConvStatRejects.txt",
         TServiceLog::Warning},
        {"14.12.26 02:40:22 | 127.0.0.1:15020 connected", TServiceLog::Info},
        {"14.12.26 02:40:22 | 127.0.0.1:15020 - не удалось подключиться, ошибка 111: в подключении отказано",
         TServiceLog::Warning},
        {"14.12.26 02:40:22 | /tmp/quarvel-demo/ttyV0 - порт не открывается", TServiceLog::Warning},
        {"14.12.26 02:40:22 | 127.0.0.1:15020 подключен", TServiceLog::Info},
        {"14.12.26 02:40:22 | Сохранено часовых записей - 11", TServiceLog::Info},
        // The time stamp is no part of the text: 20:01 is not "error" of anything.
        {"01.01.27 20:01:00 | База данных подключена", TServiceLog::Info},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TServiceLog::PriorityOf(QString::fromUtf8(c.line)), c.priority) << c.line;
}

TEST(RootLock, SecondHolderOfTheSameRootIsRefusedWithTheReasonUntilTheFirstEnds)
{
    QTemporaryDir root;
    auto first = std::make_unique<TRootLock>(root.path());
    ASSERT_EQ(first->Acquire(), TRootLock::Taken);
    TRootLock second(root.path() + QStringLiteral("/./"));
    EXPECT_EQ(second.Acquire(), TRootLock::Busy);
    EXPECT_TRUE(second.Reason().contains(QStringLiteral("уже используется другой копией")))
        << second.Reason().toStdString();
    EXPECT_TRUE(second.Reason().contains(QString::number(QCoreApplication::applicationPid())));
    QTemporaryDir other;
    TRootLock elsewhere(other.path());
    EXPECT_EQ(elsewhere.Acquire(), TRootLock::Taken) << "another root is another plant";
    first.reset();
    EXPECT_EQ(second.Acquire(), TRootLock::Taken);

    TRootLock nowhere(QStringLiteral("/proc/no-such-root"));
    EXPECT_EQ(nowhere.Acquire(), TRootLock::Unusable);
    EXPECT_FALSE(nowhere.Reason().isEmpty());
}

TEST(SdNotify, SendsTheStateToTheSocketSystemdNamesAndNothingWithoutIt)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("notify")));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);

    qunsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(TSdNotify::Notify("READY=1"));
    qputenv("NOTIFY_SOCKET", path);
    EXPECT_TRUE(TSdNotify::Notify("READY=1"));
    qunsetenv("NOTIFY_SOCKET");
    char buffer[64] = {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    ::close(fd);
    EXPECT_EQ(QByteArray(buffer, static_cast<int>(std::max<ssize_t>(n, 0))), QByteArray("READY=1"));
}
