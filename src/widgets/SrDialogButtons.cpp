/*
 * Builds the OK/Cancel row shared by the small dialogs and hands both new buttons back through the
 * out-pointers.
 */
#include "SrDialogButtons.h"

#include <QBoxLayout>
#include <QPushButton>

void AddOkCancelRow(QWidget *dialog, QBoxLayout *layout, const QString &okText, QPushButton **ok,
                    QPushButton **cancel)
{
    auto *row = new QHBoxLayout;
    // The stretch comes before the buttons, so it takes the spare width and pushes them to the
    // right edge.
    row->addStretch(1);
    *ok = new QPushButton(okText, dialog);
    (*ok)->setObjectName(QStringLiteral("ButtonOk"));
    (*ok)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    (*cancel)->setObjectName(QStringLiteral("ButtonCancel"));
    row->addWidget(*ok);
    row->addWidget(*cancel);
    layout->addLayout(row);
}
