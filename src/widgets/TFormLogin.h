#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// Login dialog. The owner sets OnLogin before showing it; the dialog stays open until a login
// succeeds or the user cancels, and opens empty every time.
class TFormLogin : public QDialog
{
    Q_OBJECT
public:
    using TLoginEvent = std::function<bool(const QString &login, const QString &password)>;

    explicit TFormLogin(QWidget *parent = nullptr);

    TLoginEvent OnLogin;

    QLineEdit *EditLogin = nullptr;
    QLineEdit *EditPassword = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    void ButtonOKClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormActivate();
    void FormClose();
};
