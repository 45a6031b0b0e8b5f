#pragma once

#include <QSqlError>
#include <QString>

#include <stdexcept>

class QSqlQuery;

// The error an action on the statistics database raises. TDMDB::Execute treats every std::exception
// as a database failure; this one carries the driver's text as it came.
class TDbError : public std::runtime_error
{
public:
    explicit TDbError(const QString &text);
    // The driver's error, kept for telling a record's own fault from the server's refusal.
    explicit TDbError(const QSqlError &error);
    QString text() const { return QString::fromUtf8(what()); }
    const QSqlError &sqlError() const { return m_error; }

    // Throws when the query's last statement failed; the text names the statement's purpose.
    static void check(bool ok, const QSqlQuery &query);
    static QString describe(const QSqlError &error);

private:
    QSqlError m_error;
};
