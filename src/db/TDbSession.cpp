/*
 * Turns the connection limits into driver settings and classifies driver errors for the statistics
 * database. ConnectOptions adds time-outs to the connect options before a connection opens, and
 * ApplySessionLimits sends the matching SET statements right after it opens. ServerReachable
 * probes the server's TCP port in short polls, so a stop flag can end the wait. IsDataError sorts
 * a failed statement's native error code into data errors and all other refusals. The helpers in
 * the anonymous namespace are shared by these functions, and there is no shared state.
 */
#include "TDbSession.h"

#include "TDbError.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTcpSocket>

#include <algorithm>
#include <initializer_list>

namespace TDbSession {
namespace {
// Compares the part before an option's first '=', trimmed and ignoring case, so "Connect_Timeout =
// 5" counts as connect_timeout; an option with no '=' is compared whole.
bool named(const QStringList &options, const char *name)
{
    for (const QString &o : options)
        if (o.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) ==
            0)
            return true;
    return false;
}

// Only a positive value is added, so 0 leaves the driver's default, and a name the caller already
// wrote wins over the limit; for example, options "" with 15 give "connect_timeout=15".
void addUnlessNamed(QStringList &options, const char *name, int value)
{
    if (value > 0 && !named(options, name))
        options.append(QLatin1String(name) + QLatin1Char('=') + QString::number(value));
}

// A failed exec goes through TDbError::check, which is how ApplySessionLimits comes to throw.
void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    TDbError::check(q.exec(sql), q);
}

bool codeIn(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}
} // namespace

QString ConnectOptions(const QString &driver, const QString &options, const Limits &limits)
{
    // SkipEmptyParts drops the empty segments that a trailing or doubled ';' would leave, so none
    // is passed on as an option.
    QStringList opts = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // With connectSeconds 1 this adds connect_timeout=2; with 0 it passes 0, so nothing is added
    // and libpq keeps its own.
    if (driver == QLatin1String("QPSQL")) {
        // libpq takes no less than 2 s.
        addUnlessNamed(opts, "connect_timeout",
                       limits.connectSeconds > 0 ? std::max(2, limits.connectSeconds) : 0);
    } else if (driver == QLatin1String("QMYSQL")) {
        // The single statement limit serves as both the read and the write time-out of the MySQL
        // client.
        addUnlessNamed(opts, "MYSQL_OPT_CONNECT_TIMEOUT", limits.connectSeconds);
        addUnlessNamed(opts, "MYSQL_OPT_READ_TIMEOUT", limits.statementSeconds);
        addUnlessNamed(opts, "MYSQL_OPT_WRITE_TIMEOUT", limits.statementSeconds);
    } else if (driver == QLatin1String("QODBC")) {
        addUnlessNamed(opts, "SQL_ATTR_LOGIN_TIMEOUT", limits.connectSeconds);
        addUnlessNamed(opts, "SQL_ATTR_CONNECTION_TIMEOUT", limits.statementSeconds);
    } else if (driver == QLatin1String("QSQLITE")) {
        // Another program holding the file (a database browser) makes a statement wait this long at
        // most, then fail with "database is locked".
        addUnlessNamed(opts, "QSQLITE_BUSY_TIMEOUT", limits.lockSeconds * 1000);
    }
    // Drivers not listed here get back their options unchanged, apart from the dropped empty
    // segments.
    return opts.join(QLatin1Char(';'));
}

void ApplySessionLimits(QSqlDatabase &db, const Limits &limits, bool sqlServer)
{
    const QString driver = db.driverName();
    if (driver == QLatin1String("QPSQL")) {
        // The values are in milliseconds, widened to qint64 before multiplying; a limit of 0 sends
        // 0, which disables the setting on the server.
        run(db, QStringLiteral("SET statement_timeout = %1").arg(qint64(limits.statementSeconds) * 1000));
        run(db, QStringLiteral("SET lock_timeout = %1").arg(qint64(limits.lockSeconds) * 1000));
    } else if (driver == QLatin1String("QMYSQL")) {
        // No statement setting is sent for MySQL, because the read and write time-outs from
        // ConnectOptions cover it.
        if (limits.lockSeconds > 0)
            run(db, QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(limits.lockSeconds));
    } else if (driver == QLatin1String("QODBC") && sqlServer) {
        // A lock limit of 0 sends -1, SQL Server's "wait without limit"; sqlServer keeps the
        // statement off other ODBC back ends.
        run(db, QStringLiteral("SET LOCK_TIMEOUT %1")
                    .arg(limits.lockSeconds > 0 ? qint64(limits.lockSeconds) * 1000 : qint64(-1)));
    }
}

