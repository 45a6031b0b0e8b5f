/*
 * Runs the main window in a temporary working directory, with message-box texts collected in
 * boxes. A table-driven test passes command-line arguments to LoginFromCommandLine and checks the
 * status bar labels, StatusText and rights. Another test uses the menu: the modal login dialog is
 * answered through a queued callback, then a failed attempt follows, then a logout, with the menu
 * items' visibility checked after each.
 */
#include "TFormLogin.h"
#include "TFormQuarvel.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
class LoginMainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // The config root is reset after the directory change here, and again after the restore in
        // TearDown. Each change of directory is paired with a reset.
        ResetConfigRootForTests();
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
        window.show();
        // Waits up to 5000 ms for the window to report Started before any login is tried.
        ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }

    // What the status bar shows, read from its widgets.
    QString statusBarText()
    {
        QStringList texts;
        for (const QLabel *l : window.statusBar()->findChildren<QLabel *>())
            texts << l->text();
        // The texts are joined with '|', so an expected value with no '|' passes only if the bar
        // holds at most one label.
        return texts.join(QLatin1Char('|'));
    }

    // Answers the modal login dialog once it is open.
    void answerLogin(const QString &login, const QString &password)
    {
        // MenuItemLoginClick blocks in the dialog's modal loop. A zero-delay timer therefore runs
        // this callback only once that loop is spinning. If the login fails, the dialog stays
        // visible, and reject closes it so the click can return.
        QTimer::singleShot(0, &window, [this, login, password] {
            TFormLogin *form = window.FormLogin();
            ASSERT_NE(form, nullptr);
            ASSERT_TRUE(form->isVisible());
            form->EditLogin->setText(login);
            form->EditPassword->setText(password);
            form->ButtonOKClick();
            if (form->isVisible())
                form->reject();
        });
    }

    QTemporaryDir dir;
    QString previous;
    QStringList boxes;
    TFormQuarvel window;
};

// status is UTF-8 text compared after QString::fromUtf8; rights is the expected bit mask.
struct CmdCase
{
    QStringList args;
    const char *status;
    quint32 rights;
};

class LoginCommandLineTest : public LoginMainWindowTest, public ::testing::WithParamInterface<CmdCase>
{
};
} // namespace

TEST_P(LoginCommandLineTest, StatusBarShowsTheOperator)
{
    const CmdCase &c = GetParam();
    window.LoginFromCommandLine(c.args);
    EXPECT_EQ(statusBarText(), QString::fromUtf8(c.status));
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(c.status));
    EXPECT_EQ(window.MainConfig()->CurrentRights(), c.rights);
}

// The key prefix may be '-' or '/', key case is ignored, and "-passwordTilda" is read without a
// colon. A value given as a separate argument is not taken, a password in the wrong case fails,
// and no arguments leaves no operator.
INSTANTIATE_TEST_SUITE_P(Table, LoginCommandLineTest,
                         ::testing::Values(CmdCase{{"-Login:admin", "-Password:Tilda"}, "Администратор", 15},
                                           CmdCase{{"/LOGIN:Admin", "-passwordTilda"}, "Администратор", 15},
                                           CmdCase{{"-Login:admin", "-Password:tilda"}, "", 0},
                                           CmdCase{{"-Login", "admin", "-Password:Tilda"}, "", 0},
                                           CmdCase{{}, "", 0}));

TEST_F(LoginMainWindowTest, LoginCommandAppliesRightsLogoutRemovesThem)
{
    // Blanks around the login and its case are ignored here as well.
    answerLogin(QStringLiteral(" ADMIN "), QStringLiteral("Tilda"));
    window.MenuItemLoginClick();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(window.StatusText(), QStringLiteral("Администратор"));
    EXPECT_EQ(window.MainConfig()->CurrentRights(), 15u);
    EXPECT_TRUE(window.MenuItemPlant->isVisible());
    EXPECT_TRUE(window.MenuItemConvDb->isVisible());
    EXPECT_FALSE(window.MenuItemArm->isVisible());

    // A failed attempt afterwards keeps the operator.
    answerLogin(QStringLiteral("admin"), QStringLiteral("nope"));
    window.MenuItemLoginClick();
    // A failed attempt shows one error box and leaves the earlier operator and rights in place.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка регистрации оператора")});
    EXPECT_EQ(window.StatusText(), QStringLiteral("Администратор"));
    EXPECT_EQ(window.MainConfig()->CurrentRights(), 15u);

    // Logout clears the status text, resets the rights to 0 and hides the items the rights had
    // shown.
    window.MenuItemLogoutClick();
    EXPECT_TRUE(window.StatusText().isEmpty());
    EXPECT_EQ(window.MainConfig()->CurrentRights(), 0u);
    EXPECT_FALSE(window.MenuItemPlant->isVisible());
}
