/*
 * Tests the login dialog against a real TStaff. Before each test the fixture sends every message
 * box to a recorder that answers Ok. It also sets OnLogin to log what it receives as
 * "login|password" and pass it on to staff.TryLogin, then shows the form and makes it the active
 * window. The tests cover the captions and starting focus, trimming of blanks, a failed login, a
 * missing handler, keyboard navigation and Escape.
 */
#include "TFormLogin.h"
#include "TMsgBox.h"
#include "TStaff.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class LoginDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No real modal box opens. Each request is stored in boxes so a test can check its text,
        // caption and icon.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
        // seen shows exactly what reached the handler. This lets a test prove blanks were trimmed
        // before the call, not inside TryLogin.
        form.OnLogin = [this](const QString &login, const QString &password) {
            seen << login + QLatin1Char('|') + password;
            return staff.TryLogin(login, password);
        };
        form.show();
        QApplication::setActiveWindow(&form);
        // The focus and key tests depend on the form being the active window. The ASSERT stops the
        // test here if it never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // Clears the answerer so later boxes are not sent to this fixture's vector after it is
    // destroyed.
    void TearDown() override { TMsgBox::setAnswerer({}); }

    TStaff staff;
    TFormLogin form;
    QStringList seen;
    std::vector<TMsgBox::Request> boxes;
};
} // namespace

TEST_F(LoginDialogTest, CaptionsAndStartingFocus)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("КАРНЕЛ-2 Регистрация"));
    EXPECT_EQ(form.ButtonOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.ButtonCancel->text(), QStringLiteral("Отмена"));
    QStringList labels;
    for (const QLabel *l : form.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Пользователь")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Пароль")));
    EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(QApplication::focusWidget(), form.EditLogin);
}

TEST_F(LoginDialogTest, BlanksAroundInputAreIgnored)
{
    form.EditLogin->setText(QStringLiteral("  Admin "));
    form.EditPassword->setText(QStringLiteral(" Tilda  "));
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    // "  Admin " and " Tilda  " arrive as "Admin|Tilda": both fields are trimmed and the handler
    // is called once.
    EXPECT_EQ(seen, QStringList{QStringLiteral("Admin|Tilda")});
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(staff.CurrentName(), QStringLiteral("Администратор"));
    // The dialog opens empty next time.
    EXPECT_TRUE(form.EditLogin->text().isEmpty());
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
}

TEST_F(LoginDialogTest, WrongPasswordKeepsDialogOpen)
{
    // The login differs only in case from the one accepted elsewhere, and the password differs
    // only in case. Only this pair fails, so the password comparison is case-sensitive and the
    // login comparison is not.
    form.EditLogin->setText(QStringLiteral("admin"));
    form.EditPassword->setText(QStringLiteral("tilda"));
    form.ButtonOKClick();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ошибка регистрации оператора"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form.EditLogin->text(), QStringLiteral("admin"));
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    // After a failure the login is kept, the password is cleared and focus moves to the password
    // field, ready for a retry.
    EXPECT_EQ(QApplication::focusWidget(), form.EditPassword);
    EXPECT_TRUE(staff.CurrentName().isEmpty());
}

TEST_F(LoginDialogTest, WithoutHandlerNobodyLogsIn)
{
    // With no handler, OK counts as a failed login: one error box, and the dialog stays open.
    form.OnLogin = nullptr;
    form.EditLogin->setText(QStringLiteral("admin"));
    form.EditPassword->setText(QStringLiteral("Tilda"));
    form.ButtonOKClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(LoginDialogTest, EnterWalksTheFieldsAndLogsIn)
{
    QTest::keyClicks(form.EditLogin, QStringLiteral("admin"));
    // Return in the login field only moves focus. Enter in the password field submits the login.
    QTest::keyClick(form.EditLogin, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form.EditPassword);
    QTest::keyClicks(form.EditPassword, QStringLiteral("Tilda"));
    QTest::keyClick(form.EditPassword, Qt::Key_Enter);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(staff.CurrentRights(), 15u);
}

TEST_F(LoginDialogTest, EscapeCancelsAndEmptiesFields)
{
    form.EditLogin->setText(QStringLiteral("admin"));
    form.EditPassword->setText(QStringLiteral("Tilda"));
    // Escape rejects without calling the handler and clears both fields, just as a successful OK
    // does.
    QTest::keyClick(form.EditPassword, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(form.EditLogin->text().isEmpty());
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
}
