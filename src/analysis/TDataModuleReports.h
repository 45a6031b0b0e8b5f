#pragma once

#include "TProcessModule.h"

#include <QObject>

// Reports module. Placeholder: knows the operator name only.
class TDataModuleReports : public QObject, public TProcessModule<TDataModuleReports>
{
    Q_OBJECT
public:
    explicit TDataModuleReports(QObject *parent = nullptr);

    QString OperatorName;
};
