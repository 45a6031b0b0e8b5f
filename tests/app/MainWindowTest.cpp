/*
 * Tests of the operator workstation's main window: closing under the close-mode rules, end of
 * session, activation by a second copy, the shift menu's keys per tab, the charts' first drawing,
 * the caption, menus and rights with nobody logged in, the analysis lists, and the workspace tabs'
 * pictures. Each fixture test runs in its own temporary working directory, with every message box
 * answered by a stub that counts the questions, keeps the last text and returns a preset reply.
 * Each test builds a TFormQuarvel, shows it and waits up to 5 s for Started() before it acts on
 * the window.
 */
#include "TArmTabCollection.h"
#include "TDataModuleArm.h"
#include "TFormQuarvel.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TWinMessage.h"

#include "TestUtil.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// What the stubbed message box has seen and what it answers.
struct Answer
{
    int asked = 0;
    // The button returned to every question. A test sets it before the action that asks.
    QMessageBox::StandardButton reply = QMessageBox::Ok;
    QString lastText;
};

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Files the window looks up relative to the working directory come from here, such as the
        // Project/arm.xml and Project/plant.xml that the tests write into dir.
        QDir::setCurrent(dir.path());
        // The lambda captures this, so it counts only into this fixture's Answer.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            ++answer.asked;
            answer.lastText = r.text;
            return answer.reply;
        });
    }
    // The answerer is cleared here because its lambda holds a pointer to a fixture that is about
    // to be destroyed.
    void TearDown() override { TMsgBox::setAnswerer({}); }

    QTemporaryDir dir;
    Answer answer;
};
} // namespace

// One row of the close table: the setting, how the close is asked for, the reply, and what must
// follow.
struct CloseCase
{
    bool closeDenied;
    bool viaMenu; // "Закрыть программу" instead of the title-bar button
    QMessageBox::StandardButton reply;
    // How many times the confirmation is asked: 0 or 1 in the table.
    int expectedQuestions;
    bool expectClosed;
    bool expectMinimized;
    // TFormQuarvel::CloseMode() after the attempt.
    TFormQuarvel::TCloseMode expectedMode;
};

class CloseModeTest : public MainWindowTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(CloseModeTest, FollowsCloseModeTable)
{
    const CloseCase &c = GetParam();
    TFormQuarvel window;
    window.MainConfig()->CloseDenied = c.closeDenied;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    // The reply is set only after start-up has finished, so that it applies to the close question.
    answer.reply = c.reply;

    if (c.viaMenu)
        window.MenuItemCloseClick();
    else
        window.close();

    EXPECT_EQ(answer.asked, c.expectedQuestions);
    // A minimised window still counts as visible here, so a minimising row expects expectClosed
    // false.
    EXPECT_EQ(!window.isVisible(), c.expectClosed);
    EXPECT_EQ(window.isMinimized(), c.expectMinimized);
    EXPECT_EQ(window.CloseMode(), c.expectedMode);
    if (c.expectedQuestions) {
        EXPECT_EQ(answer.lastText, QStringLiteral("Закрыть АРМ оператора?"));
    }
}

// With CloseDenied off, both ways of closing ask once and leave cmConfirm, and Ok closes the
// window. With it on, the title-bar button asks nothing and minimises (cmMinimize). The menu still
// asks once: Ok closes under cmConfirm, while Cancel keeps the window open and the mode at
// cmMinimize.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseModeTest,
    ::testing::Values(CloseCase{false, false, QMessageBox::Ok, 1, true, false, TFormQuarvel::cmConfirm},
                      CloseCase{false, false, QMessageBox::Cancel, 1, false, false, TFormQuarvel::cmConfirm},
                      CloseCase{false, true, QMessageBox::Cancel, 1, false, false, TFormQuarvel::cmConfirm},
                      CloseCase{true, false, QMessageBox::Ok, 0, false, true, TFormQuarvel::cmMinimize},
                      CloseCase{true, true, QMessageBox::Ok, 1, true, false, TFormQuarvel::cmConfirm},
                      CloseCase{true, true, QMessageBox::Cancel, 1, false, false, TFormQuarvel::cmMinimize}));

// A cancelled close leaves nothing that skips the question: two closes ask twice, and the window
// stays shown.
TEST_F(MainWindowTest, CancelledCloseAsksAgainNextTime)
{
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    answer.reply = QMessageBox::Cancel;
    window.close();
    window.close();
    EXPECT_EQ(answer.asked, 2);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, EndOfSessionClosesWithoutAsking)
{
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    // The end of a session closes without a question and sets cmShutdown.
    window.QueryEndSession();
    EXPECT_EQ(window.CloseMode(), TFormQuarvel::cmShutdown);
    EXPECT_EQ(answer.asked, 0);
}

