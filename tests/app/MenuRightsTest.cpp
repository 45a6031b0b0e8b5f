/*
 * Drives the main window through its menu commands under different operator rights and checks both
 * what the menu shows and what the handlers do when called directly. The fixture runs each test in
 * a temporary current directory. It replaces message boxes with an answerer that records their
 * texts in boxes and returns Ok, so no box blocks a test. start shows the window and waits until
 * it has started; loginWith then adds an operator and logs in through the command-line path before
 * rights are applied. modalDuring catches the modal dialog a command opens, records its caption
 * and closes it.
 */
#include "TConvPlant.h"
#include "TFormConvDb.h"
#include "TFormQuarvel.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"
#include "TStaff.h"

#include "TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The caption of the modal window that the call opens (then closed with the given result), or empty.
QString modalDuring(const std::function<void()> &call, int result = QDialog::Rejected)
{
    // Stays empty when no modal dialog appears, which is what the tests compare against when a
    // command must do nothing.
    QString caption;
    // A timer of this call only: when the command opens nothing, it must not fire later inside another
    // test's event loop and write to a caption that no longer exists.
    QTimer timer;
    timer.setSingleShot(true);
    // A zero-delay single shot fires only once an event loop runs, which happens inside call()
    // when it opens a modal dialog with its own loop. The slot then waits up to 5 s for the dialog
    // to become active, and closing it with result returns control to call().
    QObject::connect(&timer, &QTimer::timeout, [&caption, result] {
        TestUtil::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            dialog->done(result);
        }
    });
    timer.start(0);
    call();
    return caption;
}

class MenuRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Called after each change of current directory, here and again in TearDown.
        ResetConfigRootForTests();
        // Records every message box text instead of showing it; TearDown clears the answerer so
        // the lambda capturing this does not outlive the fixture.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }

    void start(TFormQuarvel &window)
    {
        window.show();
        // Later checks need the window fully started; a start that takes longer than 5 s fails the
        // test here.
        ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    }
    // An operator "op" / "pw" with the given rights, logged in as at start-up.
    void loginWith(TFormQuarvel &window, quint32 rights)
    {
        // The login and password match the -Login:op and -Password:pw arguments below, and the
        // name carries the rights value.
        TOperator *op = window.Plant()->Staff()->add();
        op->SetName(QStringLiteral("Оператор %1").arg(rights));
        op->SetLogin(QStringLiteral("op"));
        op->SetPassword(QStringLiteral("pw"));
        op->SetRights(rights);
        window.LoginFromCommandLine({QStringLiteral("-Login:op"), QStringLiteral("-Password:pw")});
        // Called after the login so the menus reflect the new operator's rights before any check.
        window.ApplyRights();
    }

    QTemporaryDir dir;
    QString previous;
    QStringList boxes;
};

struct RightsCase
{
    bool loggedIn;
    quint32 rights;
};

class MenuRightsTable : public MenuRights, public ::testing::WithParamInterface<RightsCase>
{
};
} // namespace

