// The service in this process, on a QCoreApplication (creating any widget here aborts): it polls the
// terminal simulator, its metrics show the line at work, SIGTERM ends it with the bounded flush and
// nothing queued is lost, and the next start stores what the last one had to set aside.

#include "FieldTestUtil.h"
#include "TConvField.h"
#include "TDataModuleField.h"
#include "TDataModuleSaver.h"
#include "TQuarvelService.h"
#include "TServiceLog.h"
#include "TServiceMetrics.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"
#include "TStatRejects.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {
// One Modbus TCP line with a terminal of each family and their journals; SQLite in the root.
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

double sample(const QByteArray &text, const QByteArray &name)
{
    const QByteArray prefix = name + ' ';
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(prefix))
            return line.mid(name.size() + 1).toDouble();
    return -1;
}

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
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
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

TEST(ServiceRun, PollsReportsStopsOnSigtermWithNothingLostAndStoresItOnTheNextStart)
{
    ASSERT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    FieldTest::SharedClock clock(FieldTest::SharedClock::halfPastThisHour());
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();
    auto sim = std::make_unique<FieldTest::Peer>(
        FieldTest::termsimPath(),
        QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                    QStringLiteral("1:dravel-25,2:dravel-usd"), QStringLiteral("--update-ms"),
                    QStringLiteral("200")} +
            clock.termsimArgs());
    ASSERT_TRUE(sim->ok()) << sim->output().toStdString();
    Root root;
    ASSERT_TRUE(
        TestUtil::writeFile(root.file(QStringLiteral("Project/field.xml")), fieldXml(sim->tcpPort())));
    const QString dbPath = root.file(QStringLiteral("ConvStat.db"));

    // Another program holds the database: whatever the journals give stays queued.
    {
        auto locker = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        locker.setDatabaseName(dbPath);
        ASSERT_TRUE(locker.open()) << locker.lastError().text().toStdString();
        ASSERT_TRUE(QSqlQuery(locker).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    }

    int queued = 0;
    qint64 stopMs = 0;
    {
        TQuarvelService service;
        ASSERT_TRUE(service.Start()) << service.RefusalReason().toStdString();
        QByteArray text;
        const bool working = FieldTest::runLoopUntil(
            [&] {
                text = service.Metrics().text();
                return sample(text, "quarvel_port_requests_per_second{port=\"1\"}") > 0 &&
                       sample(text, "quarvel_terminals_online") == 2 &&
                       sample(text, "quarvel_saver_queue_length{queue=\"hour\"}") >= 8;
            },
            60000);
        ASSERT_TRUE(working) << text.constData()
                             << service.Field()->LogLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(sample(text, "quarvel_port_line_load_ratio{port=\"1\"}"), 0);
        EXPECT_EQ(sample(text, "quarvel_saver_last_write_timestamp_seconds"), 0)
            << "nothing could be written";

        // SIGTERM as systemd sends it: the loop ends after the service's own bounded end.
        queued = static_cast<int>(TStatQueues::Hours().size() + TStatQueues::Minutes().size());
        ::kill(::getpid(), SIGTERM);
        QElapsedTimer took;
        took.start();
        QCoreApplication::exec();
        stopMs = took.elapsed();
        EXPECT_TRUE(service.Stopped());
        EXPECT_TRUE(TStatQueues::Hours().empty() && TStatQueues::Minutes().empty());
        // Nothing queued is lost: what the flush could not store is in the rejects file.
        EXPECT_GE(TStatRejects::Count(), queued);
        EXPECT_GE(TStatRejects::Count(), 8);
        std::printf("[ figures  ] stop after SIGTERM with the database held: %lld ms (flush budget %d ms), "
                    "%d records set aside\n",
                    static_cast<long long>(stopMs), TDataModuleSaver::FinalFlushMs, TStatRejects::Count());
        QSqlDatabase::database(QStringLiteral("locker")).rollback();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    // The flush's budget and the time to wind the acquisition down, not the database's lock time.
    EXPECT_LT(stopMs, TDataModuleSaver::FinalFlushMs + 3000);

    // The next start, with the terminals gone, stores what was set aside.
    sim.reset();
    const int setAside = TStatRejects::Count();
    {
        TQuarvelService service;
        ASSERT_TRUE(service.Start()) << service.RefusalReason().toStdString();
        const bool stored = FieldTest::runLoopUntil(
            [&] {
                // The batch's result reaches the saver after its COMMIT: the write time follows the rows.
                return TStatRejects::Count() == 0 && hourRows(dbPath, 11) >= 4 && hourRows(dbPath, 12) >= 4 &&
                       sample(service.Metrics().text(), "quarvel_saver_last_write_timestamp_seconds") > 0;
            },
            60000);
        EXPECT_TRUE(stored) << "set aside " << setAside << ", left " << TStatRejects::Count() << ", rows "
                            << hourRows(dbPath, 11) << ", " << hourRows(dbPath, 12);
        EXPECT_EQ(sample(service.Metrics().text(), "quarvel_saver_rows_set_aside"), 0);
        service.Stop();
    }

    // Both starts are in the log file, each with its first line, and the stop with its figures.
    const QString log = QString::fromUtf8(TestUtil::readFile(TServiceLog::FilePath(GetConfigRoot())));
    EXPECT_EQ(log.count(QStringLiteral("Запуск службы")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Служба запущена: портов - 1, терминалов - 2, конвейеров - 2")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("в очереди осталось записей - 0"))) << log.toStdString();
}

int main(int argc, char **argv)
{
    // No QApplication and no QGuiApplication, as in the service.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
