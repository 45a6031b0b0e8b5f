// The demo plant end to end: the terminal simulator serves the demo's two Modbus TCP stations and its
// RTU line (over a socat pseudo-terminal pair), and the workstation runs on a copy of examples/demo with
// its windows and modules created in the program's own order. The test waits for processing cycles and
// then reads what an operator would see: live values in the field monitor's grid, the connection lines
// of its log, and hour rows in the SQLite file, first from the journal read of the start-up and then
// from an hour change injected through the injectable clock.

#include "FieldTestUtil.h"
#include "MonitorCells.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDataModuleReports.h"
#include "TDataModuleSaver.h"
#include "TDravel.h"
#include "TFormAbout.h"
#include "TFormBitMask.h"
#include "TFormConvField.h"
#include "TFormDbConnect.h"
#include "TFormQuarvel.h"
#include "TFormSelectItemClass.h"
#include "TFormSrConfig.h"
#include "TMsgBox.h"
#include "TPlantView.h"
#include "TQuarvelModules.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// What the saver has stored, read through a connection of the test's own.
class StatFile
{
public:
    explicit StatFile(const QString &path) : m_name(QStringLiteral("end-to-end-check"))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    }
    ~StatFile()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Conveyors with at least one row whose DT matches the pattern (SQL LIKE).
    int conveyorsWith(const QString &table, const QString &dtPattern)
    {
        QSqlDatabase db = QSqlDatabase::database(m_name);
        if (!db.isOpen() && !db.open())
            return 0;
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(DISTINCT CONV_ID) FROM ") + table +
                  QStringLiteral(" WHERE DT LIKE ?"));
        q.addBindValue(dtPattern);
        const int n = q.exec() && q.next() ? q.value(0).toInt() : 0;
        db.close();
        return n;
    }

private:
    QString m_name;
};

// The program's windows and modules in the program's own creation order, destroyed in reverse.
struct Workstation : TQuarvelModules
{
    Workstation() { mainWindow->show(); }
    ~Workstation()
    {
        if (auto *field = monitor->Field())
            field->StopAcquisition();
    }
};

QString cell(const TFormConvField &monitor, int col, int row)
{
    return MonitorCellAt(monitor.Field(), monitor.Selection(), col, row).text;
}

void selectNode(TFormConvField &monitor, int rootIndex, int child = -1)
{
    QTreeWidgetItem *node = monitor.TreeViewMon->topLevelItem(rootIndex);
    monitor.TreeViewMon->setCurrentItem(child < 0 ? node : node->child(child));
}

// The picture for people: under Xvfb (xcb) what the X server shows, offscreen the widget's own paint.
void saveScreenshot(TFormConvField &monitor, const QString &name)
{
    const QString folder = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name);
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && monitor.screen()) {
        // The server shows the last selection only once the window has been painted and flushed.
        monitor.raise();
        monitor.repaint();
        TestUtil::waitFor([] { return false; }, 300);
        shot = monitor.screen()->grabWindow(monitor.winId());
    }
    if (shot.isNull())
        shot = monitor.grab();
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")),
                                       root.path()));
        saved = QDir::currentPath();
        TMsgBox::setAnswerer([](const TMsgBox::Request &r) {
            ADD_FAILURE() << "unexpected message box: " << r.caption.toStdString() << ": "
                          << r.text.toStdString();
            return QMessageBox::Cancel;
        });
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        TClock::setSource(nullptr);
        QDir::setCurrent(saved);
        ResetConfigRootForTests();
    }

    // The demo's lines point at this test's simulators: its own TCP ports and pseudo-terminal.
    void pointDemoAt(int portA, int portB, const QString &rtuDevice)
    {
        const QString path = root.filePath(QStringLiteral("Project/field.xml"));
        QByteArray xml = TestUtil::readFile(path);
        ASSERT_TRUE(xml.contains("IpPort=\"15020\"") && xml.contains("IpPort=\"15021\"") &&
                    xml.contains("Device=\"/tmp/quarvel-demo/ttyV0\""));
        auto attr = [](const char *name, const QByteArray &value) {
            QByteArray out(name);
            out += "=\"";
            out += value;
            out += '"';
            return out;
        };
        xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(portA)));
        xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(portB)));
        xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", rtuDevice.toUtf8()));
        ASSERT_TRUE(TestUtil::writeFile(path, xml));
    }

    QTemporaryDir root;
    QString saved;
};
} // namespace

