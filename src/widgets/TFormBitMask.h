#pragma once

#include "TProcessModule.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// Edits an integer as a set of named bits: one check box per name, bit 0 first.
class TFormBitMask : public QDialog, public TProcessModule<TFormBitMask>
{
    Q_OBJECT
public:
    explicit TFormBitMask(QWidget *parent = nullptr);

    // The dialog of the process, created on first use as a child of owner when start-up made none.
    static TFormBitMask *Get(QWidget *owner = nullptr);

    // Shows the bits of value named by bitNames (split at ";", blanks belong to the names) and, on OK,
    // sets value to exactly the ticked bits. Returns the dialog result.
    int EditBitMask(qint64 &value, const QString &caption, const QString &bitNames);

    QListWidget *CheckListBoxBits = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
};
