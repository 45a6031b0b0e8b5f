#pragma once

#include "TProcessModule.h"

#include <QDialog>

// Placeholder dialog: created in the start-up order, filled in with the configuration editor.
class TFormSrConfig : public QDialog, public TProcessModule<TFormSrConfig>
{
    Q_OBJECT
public:
    explicit TFormSrConfig(QWidget *parent = nullptr);
};
