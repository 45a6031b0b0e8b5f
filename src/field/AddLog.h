#pragma once

#include <QString>

// The system log of the whole program, kept by the field module and shown on the field monitor's page
// "Протокол". A line written while no field module exists is dropped. Never throws.
void AddLog(const QString &text);
