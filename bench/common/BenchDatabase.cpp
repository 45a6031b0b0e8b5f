/*
 * Creates the databases the benchmarks measure against. Backends lists SQLite first, then
 * PostgreSQL and Firebird when their environment variables hold a connect string. CreateDatabase
 * takes one of these, records the name of the database it creates, and returns TDbParams for a
 * TDMDB. On a server it creates the database, through an admin connection for PostgreSQL or the
 * isql-fb tool for Firebird, then runs the shipped schema script through a TDMDB connection; for
 * SQLite it only picks a file path. Failures throw std::runtime_error through fail.
 */
#include "BenchDatabase.h"

#include "TConnectString.h"
#include "TDMDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>

#include <stdexcept>

namespace BenchDb {

// Callers catch this as std::exception; the benchmark mains print what() and stop or skip that
// backend.
void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

void exec(QSqlQuery &q, const QString &sql)
{
    // An empty text means run the already prepared statement, so an empty SQL text cannot be
    // executed through this.
    const bool ok = sql.isEmpty() ? q.exec() : q.exec(sql);
    if (!ok)
        fail(q.lastError().text());
}

QList<Backend> Backends(bool withFirebird)
{
    // SQLite has no provider and no connect string; CreateDatabase sets its database path.
    QList<Backend> backends = {{QStringLiteral("SQLite"), QString(), QString(), QString()}};
    if (!qEnvironmentVariableIsEmpty("QUARVEL_TEST_PG"))
        backends.append({QStringLiteral("PostgreSQL"), QStringLiteral("PostgreSQL"),
                         qEnvironmentVariable("QUARVEL_TEST_PG"), QString()});
    // Firebird goes through the InterBase provider; passing false leaves it out even when
    // QUARVEL_TEST_FB is set.
    if (withFirebird && !qEnvironmentVariableIsEmpty("QUARVEL_TEST_FB"))
        backends.append({QStringLiteral("Firebird"), QStringLiteral("InterBase"),
                         qEnvironmentVariable("QUARVEL_TEST_FB"), QString()});
    return backends;
}

namespace {

void createPostgres(const QList<TConnectString::Pair> &pairs, const QString &database)
{
    {
        // The admin connection lives in its own scope so that no handle to it remains when
        // removeDatabase runs on its name.
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-admin"));
        admin.setHostName(TConnectString::Value(pairs, QStringLiteral("Server")));
        admin.setPort(TConnectString::Value(pairs, QStringLiteral("Port")).toInt());
        admin.setUserName(TConnectString::Value(pairs, QStringLiteral("User ID")));
        admin.setPassword(TConnectString::Value(pairs, QStringLiteral("Password")));
        admin.setDatabaseName(TConnectString::Value(pairs, QStringLiteral("Database")));
        if (!admin.open())
            fail(admin.lastError().text());
        QSqlQuery q(admin);
        // The drop's result is ignored and only the create must succeed. The name is joined
        // unquoted, and it holds only the prefix, underscores and digits.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + database);
        exec(q, QStringLiteral("CREATE DATABASE ") + database);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-admin"));
}

void createFirebird(const QList<TConnectString::Pair> &pairs, const QString &database)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted())
        fail(QStringLiteral("isql-fb: ") + isql.errorString());
    // Names the database as Server/Port:path, so server db, port 3050 and a path give
    // db/3050:path.
    isql.write(
        QStringLiteral("CREATE DATABASE '%1/%2:%3' USER '%4' PASSWORD '%5' DEFAULT CHARACTER SET UTF8;\n")
            .arg(TConnectString::Value(pairs, QStringLiteral("Server")),
                 TConnectString::Value(pairs, QStringLiteral("Port")), database,
                 TConnectString::Value(pairs, QStringLiteral("User ID")),
                 TConnectString::Value(pairs, QStringLiteral("Password")))
            .toUtf8());
    // Closing the input ends isql's script, so it exits after the one statement.
    isql.closeWriteChannel();
    isql.waitForFinished();
}

// The shipped script, through a connection of the module under test.
void applySchema(const TDbParams &p, const QString &script)
{
    // Everything from -- to the end of a line is dropped, the rest is joined and cut at each
    // semicolon, and pieces that are empty after trimming, or a bare COMMIT, are skipped: "CREATE
    // TABLE T (A INT); -- x" followed by "COMMIT;" runs one statement. The script must therefore
    // hold no ; or -- inside literals.
    TDMDB db;
    db.ApplyParams(p);
    if (!db.ConnectOnce())
        fail(db.ConnectError());
    QFile f(QStringLiteral(QUARVEL_SOURCE_DIR "/db/schema/") + script);
    if (!f.open(QIODevice::ReadOnly))
        fail(f.fileName());
    QStringList lines;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        lines.append(line.section(QStringLiteral("--"), 0, 0));
    QSqlQuery q(db.Connection());
    for (const QString &piece : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        const QString sql = piece.trimmed();
        if (!sql.isEmpty() && sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
            exec(q, sql);
    }
}

} // namespace

std::unique_ptr<TDbParams> CreateDatabase(Backend &b, const QString &folder, const QString &prefix)
{
    auto p = std::make_unique<TDbParams>();
    p->Provider = b.provider;
    p->TryCount = 1;
    p->TryPause = 0;
    const auto pairs = TConnectString::Parse(b.connectString);
    // The process id keeps databases of separate runs apart: prefix bench in process 4242 gives
    // quarvel_bench_4242.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    QString script;
    // SQLite returns with only Db set; no script runs here.
    if (b.name == QLatin1String("SQLite")) {
        b.database = QDir(folder).filePath(prefix + QStringLiteral(".db"));
        p->Db = b.database;
        return p;
    }
    if (b.name == QLatin1String("PostgreSQL")) {
        b.database = QStringLiteral("quarvel_%1_%2").arg(prefix, suffix);
        createPostgres(pairs, b.database);
        script = QStringLiteral("postgresql.sql");
    } else {
        // The Firebird file goes into the QUARVEL_TEST_FB_DIR directory, named prefix_pid.fdb.
        b.database = QDir(qEnvironmentVariable("QUARVEL_TEST_FB_DIR"))
                         .filePath(QStringLiteral("%1_%2.fdb").arg(prefix, suffix));
        createFirebird(pairs, b.database);
        script = QStringLiteral("firebird.sql");
    }
    // The database name is appended to the server part as one more pair, and the schema is applied
    // through these same parameters.
    p->ConnectString = b.connectString + QStringLiteral(";Database=") + b.database;
    applySchema(*p, script);
    return p;
}

} // namespace BenchDb
