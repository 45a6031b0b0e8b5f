#pragma once

#include "TProcessModule.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// Asks which kind of object to add to a typed collection.
class TFormSelectItemClass : public QDialog, public TProcessModule<TFormSelectItemClass>
{
    Q_OBJECT
public:
    explicit TFormSelectItemClass(QWidget *parent = nullptr);

    // The dialog of the process, created on first use as a child of owner when start-up made none.
    static TFormSelectItemClass *Get(QWidget *owner = nullptr);

    // Shows the entries modally; the position of the chosen entry on OK, -1 otherwise.
    int Execute(const QStringList &entries);

    QListWidget *ListBoxType = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateOk();
};
