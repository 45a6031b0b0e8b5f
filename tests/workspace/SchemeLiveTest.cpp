/*
 * Runs the whole workstation against three terminal-simulator processes and checks that the first
 * scheme tab fills with live data. The demo project is copied into a temporary directory, and its
 * field.xml is rewritten so its TCP ports and serial device point at the peers actually started.
 * The test then switches the current directory there and resets the config root before building
 * the Workstation. It waits until every display shows a value and the curve has points, then
 * checks lamps and productivity figures and saves a picture. Message-box answerer, directory and
 * config root are restored only after the Workstation scope has closed.
 */
#include "FieldTestUtil.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmTabCollection.h"
#include "TConvField.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TFrameGraph.h"
#include "TMsgBox.h"
#include "TNwDisplay.h"
#include "TNwLed.h"
#include "TNwOscill.h"
#include "TNwShapeCollection.h"
#include "TQuarvelModules.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The demo's scheme tab on the workstation with the terminal simulator: the first page the operator
// sees shows live figures, lamps and the feed's curve. Under Xvfb on the X platform it also leaves a
// picture of what the X server shows (scripts/screenshot.sh scheme).
namespace {
// The module set with its main window sized and shown on construction; the destructor stops
// acquisition so polling ends before the modules are torn down.
struct Workstation : TQuarvelModules
{
    Workstation()
    {
        mainWindow->resize(1280, 760);
        mainWindow->show();
    }
    ~Workstation()
    {
        // Field() can return null, so acquisition is stopped only when a field exists.
        if (auto *field = monitor->Field())
            field->StopAcquisition();
    }
};

// Writes the picture under ../screenshots next to the binaries. On xcb it grabs the window from
// the X server after raising and repainting it. When that yields nothing, or on other platforms,
// it renders the widget itself.
void saveScreenshot(QWidget &window, const QString &name)
{
    const QString folder = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name);
    QPixmap shot;
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window.screen()) {
        window.raise();
        window.repaint();
        // A predicate that never holds makes waitFor simply pump events for 300 ms, giving the
        // window time to map and paint.
        TestUtil::waitFor([] { return false; }, 300);
        shot = window.screen()->grabWindow(window.winId());
    }
    if (shot.isNull())
        shot = window.grab();
    // A failed save is reported with the file name, but the test goes on.
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}
} // namespace

