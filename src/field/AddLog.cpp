#include "AddLog.h"

#include "TFormConvField.h"

void AddLog(const QString &text)
{
    if (auto *monitor = TFormConvField::instance())
        monitor->AddLog(text);
}
