#pragma once

#include <QByteArray>
#include <QString>

// Keys and built-in credentials that every installation shares by default (the password cipher key,
// the keyed CRC table, the built-in administrator, the operators' check-value key). An installation
// may override each of them without touching project files: in a file named by the environment
// variable QUARVEL_SECRETS_FILE, or else /etc/quarvel/secrets.ini, holding lines Name=Value. The file
// counts only when root owns it and neither group nor others may write it; otherwise the built-in
// values stay - except the built-in administrator's rights when the file was named by the variable:
// that installation meant to replace the administrator, so a missing or refused file leaves it with
// no rights at all. Values are never logged.
class TInstallSecrets
{
public:
    // The value of name, or fallback when no override exists. Names are compared without regard to
    // letter case.
    static QString value(const QString &name, const QString &fallback);
    // Why the file was ignored, for the system log; empty when it was read or does not exist.
    static QString Notice();
    // QUARVEL_SECRETS_FILE named a file that was missing or refused: the built-in administrator has no
    // rights.
    static bool BuiltInRightsWithdrawn();
    // For tests: forget what was read so that the next call reads the file again.
    static void reload();
};
