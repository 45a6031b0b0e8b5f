#pragma once

#include "TProcessModule.h"

#include <QDialog>

// Connection progress dialog of the database module. Placeholder.
class TFormDbConnect : public QDialog, public TProcessModule<TFormDbConnect>
{
    Q_OBJECT
public:
    explicit TFormDbConnect(QWidget *parent = nullptr);
};
