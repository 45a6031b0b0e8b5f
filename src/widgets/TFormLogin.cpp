/*
 * Implements the login dialog. A key filter on each field and button turns Enter into moving
 * focus, or into a login attempt from the password field, and turns Escape into cancel.
 * ButtonOKClick asks OnLogin and either accepts or keeps the dialog open with an error. done
 * empties both fields on every close. The dialog is centred and focused on each show.
 */
#include "TFormLogin.h"

#include "TMsgBox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormLogin::TFormLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormLogin"));
    setWindowTitle(QStringLiteral("КАРНЕЛ-2 Регистрация"));
    // The dialog has a fixed size, a title bar and only a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    EditLogin = new QLineEdit(this);
    EditLogin->setObjectName(QStringLiteral("EditLogin"));
    EditPassword = new QLineEdit(this);
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    EditPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Enter is handled by the dialog itself (next field, or OK in the password field).
    ButtonOK->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    auto *labelLogin = new QLabel(QStringLiteral("Пользователь"), this);
    labelLogin->setBuddy(EditLogin);
    auto *labelPassword = new QLabel(QStringLiteral("Пароль"), this);
    labelPassword->setBuddy(EditPassword);
    form->addRow(labelLogin, EditLogin);
    form->addRow(labelPassword, EditPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Tab goes from login to password to OK to Cancel, matching the order Enter walks.
    setTabOrder(EditLogin, EditPassword);
    setTabOrder(EditPassword, ButtonOK);
    setTabOrder(ButtonOK, ButtonCancel);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormLogin::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Keyboard preview: the dialog sees every key before its controls do.
    for (QWidget *w : {static_cast<QWidget *>(EditLogin), static_cast<QWidget *>(EditPassword),
                       static_cast<QWidget *>(ButtonOK), static_cast<QWidget *>(ButtonCancel)})
        w->installEventFilter(this);
}

void TFormLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centring comes after the base showEvent, when the window's size is final, and is repeated on
    // every show.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    FormActivate();
}

void TFormLogin::FormActivate()
{
    EditLogin->setFocus(Qt::OtherFocusReason);
}

bool TFormLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in the password field tries to log in. In any other watched control, including the
        // buttons, Enter moves focus to the next control.
        if (enter && watched == EditPassword) {
            ButtonOKClick();
            return true;
        }
        if (enter) {
            focusNextChild();
            return true;
        }
        // Escape cancels from any control without reaching the control itself.
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keys that reach the dialog itself, not one of the filtered controls, get the same Escape and
// Enter handling.
void TFormLogin::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormLogin::ButtonOKClick()
{
    // Both fields are trimmed, so spaces before or after the text never reach OnLogin.
    const QString login = EditLogin->text().trimmed();
    const QString password = EditPassword->text().trimmed();
    // With no OnLogin set, every attempt counts as failed and the dialog stays open.
    if (OnLogin && OnLogin(login, password)) {
        accept();
        return;
    }
    // After a failure, only the password is cleared and focused, so the user can retype it under
    // the same login.
    EditPassword->clear();
    EditPassword->setFocus(Qt::OtherFocusReason);
    TMsgBox::show(this, QStringLiteral("Ошибка регистрации оператора"), QStringLiteral("Ошибка"),
                  QMessageBox::Ok, QMessageBox::Critical);
}

void TFormLogin::done(int result)
{
    // The fields are cleared before the base close runs, for OK, Cancel, Escape and the close
    // button alike.
    FormClose();
    QDialog::done(result);
}

void TFormLogin::FormClose()
{
    EditLogin->clear();
    EditPassword->clear();
}
