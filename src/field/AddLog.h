#pragma once

#include <QString>

// The system log of the whole program, shown on the field monitor's page "Протокол". A line written
// while no field monitor exists is dropped. Never throws.
void AddLog(const QString &text);