// For QIBASE with no host, the server is taken from the database string: "dbhost/3051:C:\x.fdb"
// gives dbhost and port 3051, while "C:\x.fdb" does not match, because the regular expression
// needs two characters before the colon, so it stays local.
bool ServerReachable(const QString &driver, const QString &host, const QString &database, int port,
                     int timeoutMs, const std::atomic<bool> *stop, QString *error)
{
    QString server = host.trimmed();
    int serverPort = port;
    if (driver == QLatin1String("QIBASE") && server.isEmpty()) {
        // "server[/port]:path"; a single letter before the colon is a Windows drive.
        static const QRegularExpression re(QStringLiteral("^([^:/\\\\]{2,}?)(?:/(\\d+))?:"));
        const QRegularExpressionMatch m = re.match(database);
        if (m.hasMatch()) {
            server = m.captured(1);
            if (!m.captured(2).isEmpty())
                serverPort = m.captured(2).toInt();
        }
    }
    // With no host, or a host that starts with '/', there is no TCP server to probe.
    if (server.isEmpty() || server.startsWith(QLatin1Char('/')))
        return true;
    // A QIBASE host field may carry its own "/port" suffix, and that port overrides the port
    // parameter.
    if (driver == QLatin1String("QIBASE")) {
        const int slash = server.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            serverPort = server.mid(slash + 1).toInt();
            server = server.left(slash);
        }
    }
    // Falls back to the usual default ports of PostgreSQL, MySQL and Firebird; ODBC and SQLite
    // keep 0 and count as reachable.
    if (serverPort <= 0) {
        serverPort = driver == QLatin1String("QPSQL")    ? 5432
                     : driver == QLatin1String("QMYSQL") ? 3306
                     : driver == QLatin1String("QIBASE") ? 3050
                                                         : 0;
    }
    if (serverPort <= 0)
        return true;
    // Waiting in 50 ms slices, rather than a single waitForConnected, lets a set stop flag end the
    // wait within about one slice. The stop flag is checked before a failed state, and that before
    // the time-out.
    QTcpSocket socket;
    socket.connectToHost(server, static_cast<quint16>(serverPort));
    QElapsedTimer elapsed;
    elapsed.start();
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (stop && stop->load()) {
            if (error)
                *error = QStringLiteral("Подключение прервано");
            return false;
        }
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            if (error)
                *error = QStringLiteral("Сервер базы данных %1:%2 недоступен: %3")
                             .arg(server)
                             .arg(serverPort)
                             .arg(socket.errorString());
            return false;
        }
        // A timeoutMs of 0 waits until the socket fails or stop is set. The message rounds up, so
        // 1500 ms reads "2 с".
        if (timeoutMs > 0 && elapsed.elapsed() >= timeoutMs) {
            if (error)
                *error = QStringLiteral("Сервер базы данных %1:%2 не ответил за %3 с")
                             .arg(server)
                             .arg(serverPort)
                             .arg((timeoutMs + 999) / 1000);
            return false;
        }
        socket.waitForConnected(50);
    }
    // The probe connection is dropped at once, since only reaching the port mattered.
    socket.abort();
    return true;
}

// PostgreSQL and ODBC report a five-character SQLSTATE compared by its class prefix; the other
// drivers need a numeric code, and a non-numeric code counts as a refusal.
bool IsDataError(const QString &driver, const QSqlError &error)
{
    const QString native = error.nativeErrorCode().trimmed();
    bool numeric = false;
    const int code = native.toInt(&numeric);
    if (driver == QLatin1String("QPSQL") || driver == QLatin1String("QODBC"))
        // SQLSTATE classes 22 (data exception) and 23 (integrity constraint violation).
        return native.startsWith(QLatin1String("22")) || native.startsWith(QLatin1String("23"));
    if (!numeric)
        return false;
    // For example, an extended code of 2067 masked with 0xff gives 19 and counts as a data error.
    if (driver == QLatin1String("QSQLITE"))
        // SQLITE_TOOBIG, SQLITE_CONSTRAINT (a trigger's RAISE too), SQLITE_MISMATCH, SQLITE_RANGE;
        // extended codes keep the primary one in the low byte.
        return codeIn(code & 0xff, {18, 19, 20, 25});
    if (driver == QLatin1String("QIBASE"))
        // SQLCODE: string truncation, conversion, not null, check, unique, foreign key, arithmetic.
        return codeIn(code, {-303, -413, -625, -297, -803, -530, -802});
    if (driver == QLatin1String("QMYSQL"))
        // A failed CHECK constraint is 3819 on MySQL, 4025 on MariaDB.
        return codeIn(code, {1048, 1062, 1264, 1265, 1292, 1366, 1406, 1451, 1452, 1690, 3819, 4025});
    // For any other driver, every error counts as a refusal of the write.
    return false;
}

} // namespace TDbSession
