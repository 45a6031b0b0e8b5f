#pragma once

#include <QLineEdit>
#include <QString>

class QWidget;

// The small "enter one value" dialog of the program, a Qt input dialog at least as wide as its
// caption needs: the window system shortens a caption that does not fit into the title bar, and a
// shortened caption ("Задат… фигур") no longer says what is asked.
QString SrInputText(QWidget *parent, const QString &caption, const QString &label, const QString &text,
                    bool *ok, QLineEdit::EchoMode mode = QLineEdit::Normal);
// Width a window needs for its caption to stand whole in a title bar of the default font, with room
// for the window's icon and buttons.
int SrCaptionWidth(const QString &caption);
// Widens the window to that width when it is narrower.
void SrFitCaption(QWidget *window);
