#pragma once

#include "TProcessModule.h"

#include <QDialog>
#include <QMessageBox>

class QLabel;
class QPushButton;

// Progress dialog of the database module: shows the connection attempts of an interactive command
// and lets the operator stop further attempts. Created once at start-up, never modal.
class TFormDbConnect : public QDialog, public TProcessModule<TFormDbConnect>
{
    Q_OBJECT
public:
    explicit TFormDbConnect(QWidget *parent = nullptr);

    QLabel *LabelMessage = nullptr;
    QPushButton *ButtonCancel = nullptr;
    bool CancelRequested = false;

    // Shows the text without blocking and lets the dialog paint itself.
    void ShowProgress(const QString &text);
    // A message box of the connection path, at most one at a time: while one waits for its operator,
    // the workstation goes on retrying (the hour table reads again on every stored batch and shift
    // change), and an unattended one must not pile up boxes. A failure meanwhile is only logged; the
    // answer is then Cancel.
    static QMessageBox::StandardButton ShowFailure(const QString &text, const QString &caption,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::Icon icon);
    void ButtonCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FormShow();

    static inline bool s_boxOpen = false;
};
