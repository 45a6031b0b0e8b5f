/*
 * Runs the non-modal progress dialog of database connection attempts. ShowProgress sets the text,
 * shows the window and processes pending events, so the dialog paints even while the caller keeps
 * the event loop busy. The cancel button and Escape set CancelRequested for the caller to poll
 * between attempts, and each showing clears it again. ShowFailure uses a static flag so that at
 * most one failure box is open at a time.
 */
#include "TFormDbConnect.h"

#include "TMsgBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QVBoxLayout>

TFormDbConnect::TFormDbConnect(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormDbConnect"));
    setWindowTitle(QStringLiteral("Ожидание..."));
    setModal(false);

    LabelMessage = new QLabel(QStringLiteral("Подключение"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setWordWrap(true);
    LabelMessage->setMinimumWidth(320);

    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    // Hidden until a caller shows it; reject only asks to stop while it is visible.
    ButtonCancel->setVisible(false);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormDbConnect::ButtonCancelClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelMessage, 1);
    layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);
}

void TFormDbConnect::ShowProgress(const QString &text)
{
    LabelMessage->setText(text);
    show();
    QCoreApplication::processEvents();
}

void TFormDbConnect::ButtonCancelClick()
{
    setWindowTitle(QStringLiteral("Отмена операции..."));
    QCoreApplication::processEvents();
    // The flag is set after the new title has had a chance to repaint.
    CancelRequested = true;
}

void TFormDbConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The size is fitted to the current text first, so rect() is right when the dialog is centred.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TFormDbConnect::reject()
{
    // Escape must not hide the dialog behind a running attempt: it asks to stop, like the button.
    if (ButtonCancel->isVisible())
        ButtonCancelClick();
}

void TFormDbConnect::FormShow()
{
    // A request left from an earlier command would otherwise stop the next one at its first check.
    CancelRequested = false;
}

QMessageBox::StandardButton TFormDbConnect::ShowFailure(const QString &text, const QString &caption,
                                                        QMessageBox::StandardButtons buttons,
                                                        QMessageBox::Icon icon)
{
    // A call made from inside the open box's own event loop lands here and answers Cancel without
    // showing anything.
    if (s_boxOpen)
        return QMessageBox::Cancel;
    // The rollback puts the flag back to false on return, and also when the box throws.
    QScopedValueRollback<bool> open(s_boxOpen, true);
    return TMsgBox::show(nullptr, text, caption, buttons, icon);
}
