#pragma once

#include <QSqlDatabase>
#include <QString>

#include <atomic>

class QSqlError;

// What every connection to the statistics database needs besides its parameters: the limits of each
// wait (connect, statement, lock) in the form the driver takes them, and a reachability check of the
// server that a caller can cut short. Used for the connection of the database module and for the
// saver's own connection on its worker thread alike.
namespace TDbSession {

struct Limits
{
    int connectSeconds = 15;   // 0: the driver's own
    int statementSeconds = 30; // 0: none
    int lockSeconds = 10;      // 0: the driver's own
};

// The driver's connect options ("name=value;..."), with its connect, read and lock time-outs added
// unless the options name them already.
QString ConnectOptions(const QString &driver, const QString &options, const Limits &limits);

// After opening: the session's statement and lock limits where the server takes them as settings.
// Throws TDbError.
void ApplySessionLimits(QSqlDatabase &db, const Limits &limits, bool sqlServer);

// Whether a TCP connection to the server can be made within the connect time-out, polled so that
// *stop ends the wait at once. True for local databases (no host) and drivers without a known port.
// For drivers without a connect time-out of their own (Firebird), which would otherwise wait for the
// operating system's: minutes for a host that drops packets.
bool ServerReachable(const QString &driver, const QString &host, const QString &database, int port,
                     int timeoutMs, const std::atomic<bool> *stop, QString *error);

// Errors about the data of one statement (conversion, range, constraint): a record that fails with
// one of these may be at fault itself. Every other error (lost connection, disk full, read-only
// database, lock or statement time-out, rights) is the server's refusal of any write.
bool IsDataError(const QString &driver, const QSqlError &error);

} // namespace TDbSession
