// The web page in a real browser: the demo workstation runs against the terminal simulator with its web
// page on a free loopback port, and headless Chromium, driven through WebDriver by browser_test.py,
// logs in, watches the scheme, compares the hour table with HOURSTAT, counts a chart's bars, downloads
// a PDF report and logs out.

#include "FieldTestUtil.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TMsgBox.h"
#include "TQuarvelModules.h"
#include "TSheduler.h"
#include "TSrConfigPaths.h"
#include "TWebServer.h"
#include "TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
int storedHours(const QString &file)
{
    const QString name = QStringLiteral("web-browser-check");
    int count = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT")) && q.next())
                count = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return count;
}

// Why the browser cannot be driven here, or the empty text.
QString browserMissing()
{
    for (const char *program : {"chromium", "chromedriver"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (apt-get install chromium chromium-driver)")
                .arg(program);
    QProcess python;
    python.start(FieldTest::systemPython(), {QStringLiteral("-c"), QStringLiteral("import selenium")});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("python3-selenium is not installed");
    return QString();
}

struct Workstation : TQuarvelModules
{
    Workstation() { mainWindow->show(); }
    ~Workstation()
    {
        if (auto *field = monitor->Field())
            field->StopAcquisition();
    }
};
} // namespace

TEST(WebBrowser, OfficePageInHeadlessChromium)
{
    if (const QString why = browserMissing(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")),
                                   root.path()));
    const QString saved = QDir::currentPath();
    TMsgBox::setAnswerer([](const TMsgBox::Request &r) {
        ADD_FAILURE() << "unexpected message box: " << r.caption.toStdString() << ": "
                      << r.text.toStdString();
        return QMessageBox::Cancel;
    });

    // Half past an hour that does not start a demo shift, so that the hour before belongs to the shift
    // on display; the simulators run on the same clock.
    QDateTime halfPast = FieldTest::SharedClock::halfPastThisHour();
    if (halfPast.time().hour() == 8 || halfPast.time().hour() == 20)
        halfPast = halfPast.addSecs(3600);
    FieldTest::SharedClock clock(halfPast);

    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString termsim = FieldTest::termsimPath();
    const QStringList onClock = clock.termsimArgs();
    // The plant's one ore flow as scripts/run.sh gives it, so that the manual's pictures taken here show
    // the demo's figures.
    FieldTest::Peer stationA(
        termsim,
        QStringList{"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd", "--flow", "1:1,2:1"} + onClock);
    FieldTest::Peer stationB(termsim, QStringList{"--tcp", "0", "--slaves", "1:dravel-usd", "--flow", "1:1"} +
                                          onClock);
    FieldTest::Peer rtuLine(termsim, QStringList{"--rtu", pty.b(), "--slaves", "1:dravel-25,2:dravel-usd",
                                                 "--flow", "1:0.6,2:0.4"} +
                                         onClock);
    ASSERT_TRUE(stationA.ok() && stationB.ok() && rtuLine.ok());
    {
        const QString path = root.filePath(QStringLiteral("Project/field.xml"));
        QByteArray xml = TestUtil::readFile(path);
        auto attr = [](const char *name, const QByteArray &value) -> QByteArray {
            QByteArray out(name);
            out += "=\"";
            out += value;
            out += '"';
            return out;
        };
        xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(stationA.tcpPort())));
        xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(stationB.tcpPort())));
        xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", pty.a().toUtf8()));
        ASSERT_TRUE(TestUtil::writeFile(path, xml));
        // The demo's page, on a port of its own for this run.
        const QString settings = root.filePath(QStringLiteral("ConvSettings.ini"));
        QByteArray ini = TestUtil::readFile(settings);
        ASSERT_TRUE(ini.contains("Port=8080"));
        ini.replace("Port=8080", "Port=0");
        ASSERT_TRUE(TestUtil::writeFile(settings, ini));
    }

    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    const QString statFile = root.filePath(QStringLiteral("ConvStat.db"));
    {
        Workstation ws;
        ASSERT_TRUE(TestUtil::waitFor([&] { return ws.mainWindow->Started(); }, 10000));
        TWebServer *web = ws.mainWindow->Web();
        ASSERT_TRUE(web) << "the demo enables the web page";
        EXPECT_EQ(web->Address(), QStringLiteral("127.0.0.1"));
        // The journals read at start-up store the hour before.
        ASSERT_TRUE(TestUtil::waitFor([&] { return storedHours(statFile) > 0; }, 60000));
        const TSheduler *s = ws.mainWindow->Plant()->Sheduler();
        const QString shiftStart =
            SrDateTime::toQDateTime(s->SelectionStart()).toString(QStringLiteral("yyyy-MM-ddTHH:mm"));

        QTemporaryDir downloads;
        const QString shots = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(shots);
        QProcess browser;
        browser.setProcessChannelMode(QProcess::MergedChannels);
        // The browser and its driver keep the real clock when the workstation runs under a fake one:
        // the page shows the server's times, and Python's sleeps fail on libfaketime's monotonic
        // deadlines (EINVAL).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"LD_PRELOAD", "FAKETIME", "FAKETIME_DONT_FAKE_MONOTONIC", "FAKETIME_FORCE_MONOTONIC_FIX"})
            env.remove(QLatin1String(name));
        browser.setProcessEnvironment(env);
        browser.start(FieldTest::systemPython(),
                      {QDir(TestUtil::sourceDir()).filePath(QStringLiteral("tests/web/browser_test.py")),
                       QStringLiteral("--url"), web->Url(), QStringLiteral("--db"), statFile,
                       QStringLiteral("--shift-start"), shiftStart, QStringLiteral("--hours"),
                       QString::number(s->CurrentItem()->Hours()), QStringLiteral("--downloads"),
                       downloads.path(), QStringLiteral("--screenshots"), shots});
        ASSERT_TRUE(browser.waitForStarted(10000));
        // The workstation keeps running its loop (ticks, acquisition) while the browser works.
        const bool finished =
            FieldTest::runLoopUntil([&] { return browser.state() == QProcess::NotRunning; }, 240000);
        if (!finished) {
            browser.kill();
            browser.waitForFinished(5000);
        }
        const QByteArray output = browser.readAll();
        std::cout << output.constData() << std::endl;
        EXPECT_TRUE(finished);
        EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(browser.exitCode(), 0) << output.right(2000).constData();
    }
    TMsgBox::setAnswerer({});
    QDir::setCurrent(saved);
    ResetConfigRootForTests();
}
