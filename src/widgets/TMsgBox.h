#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the program goes through here, so that tests can answer them.
class TMsgBox
{
public:
    struct Request
    {
        QString text;
        QString caption;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    };
    using Answerer = std::function<QMessageBox::StandardButton(const Request &)>;

    static QMessageBox::StandardButton show(QWidget *parent, const QString &text, const QString &caption,
                                            QMessageBox::StandardButtons buttons, QMessageBox::Icon icon);
    static void error(QWidget *parent, const QString &text, const QString &caption = QString());
    static void info(QWidget *parent, const QString &text, const QString &caption = QString());

    // Caption of a box that names none: the application title. It is not the application display name,
    // which the X11 platform would append to the title of every window.
    static void setDefaultCaption(const QString &caption);
    static QString defaultCaption();

    // Test hook: when set, no box is shown and the answerer decides.
    static void setAnswerer(Answerer answerer);
};
