#pragma once

#include "TProcessModule.h"

#include <QDialog>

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
    void ButtonCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void FormShow();
};