// A second copy brings the window forward without changing its maximised state: a minimised window
// comes back as it was before, a hidden one is shown.
TEST_F(MainWindowTest, ActivationRestoresAMinimisedWindowAndKeepsItMaximised)
{
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    // Each case pairs a starting state with the state expected after UM_ACTIVATE. For example,
    // minimised over maximised comes back maximised, while a plain minimised window comes back to
    // no state.
    struct Case
    {
        Qt::WindowStates before, after;
    } cases[] = {
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowNoState, Qt::WindowNoState},
    };
    for (const Case &c : cases) {
        window.setWindowState(c.before);
        // The predicate is always false, so this only processes events for 50 ms and lets the new
        // state settle before the message is posted.
        TestUtil::waitFor([] { return false; }, 50);
        PostWinMessage(&window, UM_ACTIVATE);
        // WindowActive is masked out because focus is up to the window manager and is not part of
        // the expected state.
        EXPECT_TRUE(
            TestUtil::waitFor([&] { return (window.windowState() & ~Qt::WindowActive) == c.after; }, 2000))
            << "from state " << int(c.before) << " to " << int(window.windowState());
        EXPECT_TRUE(window.isVisible());
    }
    window.hide();
    PostWinMessage(&window, UM_ACTIVATE);
    EXPECT_TRUE(TestUtil::waitFor([&] { return window.isVisible(); }, 2000)) << "a hidden window is shown";
}

// The shift keys act on the workspace tabs only; while the reports or charts tab is shown the "Смена"
// menu does not offer them, and they come back with a workspace tab.
TEST_F(MainWindowTest, ShiftMenuShowsItsKeysOnlyWhereTheyAct)
{
    // One saved tab gives the window a workspace page besides the reports and charts pages.
    TArmTabCollection saved;
    saved.add()->SetTitle(QStringLiteral("Схема"));
    QDir().mkpath(dir.filePath(QStringLiteral("Project")));
    ASSERT_EQ(saved.SaveToFile(dir.filePath(QStringLiteral("Project/arm.xml"))), QString());
    // The data module is built before the window, and its ActionShedulePrev is checked at the end.
    TDataModuleArm arm;
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    const QList<QAction *> shift = window.MenuItemDuty->actions();
    ASSERT_EQ(shift.size(), 5);
    QTabWidget *pages = window.PageControl1;
    int workspace = -1;
    // Keeps the last page that is neither the reports page nor the charts page.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i) != window.TabSheetReports && pages->widget(i) != window.TabSheetCharts)
            workspace = i;
    ASSERT_GE(workspace, 0);
    struct Step
    {
        QWidget *page;
        bool keys;
    } steps[] = {{window.TabSheetReports, false},
                 {pages->widget(workspace), true},
                 {window.TabSheetCharts, false},
                 {pages->widget(workspace), true}};
    // The steps alternate between the pages, so the keys must disappear and come back twice. Each
    // action's shortcut is empty exactly when step.keys is false.
    for (const Step &step : steps) {
        pages->setCurrentWidget(step.page);
        SCOPED_TRACE(pages->tabText(pages->currentIndex()).toStdString());
        for (const QAction *a : shift)
            EXPECT_EQ(a->shortcut().isEmpty(), !step.keys) << a->text().toStdString();
    }
    // After the return to a workspace tab, the data module's "previous" action still carries
    // Ctrl+P.
    EXPECT_EQ(arm.ActionShedulePrev->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
}

// The charts draw the first time their tab is shown, not only after "Обновить"; later visits leave
// them as they are.
TEST_F(MainWindowTest, ChartsDrawWhenTheirTabIsFirstShown)
{
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    int refreshes = 0;
    // A chart refresh is counted as a click signal of ButtonUpdateCharts. The first show of the
    // charts tab gives 1, and later visits must leave it at 1.
    QObject::connect(window.ButtonUpdateCharts, &QPushButton::clicked, [&refreshes] { ++refreshes; });
    window.PageControl1->setCurrentWidget(window.TabSheetReports);
    EXPECT_EQ(refreshes, 0);
    window.PageControl1->setCurrentWidget(window.TabSheetCharts);
    EXPECT_EQ(refreshes, 1);
    window.PageControl1->setCurrentWidget(window.TabSheetReports);
    window.PageControl1->setCurrentWidget(window.TabSheetCharts);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(MainWindowTest, CaptionMenuAndRightsWithoutOperator)
{
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("КАРНЕЛ-2 АРМ оператора вер.2.5.11.0"));
    EXPECT_EQ(window.PageControl1->tabText(0), QStringLiteral("Отчеты"));
    EXPECT_EQ(window.PageControl1->tabText(1), QStringLiteral("Графики"));
    EXPECT_EQ(window.MenuItemAbout->shortcut(), QKeySequence(Qt::Key_F1));
    // Nobody logged in: the rights-dependent commands are hidden, settings and field stay.
    EXPECT_FALSE(window.MenuItemPlant->isVisible());
    EXPECT_FALSE(window.MenuItemConvDb->isVisible());
    EXPECT_FALSE(window.MenuItemArm->isVisible());
    EXPECT_TRUE(window.MenuItemMainConfig->isVisible());
    EXPECT_TRUE(window.MenuItemField->isVisible());

    // The screenshot is also saved next to the binaries. Its width shows the window is laid out at
    // a usable size.
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 800);
    shot.save(QDir(TestUtil::binDir()).filePath(QStringLiteral("main-window.png")));
}

