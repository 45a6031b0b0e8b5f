#pragma once

#include <QString>
#include <QStringList>

// Finds a switch "-Name" or "/Name" (name without regard to case) whose value is appended to it,
// optionally after a colon: -Login:admin. A value in the next parameter is not taken.
// args excludes the program name.
bool FindCmdLineSwitch(const QStringList &args, const QString &name, QString *value);
