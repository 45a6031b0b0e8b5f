#pragma once

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

// The right-aligned confirm/cancel row of the small dialogs: okText is their own caption ("OK", "Ok"),
// the cancel button reads "Отмена". The buttons are named ButtonOk and ButtonCancel; OK is the default.
void AddOkCancelRow(QWidget *dialog, QBoxLayout *layout, const QString &okText, QPushButton **ok,
                    QPushButton **cancel);
