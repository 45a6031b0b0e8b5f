/*
 * Opens, watches, closes and forgets one named Qt connection for a worker thread. Open checks the
 * driver, runs the Firebird reachability check, binds the name to the driver and opens. It then
 * applies session limits, creates the SQLite tables and runs the caller's preparation, closing the
 * connection again if any of these throw. Watch hands the open connection to a watchdog. Close and
 * Remove detach that watchdog before the connection goes.
 */
#include "TWorkerConnection.h"

#include "TDbError.h"
#include "TDbSession.h"
#include "TStatSchema.h"
#include "TStatementWatchdog.h"

#include <exception>

namespace TWorkerConnection {

bool Open(const QString &name, const TDMDB::ConnParams &p, const QString &options, int connectMs,
          const std::atomic<bool> *stop, QString *error, const std::function<void(QSqlDatabase &)> &prepare)
{
    if (p.driver.isEmpty()) {
        *error = QStringLiteral("Неизвестный провайдер базы данных \"") + p.provider + QLatin1Char('"');
        return false;
    }
    // Qt's Firebird driver has no connect time-out of its own.
    if (p.driver == QLatin1String("QIBASE") &&
        !TDbSession::ServerReachable(p.driver, p.host, p.database, p.port, connectMs, stop, error))
        return false;
    // A connection name stays bound to the driver it was added with. If the driver changed, the
    // old entry is removed so it can be added again with p.driver.
    if (QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).driverName() != p.driver)
        QSqlDatabase::removeDatabase(name);
    if (!QSqlDatabase::contains(name))
        QSqlDatabase::addDatabase(p.driver, name);
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.setHostName(p.host);
    db.setDatabaseName(p.database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setPort(p.port);
    db.setConnectOptions(options);
    if (!db.open()) {
        *error = TDbError::describe(db.lastError());
        // Falls back to a fixed message when the driver gives no description.
        if (error->isEmpty())
            *error = QStringLiteral("Не удалось подключиться к базе данных");
        return false;
    }
    // Everything after a successful open runs under one try block. Any std::exception closes the
    // connection and puts its text in *error.
    try {
        TDbSession::ApplySessionLimits(db, p.limits, p.sqlServer);
        if (p.driver == QLatin1String("QSQLITE"))
            TStatSchema::EnsureEmbeddedTables(db);
        if (prepare)
            prepare(db);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        db.close();
        return false;
    }
    return true;
}

void Watch(const QString &name, const TDMDB::ConnParams &p, std::unique_ptr<TStatementWatchdog> &watchdog)
{
    if (!watchdog)
        watchdog = std::make_unique<TStatementWatchdog>();
    // The lock limit is preferred when positive, otherwise the statement limit. Attach ignores a
    // limit of 0 or less and any driver but Firebird.
    watchdog->Attach(QSqlDatabase::database(name, false),
                     p.limits.lockSeconds > 0 ? p.limits.lockSeconds : p.limits.statementSeconds);
}

void Close(const QString &name, TStatementWatchdog *watchdog)
{
    if (watchdog)
        watchdog->Detach();
    if (QSqlDatabase::contains(name))
        QSqlDatabase::database(name, false).close();
}

void Remove(const QString &name, TStatementWatchdog *watchdog)
{
    // Close goes first so the watchdog lets go and the connection closes before the name is
    // removed.
    Close(name, watchdog);
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
}

} // namespace TWorkerConnection