TEST(SchemeLive, DemoSchemeShowsTheSimulatedPlant)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Working on a copy keeps the rewrite of field.xml out of the source tree.
    ASSERT_TRUE(TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")),
                                   root.path()));
    // End b of the pty goes to the RTU simulator; end a is written into field.xml as the
    // workstation's device.
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    const QString termsim = FieldTest::termsimPath();
    // The demo's own lines, so that the simulated figures are the ones of scripts/run.sh.
    FieldTest::Peer stationA(termsim,
                             {"--tcp", "0", "--line", "tcp:15020", "--slaves", "1:dravel-25,2:dravel-usd"});
    // "--tcp 0" lets each peer pick a free port, read back with tcpPort() when field.xml is
    // rewritten.
    FieldTest::Peer stationB(termsim, {"--tcp", "0", "--line", "tcp:15021", "--slaves", "1:dravel-usd"});
    FieldTest::Peer rtuLine(termsim, {"--rtu", pty.b(), "--line", "rtu:/tmp/quarvel-demo/ttyV1", "--slaves",
                                      "1:dravel-25,2:dravel-usd"});
    ASSERT_TRUE(stationA.ok() && stationB.ok() && rtuLine.ok());
    const QString fieldPath = root.filePath(QStringLiteral("Project/field.xml"));
    QByteArray xml = TestUtil::readFile(fieldPath);
    // Builds the exact name="value" text, so each replace hits only that attribute's value.
    auto attr = [](const char *name, const QByteArray &value) -> QByteArray {
        return QByteArray(name) + QByteArray("=\"") + value + QByteArray("\"");
    };
    xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(stationA.tcpPort())));
    xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(stationB.tcpPort())));
    xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", pty.a().toUtf8()));
    ASSERT_TRUE(TestUtil::writeFile(fieldPath, xml));

    const QString saved = QDir::currentPath();
    // Order matters: the config root is reset after the directory switch here, and again after
    // restoring the directory at the end.
    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    // Any message box fails the test and is answered Cancel, so a dialog cannot block the run.
    TMsgBox::setAnswerer([](const TMsgBox::Request &r) {
        ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
        return QMessageBox::Cancel;
    });
    {
        // Scoped so the Workstation is destroyed before the answerer, directory and config root
        // are restored.
        Workstation ws;
        ASSERT_TRUE(TestUtil::waitFor([&] { return ws.mainWindow->Started(); }, 10000));
        TArmTabCollection *tabs = ws.mainWindow->Tabs();
        ASSERT_GE(tabs->Count(), 1);
        EXPECT_EQ(ws.mainWindow->PageControl1->currentWidget(), tabs->item(0)->Page());
        EXPECT_EQ(ws.mainWindow->PageControl1->tabText(0), QStringLiteral("Схема"));
        // dynamic_cast yields null if the first frame is not a graph frame, which the next ASSERT
        // catches.
        auto *scheme = dynamic_cast<TArmFrameGraph *>(tabs->item(0)->Frames()->FrameAt(0));
        ASSERT_NE(scheme, nullptr);
        ASSERT_NE(scheme->Window(), nullptr);
        EXPECT_EQ(scheme->Window()->objectName(), QStringLiteral("FrameGraph1"));

        TNwShapeCollection *shapes = scheme->Shapes();
        std::vector<TNwDisplay *> displays;
        TNwOscill *oscill = nullptr;
        std::vector<TNwLed *> leds;
        // Each shape is tested against all three types; if several oscillographs exist, the last
        // one found is kept.
        for (int i = 0; i < shapes->Count(); ++i) {
            if (auto *d = dynamic_cast<TNwDisplay *>(shapes->ShapeAt(i)))
                displays.push_back(d);
            if (auto *o = dynamic_cast<TNwOscill *>(shapes->ShapeAt(i)))
                oscill = o;
            if (auto *l = dynamic_cast<TNwLed *>(shapes->ShapeAt(i)))
                leds.push_back(l);
        }
        ASSERT_NE(oscill, nullptr);
        ASSERT_FALSE(displays.empty());
        // Live means every display has a non-empty text that is not its error text, and the curve
        // holds at least 12 points, within 30 s.
        const bool live = TestUtil::waitFor(
            [&] {
                for (TNwDisplay *d : displays)
                    if (d->Text().isEmpty() || d->Text() == d->ErrorText())
                        return false;
                return oscill->Count() >= 12;
            },
            30000);
        QStringList texts;
        for (TNwDisplay *d : displays)
            texts << d->Text();
        // On timeout the message lists every display's text joined by '|' and the curve's point
        // count.
        ASSERT_TRUE(live) << texts.join(QLatin1Char('|')).toStdString() << " curve " << oscill->Count();
        EXPECT_EQ(oscill->NoDataCount(), 0);
        // Every terminal runs: the run lamps (Param 6) are on, no alarm lamp is.
        for (TNwLed *led : leds) {
            EXPECT_TRUE(led->Valid());
            // A lamp must be on exactly when its Param is 6.
            EXPECT_EQ(led->State() != 0, led->Param() == 6) << led->Vid() << " " << led->Param();
        }
        // The terminals report figures of their own: no two feed the same productivity.
        QStringList productivity;
        // The three peers run 2 + 1 + 2 = 5 slaves, so five Param 3 displays with vid up to 5 are
        // expected.
        for (TNwDisplay *d : displays)
            if (d->Param() == 3 && d->Vid() <= 5)
                productivity << d->Text();
        ASSERT_EQ(productivity.size(), 5);
        // The size stays 5 only if all five texts differ.
        productivity.removeDuplicates();
        EXPECT_EQ(productivity.size(), 5) << productivity.join(QLatin1Char('|')).toStdString();
        // For the picture, some history on the curve.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            TestUtil::waitFor([&] { return oscill->Count() >= 40; }, 30000);
        // Saved on every platform; only xcb waits for the longer curve first.
        saveScreenshot(*ws.mainWindow, QStringLiteral("scheme.png"));
    }
    TMsgBox::setAnswerer({});
    QDir::setCurrent(saved);
    ResetConfigRootForTests();
}
