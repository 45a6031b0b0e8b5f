#pragma once

#include <QList>
#include <QString>

#include <functional>

// A connection string as database libraries write them: Name=Value pairs separated by semicolons.
// A value may be quoted with double or single quotes (a doubled quote inside stands for one) or, as
// ODBC writes them, enclosed in braces. Names are compared without regard to letter case; when a name
// repeats, the last pair wins.
class TConnectString
{
public:
    struct Pair
    {
        QString name;
        QString value;
    };

    static QList<Pair> Parse(const QString &text);
    static QString Compose(const QList<Pair> &pairs);
    // The value of the last pair called name, or fallback.
    static QString Value(const QList<Pair> &pairs, const QString &name, const QString &fallback = QString());

    // Whether a pair of this name holds a password ("Password", "PWD").
    static bool IsPasswordName(const QString &name);
    // The text with every password value replaced by map(value); everything else is kept as written.
    static QString MapPasswords(const QString &text, const std::function<QString(const QString &)> &map);
    // The text fit for a log line: password values become "***".
    static QString MaskPasswords(const QString &text);

    // The form kept in configuration files and shown by the editor: every non-empty password value
    // encrypted like any password property and marked with the prefix "enc:". Unprotect reverses it
    // and takes unmarked values (typed by hand) as they are.
    static QString ProtectPasswords(const QString &text);
    static QString UnprotectPasswords(const QString &text);
};
