#pragma once

#include "TProcessModule.h"

#include <QDialog>

// Placeholder dialog: created in the start-up order, filled in with the configuration editor.
class TFormSelectItemClass : public QDialog, public TProcessModule<TFormSelectItemClass>
{
    Q_OBJECT
public:
    explicit TFormSelectItemClass(QWidget *parent = nullptr);
};
