/*
 * Every message box passes through show, which either asks a test answerer or runs a modal
 * QMessageBox. The answerer and the default caption live in function-local statics shared by all
 * callers.
 */
#include "TMsgBox.h"

#include <QApplication>

namespace {
TMsgBox::Answerer &answerer()
{
    static TMsgBox::Answerer a;
    return a;
}

QString &defaultCaptionText()
{
    static QString caption;
    return caption;
}
} // namespace

QMessageBox::StandardButton TMsgBox::show(QWidget *parent, const QString &text, const QString &caption,
                                          QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    // An empty std::function means no answerer is set. A set answerer receives the request, and
    // its answer is returned without opening any window.
    if (answerer())
        return answerer()({text, caption, buttons, icon});
    // An empty caption falls back to the default caption.
    QMessageBox box(icon, caption.isEmpty() ? defaultCaption() : caption, text, buttons, parent);
    // For standard buttons, exec returns the button that was clicked.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void TMsgBox::error(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, text, caption, QMessageBox::Ok, QMessageBox::Critical);
}

void TMsgBox::info(QWidget *parent, const QString &text, const QString &caption)
{
    show(parent, text, caption, QMessageBox::Ok, QMessageBox::Information);
}

void TMsgBox::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

void TMsgBox::setDefaultCaption(const QString &caption)
{
    defaultCaptionText() = caption;
}

QString TMsgBox::defaultCaption()
{
    return defaultCaptionText();
}
