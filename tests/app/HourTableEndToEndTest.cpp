// The demo plant's hour table end to end: the terminal simulator serves the demo's lines, the
// workstation runs on a copy of examples/demo, the start-up journal reads store past hours, and the
// table of the shift on display shows them after the saver's UM_REFRESH, with no operator action.

#include "FieldTestUtil.h"
#include "TColList.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TFrameGrid.h"
#include "TMsgBox.h"
#include "TPlantView.h"
#include "TQuarvelModules.h"
#include "TSheduler.h"
#include "TSrConfigPaths.h"
#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// SUMM of the stored hour of a conveyor (DT is the hour's last second), or NaN.
double storedSumm(const QString &file, int convId, const QDateTime &hour)
{
    const QString name = QStringLiteral("hourtable-check");
    double result = std::nan("");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT SUMM FROM HOURSTAT WHERE CONV_ID = ? AND DT LIKE ?"));
            q.addBindValue(convId);
            q.addBindValue(QString(hour.toString(QStringLiteral("yyyy-MM-dd'T'hh")) + QLatin1Char('%')));
            if (q.exec() && q.next())
                result = q.value(0).toDouble();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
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

TEST(HourTableEndToEnd, StoredHoursReachTheTableWithoutOperator)
{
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

    // Half past an hour that is not the first of a demo shift (08:00 and 20:00), so that the hour
    // before belongs to the shift on display; the terminals run on the same clock, so that the hour
    // before is over in their journals too.
    QDateTime halfPast = FieldTest::SharedClock::halfPastThisHour();
    if (halfPast.time().hour() == 8 || halfPast.time().hour() == 20)
        halfPast = halfPast.addSecs(3600);
    FieldTest::SharedClock clock(halfPast);
    const QDateTime pastHour(halfPast.date(), QTime(halfPast.time().hour(), 0));
    const QDateTime previous = pastHour.addSecs(-3600);

    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString termsim = FieldTest::termsimPath();
    const QStringList onClock = clock.termsimArgs();
    FieldTest::Peer stationA(termsim,
                             QStringList{"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"} + onClock);
    FieldTest::Peer stationB(termsim, QStringList{"--tcp", "0", "--slaves", "1:dravel-usd"} + onClock);
    FieldTest::Peer rtuLine(termsim,
                            QStringList{"--rtu", pty.b(), "--slaves", "1:dravel-25,2:dravel-usd"} + onClock);
    ASSERT_TRUE(stationA.ok() && stationB.ok() && rtuLine.ok());
    {
        const QString path = root.filePath(QStringLiteral("Project/field.xml"));
        QByteArray xml = TestUtil::readFile(path);
        auto attr = [](const char *name, const QByteArray &value) {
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
    }

    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    const QString statFile = root.filePath(QStringLiteral("ConvStat.db"));
    {
        Workstation ws;
        ASSERT_TRUE(TestUtil::waitFor([&] { return ws.mainWindow->Started(); }, 10000));
        auto *grid = ws.mainWindow->findChild<TFrameGrid *>();
        ASSERT_TRUE(grid) << "the demo has an hour table";
        ASSERT_TRUE(grid->Cols());
        EXPECT_EQ(grid->ColCount(), 7);
        const TSheduler *s = ws.mainWindow->Plant()->Sheduler();
        const int hours = s->CurrentItem()->Hours();
        EXPECT_EQ(grid->RowCount(), hours + 2);
        const int hourRow =
            static_cast<int>(std::lround((SrDateTime::fromQDateTime(previous) - s->SelectionStart()) * 24)) +
            1;
        ASSERT_GE(hourRow, 1);
        ASSERT_LE(hourRow, hours);
        EXPECT_EQ(grid->CellText(0, hourRow),
                  previous.toString(QStringLiteral("hh:mm - ")) + pastHour.toString(QStringLiteral("hh:mm")));
        EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("Подача руды\nРуда\nт/ч"));

        // The journals read at start-up store the hour before; the saver's UM_REFRESH reloads the shift
        // and the table shows the stored figures of every conveyor and of the summator.
        ASSERT_TRUE(TestUtil::waitFor(
            [&] {
                for (int c = 1; c <= 6; ++c)
                    if (grid->CellText(c, hourRow).isEmpty())
                        return false;
                return true;
            },
            40000))
            << "row " << hourRow << ": " << grid->CellText(1, hourRow).toStdString();
        for (int conv = 1; conv <= 5; ++conv) {
            const TPlantView *view = ws.mainWindow->Plant()->ViewByVid(conv);
            const THourStat &entry = view->Hours[static_cast<std::size_t>(hourRow - 1)];
            EXPECT_DOUBLE_EQ(entry.Summ, storedSumm(statFile, conv, previous)) << conv;
            EXPECT_EQ(grid->CellText(conv, hourRow), view->HourText(entry, 1)) << conv;
        }
        const THourStat &sum =
            ws.mainWindow->Plant()->ViewByVid(6)->Hours[static_cast<std::size_t>(hourRow - 1)];
        EXPECT_NEAR(sum.Summ, storedSumm(statFile, 4, previous) + storedSumm(statFile, 5, previous), 1e-9);
        EXPECT_FALSE(grid->CellText(1, hours + 1).isEmpty()) << "the total row";

        // The picture for people.
        const QString folder = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(folder);
        auto *pages = ws.mainWindow->PageControl1;
        pages->setCurrentIndex(pages->indexOf(grid->parentWidget()));
        ws.mainWindow->resize(1100, 760);
        QApplication::processEvents();
        EXPECT_TRUE(ws.mainWindow->grab().save(QDir(folder).filePath(QStringLiteral("hour-table.png"))));
    }
    TMsgBox::setAnswerer({});
    QDir::setCurrent(saved);
    ResetConfigRootForTests();
}
