#pragma once

#include <QString>
#include <QStringList>

// Makes a log line fit to leave the program: the value of every password pair (Password=, PWD=,
// Passwd=, as connection strings write them, quoted or not), the password of a URL
// (scheme://user:password@host) and every secret named here, wherever it appears, become "***".
// A driver's error may echo its connection string, so the known secrets are hidden literally too.
class TLogMask
{
public:
    static constexpr qsizetype MinSecretLength = 4; // shorter ones would blot out ordinary words

    void AddSecret(const QString &secret);
    QString Apply(const QString &line) const;

private:
    QStringList m_secrets;
};