TEST_F(MainWindowTest, AnalysisListsShowTheReportPlantsViews)
{
    // The demo plant: five conveyor views and one summator.
    const QString demo = TestUtil::sourceDir() + QStringLiteral("/examples/demo/Project/plant.xml");
    ASSERT_TRUE(
        TestUtil::writeFile(dir.filePath(QStringLiteral("Project/plant.xml")), TestUtil::readFile(demo)));
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    EXPECT_FALSE(window.PanelPlantTitle->text().isEmpty());
    EXPECT_EQ(window.PanelConvsTitle->text(), window.PanelPlantTitle->text());
    // The demo plant gives six views (five conveyors and one summator) and five conveyors.
    ASSERT_EQ(window.CheckListBoxViews->count(), 6);
    ASSERT_EQ(window.CheckListBoxConvs->count(), 5);
    EXPECT_TRUE(window.CheckListBoxViews->item(0)->text().contains(QStringLiteral(" / ")));
    for (int i = 0; i < window.CheckListBoxViews->count(); ++i)
        EXPECT_EQ(window.CheckListBoxViews->item(i)->checkState(), Qt::Unchecked);
    // Only the first conveyor starts checked and current; the first two rows are checked for this.
    EXPECT_EQ(window.CheckListBoxConvs->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(window.CheckListBoxConvs->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(window.CheckListBoxConvs->currentRow(), 0);
}

TEST_F(MainWindowTest, WorkspaceTabsShowThePicturesTheirImageIndexNames)
{
    TArmTabCollection saved;
    // Index 2 is inside the image list, while -1 and 99 are outside it and must give no icon.
    const int indexes[] = {2, -1, 99};
    for (int i : indexes) {
        TArmTabItem *tab = saved.add();
        tab->SetTitle(QStringLiteral("Вкладка %1").arg(i));
        tab->SetTabIndex(-1);
        tab->SetImageIndex(i);
    }
    QDir().mkpath(dir.filePath(QStringLiteral("Project")));
    ASSERT_EQ(saved.SaveToFile(dir.filePath(QStringLiteral("Project/arm.xml"))), QString());

    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    QTabWidget *pages = window.PageControl1;
    // Five pages: reports, charts and the three saved tabs.
    ASSERT_EQ(pages->count(), 5);
    ASSERT_GE(window.ImageListTabs.size(), 9);
    // Looks a tab up by its title. If no tab has that title, it records a failure and returns a
    // null icon.
    auto iconOf = [&](const QString &title) {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == title)
                return pages->tabIcon(i);
        ADD_FAILURE() << "no tab " << title.toStdString();
        return QIcon();
    };
    // Equal cache keys mean the tab carries the list's own icon, not a copy drawn again.
    EXPECT_EQ(iconOf(QStringLiteral("Вкладка 2")).cacheKey(), window.ImageListTabs[2].cacheKey());
    EXPECT_TRUE(iconOf(QStringLiteral("Вкладка -1")).isNull());
    EXPECT_TRUE(iconOf(QStringLiteral("Вкладка 99")).isNull());
    EXPECT_EQ(iconOf(QStringLiteral("Отчеты")).cacheKey(), window.ImageListTabs[0].cacheKey());
    EXPECT_EQ(iconOf(QStringLiteral("Графики")).cacheKey(), window.ImageListTabs[1].cacheKey());
    // Every picture of the list is drawn: none is empty or blank.
    for (int i = 0; i < window.ImageListTabs.size(); ++i) {
        const QImage image = window.ImageListTabs[i].pixmap(20, 20).toImage();
        EXPECT_FALSE(image.isNull()) << i;
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 40) << i;
    }
}
