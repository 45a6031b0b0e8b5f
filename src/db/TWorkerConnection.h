#pragma once

#include "TDMDB.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TStatementWatchdog;

// The named connection that a database worker thread keeps (the saver's, the window reader's): both
// open, watch and close it the same way, on the worker's own thread.
namespace TWorkerConnection {

// Opens the connection `name` with p and the driver options given (a caller may have bounded the
// connect), after Firebird's reachability check within connectMs, which *stop cuts short; then the
// session's limits, the embedded database's tables and the caller's own preparation (which may
// throw). False with the Russian reason in *error, the connection closed.
bool Open(const QString &name, const TDMDB::ConnParams &p, const QString &options, int connectMs,
          const std::atomic<bool> *stop, QString *error,
          const std::function<void(QSqlDatabase &)> &prepare = {});

// Firebird waits for a lock without limit: the statements of an open connection are cancelled from
// outside instead, by a watchdog made on first use.
void Watch(const QString &name, const TDMDB::ConnParams &p, std::unique_ptr<TStatementWatchdog> &watchdog);

// Closes the connection (the watchdog let go first); Remove also forgets it, at the worker's end.
void Close(const QString &name, TStatementWatchdog *watchdog);
void Remove(const QString &name, TStatementWatchdog *watchdog);

} // namespace TWorkerConnection
