#pragma once

#include "TProcessModule.h"

#include <QDialog>

// Placeholder dialog: created in the start-up order, filled in with the configuration editor.
class TFormBitMask : public QDialog, public TProcessModule<TFormBitMask>
{
    Q_OBJECT
public:
    explicit TFormBitMask(QWidget *parent = nullptr);
};
