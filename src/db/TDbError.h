#pragma once

#include <QString>

#include <stdexcept>

class QSqlError;
class QSqlQuery;

// The error an action on the statistics database raises. TDMDB::Execute treats every std::exception
// as a database failure; this one carries the driver's text as it came.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &text);
    QString text() const { return QString::fromUtf8(what()); }

    // Throws when the query's last statement failed; the text names the statement's purpose.
    static void check(bool ok, const QSqlQuery &query);
    static QString describe(const QSqlError &error);
};