TEST_F(EndToEnd, DemoPlantDeliversLiveValuesLogLinesAndHourRows)
{
    // Half past the present hour on one clock for the workstation and the terminals: half an hour
    // without an hour change until the test moves the workstation on.
    const QDateTime halfPast = FieldTest::SharedClock::halfPastThisHour();
    FieldTest::SharedClock clock(halfPast);
    const QDateTime hourStart(halfPast.date(), QTime(halfPast.time().hour(), 0));

    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString termsim = FieldTest::termsimPath();
    const QStringList onClock = clock.termsimArgs();
    FieldTest::Peer stationA(termsim,
                             QStringList{"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"} + onClock);
    FieldTest::Peer stationB(termsim, QStringList{"--tcp", "0", "--slaves", "1:dravel-usd"} + onClock);
    FieldTest::Peer rtuLine(termsim,
                            QStringList{"--rtu", pty.b(), "--slaves", "1:dravel-25,2:dravel-usd"} + onClock);
    ASSERT_TRUE(stationA.ok() && stationB.ok() && rtuLine.ok())
        << stationA.output().toStdString() << stationB.output().toStdString()
        << rtuLine.output().toStdString();
    pointDemoAt(stationA.tcpPort(), stationB.tcpPort(), pty.a());

    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    const QString statFile = root.filePath(QStringLiteral("ConvStat.db"));
    {
        Workstation ws;
        TFormConvField &monitor = *ws.monitor;
        ASSERT_TRUE(
            TestUtil::waitFor([&] { return ws.mainWindow->Started() && monitor.BuiltTree(); }, 10000));
        TConvField *field = monitor.Field();
        ASSERT_EQ(field->PortCount(), 3);
        ASSERT_TRUE(field->AcquisitionRunning());
        EXPECT_EQ(monitor.TreeViewMon->topLevelItem(1)->childCount(), 5);
        monitor.show();

        // Two processing cycles with every terminal answering.
        const int ticksBefore = ws.saver->TicksReceived();
        ASSERT_TRUE(TestUtil::waitFor(
            [&] {
                for (int t = 0; t < field->Terms()->Count(); ++t)
                    if (!field->Terms()->GetTerm(t)->Live().IsValid())
                        return false;
                return ws.saver->TicksReceived() >= ticksBefore + 2;
            },
            20000))
            << monitor.LogLines().join(QLatin1Char('\n')).toStdString();

        // Live values in the grid: every terminal "ок", the first one's values, the conveyors' rates.
        monitor.PageControl1->setCurrentWidget(monitor.TabSheetMon);
        selectNode(monitor, 1);
        for (int row = 1; row <= 5; ++row)
            EXPECT_EQ(cell(monitor, 1, row), QStringLiteral("ок")) << row;
        selectNode(monitor, 2);
        for (int row = 1; row <= 5; ++row)
            EXPECT_TRUE(cell(monitor, 1, row).endsWith(QStringLiteral(" т/ч"))) << row;
        EXPECT_EQ(cell(monitor, 0, 1), QStringLiteral("Подача руды"));
        selectNode(monitor, 0);
        for (int row = 1; row <= 3; ++row)
            EXPECT_EQ(cell(monitor, 1, row), QStringLiteral("ок")) << row;
        selectNode(monitor, 1, 3); // the dravel-25 on the RTU line
        monitor.Refresh();
        EXPECT_EQ(cell(monitor, 0, 7), QStringLiteral("Счетчик мл."));
        EXPECT_EQ(cell(monitor, 1, 7).toUInt(), field->Terms()->GetTerm(3)->Live().CounterLo);
        EXPECT_NE(cell(monitor, 1, 3), QString());
        saveScreenshot(monitor, QStringLiteral("field-monitor.png"));

        // The refresh tick carries the live values on into the workspace plant's conveyor views.
        ASSERT_TRUE(TestUtil::waitFor(
            [&] {
                const TPlantView *view = ws.mainWindow->Plant()->ViewByVid(1);
                return view && view->Live.IsValid();
            },
            5000));

        // The connection lines of the log: both stations and the RTU line.
        const QString log = monitor.LogLines().join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(
            QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:%1 подключен$").arg(stationA.tcpPort()),
                               QRegularExpression::MultilineOption)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(
            QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:%1 подключен$").arg(stationB.tcpPort()),
                               QRegularExpression::MultilineOption)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(pty.a() + QStringLiteral(" открыт, 19200 бод"))) << log.toStdString();

        // The journals read at start-up fill the past hours of all five conveyors.
        StatFile stat(statFile);
        const QString pastHour =
            hourStart.addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd'T'hh")) + QLatin1Char('%');
        ASSERT_TRUE(TestUtil::waitFor(
            [&] { return stat.conveyorsWith(QStringLiteral("HOURSTAT"), pastHour) == 5; }, 30000))
            << "conveyors with " << pastHour.toStdString() << ": "
            << stat.conveyorsWith(QStringLiteral("HOURSTAT"), pastHour);

        // The hour in progress reaches the database when the workstation's clock passes the hour.
        ASSERT_TRUE(TestUtil::waitFor(
            [&] {
                for (int i = 0; i < field->Convs()->Count(); ++i)
                    if (!field->Convs()->conveyer(i)->StoredHour().IsValid())
                        return false;
                return true;
            },
            10000));
        const QString thisHour = hourStart.toString(QStringLiteral("yyyy-MM-dd'T'hh")) + QLatin1Char('%');
        EXPECT_EQ(stat.conveyorsWith(QStringLiteral("HOURSTAT"), thisHour), 0);
        clock.moveTo(hourStart.addSecs(3600 + 5));
        EXPECT_TRUE(TestUtil::waitFor(
            [&] { return stat.conveyorsWith(QStringLiteral("HOURSTAT"), thisHour) == 5; }, 15000))
            << stat.conveyorsWith(QStringLiteral("HOURSTAT"), thisHour);
        // The same step closes a five-minute interval of every conveyor.
        const QString newHour =
            hourStart.addSecs(3600).toString(QStringLiteral("yyyy-MM-dd'T'hh")) + QLatin1Char('%');
        EXPECT_TRUE(TestUtil::waitFor(
            [&] { return stat.conveyorsWith(QStringLiteral("MINUTESTAT"), newHour) == 5; }, 15000));

        // "Чтение журналов" from the main menu: the monitor shows every terminal's read and logs its end.
        TMsgBox::setAnswerer([](const TMsgBox::Request &r) {
            EXPECT_EQ(r.text, QStringLiteral("Начать чтение журналов весовых терминалов?"));
            return QMessageBox::Ok;
        });
        ws.mainWindow->MenuItemForceJournalsClick();
        EXPECT_EQ(monitor.PageControl1->currentWidget(), monitor.TabSheetJournal);
        auto state = [&](int t) { return monitor.GridJournalRead->item(t, 2)->text(); };
        EXPECT_EQ(state(3), QStringLiteral("чтение"));
        EXPECT_TRUE(TestUtil::waitFor(
            [&] {
                const QStringList lines = monitor.LogLines();
                for (int t = 1; t <= 5; ++t)
                    if (lines.filter(QStringLiteral("Терминал %1: журнал прочитан, записей 24").arg(t))
                            .isEmpty())
                        return false;
                return true;
            },
            20000))
            << monitor.LogLines().join(QLatin1Char('\n')).toStdString();
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(state(t), QStringLiteral("прочитан")) << t;
        // The journal of the RTU line's dravel-25 in the grid.
        monitor.ComboBoxTermJournal->setCurrentIndex(3);
        monitor.ButtonReadJournalClick();
        EXPECT_EQ(monitor.GridJournal->rowCount(), 24);
        saveScreenshot(monitor, QStringLiteral("field-monitor-journals.png"));
    }
    EXPECT_FALSE(TFormConvField::instance());
}