TEST_P(MenuRightsTable, CommandsFollowTheRightsWhenShownAndWhenRun)
{
    const RightsCase c = GetParam();
    TFormQuarvel window;
    start(window);
    if (c.loggedIn)
        loginWith(window, c.rights);
    ASSERT_EQ(window.MainConfig()->CurrentRights(), c.rights);
    // Bit 4 gates the plant command, bit 8 the database form and bit 16 the three workstation
    // commands. For example, rights 15 give plant and db but not arm, and 16 gives arm only.
    const bool plant = c.rights & 4, db = c.rights & 8, arm = c.rights & 16;

    // These commands are shown and enabled in every case, including the one with no login.
    for (QAction *a :
         {window.MenuItemLogin, window.MenuItemLogout, window.MenuItemClose, window.MenuItemForceJournals,
          window.MenuItemMainConfig, window.MenuItemField, window.MenuItemDoc, window.MenuItemAbout})
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(window.MenuItemPlant->isVisible(), plant);
    EXPECT_EQ(window.MenuItemPlant->isEnabled(), plant);
    EXPECT_EQ(window.MenuItemConvDb->isVisible(), db);
    EXPECT_EQ(window.MenuItemConvDb->isEnabled(), db);
    for (QAction *a : {window.MenuItemArm, window.MenuItemSetupArm, window.MenuItemSaveTabs}) {
        EXPECT_EQ(a->isVisible(), arm) << a->text().toStdString();
        EXPECT_EQ(a->isEnabled(), arm) << a->text().toStdString();
    }

    // The handlers themselves check the right, whichever way they are reached.
    EXPECT_EQ(modalDuring([&] { window.MenuItemPlantClick(); }),
              plant ? QStringLiteral("Предприятие") : QString());
    // The form counts as opened only if it exists and is visible; without the right it may never
    // be created.
    window.MenuItemConvDbClick();
    EXPECT_EQ(window.FormConvDb() != nullptr && window.FormConvDb()->isVisible(), db);
    window.MenuItemSetupArmClick();
    // The workstation setup command opens no message box, with or without the right.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    window.MenuItemSaveTabsClick();
    // Saving tabs reports exactly one message when allowed; boxes is then cleared so later counts
    // start from zero.
    EXPECT_EQ(boxes.size(), arm ? 1 : 0) << boxes.join('|').toStdString();
    boxes.clear();
    EXPECT_EQ(modalDuring([&] { window.MenuItemArmClick(); }), arm ? QStringLiteral("АРМ") : QString());

    // Logging out takes every right away again, and closes an open hour editor.
    window.MenuItemLogoutClick();
    EXPECT_FALSE(window.MenuItemPlant->isVisible());
    EXPECT_FALSE(window.MenuItemConvDb->isVisible());
    EXPECT_FALSE(window.MenuItemArm->isVisible());
    // The form may never have been created in cases without the database right.
    if (window.FormConvDb()) {
        EXPECT_FALSE(window.FormConvDb()->isVisible());
    }
    window.MenuItemConvDbClick();
    EXPECT_TRUE(!window.FormConvDb() || !window.FormConvDb()->isVisible());
    EXPECT_EQ(modalDuring([&] { window.MenuItemPlantClick(); }), QString());
}

// The cases are: not logged in; logged in with no rights; rights 15, which lacks bit 16; 16 alone;
// and 31, with all five low bits set.
INSTANTIATE_TEST_SUITE_P(Table, MenuRightsTable,
                         ::testing::Values(RightsCase{false, 0}, RightsCase{true, 0}, RightsCase{true, 15},
                                           RightsCase{true, 16}, RightsCase{true, 31}));

TEST_F(MenuRights, DisabledCommandDoesNothingWhenTriggered)
{
    TFormQuarvel window;
    start(window);
    // A shortcut or any other trigger of a hidden command: nothing opens.
    window.MenuItemConvDb->trigger();
    // Without a login the form is never created at all, not merely hidden.
    EXPECT_EQ(window.FormConvDb(), nullptr);
    EXPECT_EQ(modalDuring([&] { window.MenuItemPlant->trigger(); }), QString());
}

TEST_F(MenuRights, FailedPlantSaveIsReportedWithTheLoaderText)
{
    // A folder where the plant file should be: the save cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Project/plant.xml")));
    TFormQuarvel window;
    start(window);
    loginWith(window, 15);
    boxes.clear();
    // Accepting the plant dialog starts the save, which fails. The single recorded box must be the
    // fixed first line followed by the plant's own LastError text.
    EXPECT_EQ(modalDuring([&] { window.MenuItemPlantClick(); }, QDialog::Accepted),
              QStringLiteral("Предприятие"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Предприятие не сохранено:\n"))) << boxes[0].toStdString();
    EXPECT_EQ(boxes[0].mid(boxes[0].indexOf('\n') + 1), window.Plant()->LastError());
    // A non-empty error keeps the previous check from passing with two empty strings.
    EXPECT_FALSE(window.Plant()->LastError().isEmpty());
}

TEST_F(MenuRights, TabsAreFlatButtonsWithPictures)
{
    TFormQuarvel window;
    start(window);
    const QTabBar *bar = window.PageControl1->tabBar();
    // The reports tab is the one shown at start.
    EXPECT_EQ(window.PageControl1->currentWidget(), window.TabSheetReports);
    EXPECT_FALSE(bar->drawBase());
    // Only the first two tabs are checked; each needs an icon and a height of at least 32 px.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(bar->tabIcon(i).isNull()) << i;
        EXPECT_GE(bar->tabRect(i).height(), 32) << i;
    }
}
