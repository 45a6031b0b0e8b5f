/*
 * Constructs the still empty dialog and gives it the object name FormSrConfig.
 */
#include "TFormSrConfig.h"

TFormSrConfig::TFormSrConfig(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSrConfig"));
}
