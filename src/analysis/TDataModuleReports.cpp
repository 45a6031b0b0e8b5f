#include "TDataModuleReports.h"

TDataModuleReports::TDataModuleReports(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleReports"));
}
