#include "TDbError.h"

#include <QSqlError>
#include <QSqlQuery>

TDbError::TDbError(const QString &text) : std::runtime_error(text.toStdString()) {}

TDbError::TDbError(const QSqlError &error) : std::runtime_error(describe(error).toStdString()), m_error(error)
{
}

QString TDbError::describe(const QSqlError &error)
{
    // The driver's text first (the server's own message), then Qt's summary when it adds anything.
    const QString db = error.databaseText().trimmed();
    const QString drv = error.driverText().trimmed();
    if (db.isEmpty())
        return drv;
    if (drv.isEmpty() || db.contains(drv))
        return db;
    return db + QStringLiteral(" (") + drv + QLatin1Char(')');
}

void TDbError::check(bool ok, const QSqlQuery &query)
{
    if (!ok)
        throw TDbError(query.lastError());
}
