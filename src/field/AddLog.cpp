/*
 * Forwards each log line to the field module's instance, when one exists.
 */
#include "AddLog.h"

#include "TDataModuleField.h"

void AddLog(const QString &text)
{
    if (auto *module = TDataModuleField::instance())
        module->AddLog(text);
}
