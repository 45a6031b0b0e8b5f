/*
 * Scans the arguments for the first switch matching a name and hands back its value.
 */
#include "CmdLineSwitch.h"

bool FindCmdLineSwitch(const QStringList &args, const QString &name, QString *value)
{
    for (const QString &arg : args) {
        if (arg.size() < 1 + name.size())
            continue;
        if (arg[0] != QLatin1Char('-') && arg[0] != QLatin1Char('/'))
            continue;
        if (arg.mid(1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The name is matched as a prefix: with the name Login, /login:admin gives admin, and
        // -Login gives the empty value.
        QString rest = arg.mid(1 + name.size());
        if (rest.startsWith(QLatin1Char(':')))
            rest.remove(0, 1);
        if (value)
            *value = rest;
        return true;
    }
    return false;
}
