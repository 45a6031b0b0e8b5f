/*
 * Sets up and tears down per-test database fixtures for SQLite, PostgreSQL and Firebird.
 * ScratchDatabase creates a uniquely named SQLite file, PostgreSQL database or Firebird file and
 * opens its own check connection under m_checkName. It then loads the schema through that
 * connection: the embedded tables for SQLite, a db/schema script for the servers. params() points
 * the code under test at the same target, and the destructor drops it. ConfigRoot moves the
 * working folder into a temporary one holding a redirect.ini, and LogCapture reads a field
 * module's log from a start index that clear() moves forward.
 */
#include "DbTestSupport.h"

#include "TConnectString.h"
#include "TDataModuleField.h"
#include "TSrConfigPaths.h"
#include "TStatSchema.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>

namespace DbTest {
namespace {
// Names the environment variable that holds a backend's server connect string; SQLite needs no
// server, so it gets nullptr.
const char *envVar(Backend backend)
{
    switch (backend) {
    case Backend::PostgreSQL:
        return "QUARVEL_TEST_PG";
    case Backend::Firebird:
        return "QUARVEL_TEST_FB";
    case Backend::SQLite:
        break;
    }
    return nullptr;
}

QString uniqueSuffix()
{
    // The process id together with this atomic counter keeps names apart across parallel test
    // processes and within one. For example, pid 4321 yields "4321_1" and then "4321_2".
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// Takes Server, Port, User ID and Password from the connect string, with Port defaulting to "-1".
// An empty database argument falls back to the string's own Database value. It throws on failure,
// leaving the connection registered under connectionName.
QSqlDatabase openServer(const QString &driver, const QString &connectString, const QString &database,
                        const QString &connectionName)
{
    const auto pairs = TConnectString::Parse(connectString);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName);
    db.setHostName(TConnectString::Value(pairs, QStringLiteral("Server")));
    db.setPort(TConnectString::Value(pairs, QStringLiteral("Port"), QStringLiteral("-1")).toInt());
    db.setUserName(TConnectString::Value(pairs, QStringLiteral("User ID")));
    db.setPassword(TConnectString::Value(pairs, QStringLiteral("Password")));
    db.setDatabaseName(database.isEmpty() ? TConnectString::Value(pairs, QStringLiteral("Database"))
                                          : database);
    if (!db.open())
        fail(QStringLiteral("cannot open %1: %2").arg(db.databaseName(), db.lastError().text()));
    return db;
}

// Feeds the script to isql-fb on stdin. It returns false if the tool does not start within 10 s,
// and waits at most 60 s for it to finish. Success needs a normal exit, exit code 0 and no
// "Statement failed" in the combined stdout and stderr.
bool runIsql(const QString &script, QString *output)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q")});
    if (!isql.waitForStarted(10000))
        return false;
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    *output = QString::fromUtf8(isql.readAllStandardOutput() + isql.readAllStandardError());
    return isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0 &&
           !output->contains("Statement failed");
}

QString firebirdUrl(const QString &serverString, const QString &path)
{
    const auto pairs = TConnectString::Parse(serverString);
    return TConnectString::Value(pairs, QStringLiteral("Server")) + QLatin1Char('/') +
           TConnectString::Value(pairs, QStringLiteral("Port")) + QLatin1Char(':') + path;
}

// Returns the login clause, with a leading space, that follows the quoted URL in CREATE DATABASE
// and CONNECT.
QString firebirdLogin(const QString &serverString)
{
    const auto pairs = TConnectString::Parse(serverString);
    return QStringLiteral(" USER '%1' PASSWORD '%2'")
        .arg(TConnectString::Value(pairs, QStringLiteral("User ID")),
             TConnectString::Value(pairs, QStringLiteral("Password")));
}
} // namespace

const char *BackendName(Backend backend)
{
    switch (backend) {
    case Backend::SQLite:
        return "SQLite";
    case Backend::PostgreSQL:
        return "PostgreSQL";
    case Backend::Firebird:
        return "Firebird";
    }
    return "?";
}

QString UnavailableReason(Backend backend)
{
    const char *var = envVar(backend);
    // An empty result means usable. SQLite always is, and a server backend is usable once its
    // variable holds text.
    if (!var || !qEnvironmentVariableIsEmpty(var))
        return QString();
    return QStringLiteral("%1 is not set: start the test servers (scripts/test-services.sh)")
        .arg(QLatin1String(var));
}

bool InCi()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Throws std::runtime_error on any setup failure. The check connection must be open before the
// schema goes in, because applyScript runs on check().
ScratchDatabase::ScratchDatabase(Backend backend, const QString &folder)
    : m_backend(backend), m_checkName(QStringLiteral("scratch-check-") + uniqueSuffix())
{
    const QString suffix = uniqueSuffix();
    switch (backend) {
    case Backend::SQLite: {
        m_name = QDir(folder).filePath(QStringLiteral("stat_%1.db").arg(suffix));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_checkName);
        db.setDatabaseName(m_name);
        if (!db.open())
            fail(db.lastError().text());
        TStatSchema::EnsureEmbeddedTables(db);
        break;
    }
    case Backend::PostgreSQL: {
        m_serverString = qEnvironmentVariable(envVar(backend));
        m_name = QStringLiteral("quarvel_t_") + suffix;
        // A separate admin connection uses the connect string's own database, since the new one
        // does not exist yet. The inner scope releases db and q before removeDatabase drops the
        // connection.
        const QString admin = QStringLiteral("scratch-admin-") + suffix;
        {
            QSqlDatabase db = openServer(QStringLiteral("QPSQL"), m_serverString, QString(), admin);
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("CREATE DATABASE ") + m_name))
                fail(q.lastError().text());
        }
        QSqlDatabase::removeDatabase(admin);
        // The returned handle is discarded; the connection stays registered by name and check()
        // fetches it.
        openServer(QStringLiteral("QPSQL"), m_serverString, m_name, m_checkName);
        applyScript(QStringLiteral("postgresql.sql"));
        break;
    }
    case Backend::Firebird: {
        m_serverString = qEnvironmentVariable(envVar(backend));
        m_name = QDir(qEnvironmentVariable("QUARVEL_TEST_FB_DIR"))
                     .filePath(QStringLiteral("t_%1.fdb").arg(suffix));
        QString out;
        // The Firebird file is created through isql with a UTF8 default character set, and only
        // then opened through the QIBASE driver.
        if (!runIsql(QStringLiteral("CREATE DATABASE '%1'%2 DEFAULT CHARACTER SET UTF8;\n")
                         .arg(firebirdUrl(m_serverString, m_name), firebirdLogin(m_serverString)),
                     &out))
            fail(QStringLiteral("isql-fb: ") + out);
        openServer(QStringLiteral("QIBASE"), m_serverString, m_name, m_checkName);
        applyScript(QStringLiteral("firebird.sql"));
        break;
    }
    }
}

// Closes the check connection before dropping. Errors are swallowed: openServer's exceptions are
// caught and isql's result is ignored. The SQLite file is not deleted here and stays in the
// caller's folder.
ScratchDatabase::~ScratchDatabase()
{
    if (QSqlDatabase::contains(m_checkName)) {
        QSqlDatabase::database(m_checkName, false).close();
        QSqlDatabase::removeDatabase(m_checkName);
    }
    if (m_backend == Backend::PostgreSQL) {
        // A fresh suffix, because the constructor's admin connection name was already removed.
        const QString admin = QStringLiteral("scratch-admin-") + uniqueSuffix();
        try {
            QSqlDatabase db = openServer(QStringLiteral("QPSQL"), m_serverString, QString(), admin);
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + m_name +
                               QStringLiteral(" WITH (FORCE)"));
        } catch (const std::exception &) {
            // The server may be down (an outage test failed half-way); its folder goes with the services.
        }
        QSqlDatabase::removeDatabase(admin);
    } else if (m_backend == Backend::Firebird) {
        QString out;
        runIsql(QStringLiteral("CONNECT '%1'%2;\nDROP DATABASE;\n")
                    .arg(firebirdUrl(m_serverString, m_name), firebirdLogin(m_serverString)),
                &out);
    }
}

// TryCount 1 with no pause makes a failure surface on the first attempt. SQLite passes the file
// path as Db, while the servers append ";Database=<name>" to the environment connect string.
std::unique_ptr<TDbParams> ScratchDatabase::params() const
{
    auto result = std::make_unique<TDbParams>();
    TDbParams &p = *result;
    p.TryCount = 1;
    p.TryPause = 0;
    switch (m_backend) {
    case Backend::SQLite:
        p.Db = m_name;
        break;
    case Backend::PostgreSQL:
        p.Provider = QStringLiteral("PostgreSQL");
        p.ConnectString = m_serverString + QStringLiteral(";Database=") + m_name;
        break;
    case Backend::Firebird:
        p.Provider = QStringLiteral("InterBase");
        p.ConnectString = m_serverString + QStringLiteral(";Database=") + m_name;
        break;
    }
    return result;
}

QSqlDatabase ScratchDatabase::check() const
{
    // Passing false returns the registered connection as it is, without opening it.
    return QSqlDatabase::database(m_checkName, false);
}

// Uses ADD_FAILURE, so a failed reopen marks the test failed but lets it continue.
void ScratchDatabase::reopen() const
{
    QSqlDatabase db = check();
    db.close();
    if (!db.open())
        ADD_FAILURE() << db.lastError().text().toStdString();
}

void ScratchDatabase::exec(const QString &sql) const
{
    QSqlQuery q(check());
    if (!q.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

QVariant ScratchDatabase::scalar(const QString &sql) const
{
    QSqlQuery q(check());
    // A query that returns no row also counts as a failure, and the caller gets an invalid
    // QVariant.
    if (!q.exec(sql) || !q.next()) {
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return QVariant();
    }
    return q.value(0);
}

// Cuts each line from its first "--" onward, rejoins the lines and splits on ";". It skips empty
// pieces and bare COMMIT or GO. For example, "CREATE TABLE a (x int); -- note\nCOMMIT;" runs one
// statement.
void ScratchDatabase::applyScript(const QString &fileName) const
{
    const QString text = QString::fromUtf8(
        TestUtil::readFile(TestUtil::sourceDir() + QStringLiteral("/db/schema/") + fileName));
    // A missing file and an empty one are reported the same way.
    if (text.isEmpty())
        fail(QStringLiteral("empty or missing script ") + fileName);
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        lines.append(comment >= 0 ? line.left(comment) : line);
    }
    for (const QString &piece : lines.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        const QString sql = piece.trimmed();
        if (sql.isEmpty() || sql.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0 ||
            sql.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            continue;
        QSqlQuery q(check());
        if (!q.exec(sql))
            fail(fileName + QStringLiteral(": ") + q.lastError().text() + QStringLiteral("\n") + sql);
    }
}

// m_previous is captured in the initializer list, before the directory changes. redirect.ini names
// the temporary folder itself. ResetConfigRootForTests runs after entering the folder, and again
// in the destructor after the old one is restored.
ConfigRoot::ConfigRoot() : m_previous(QDir::currentPath())
{
    TestUtil::writeFile(m_dir.filePath(QStringLiteral("redirect.ini")),
                        "path=" + m_dir.path().toUtf8() + "\n");
    QDir::setCurrent(m_dir.path());
    ResetConfigRootForTests();
}

ConfigRoot::~ConfigRoot()
{
    QDir::setCurrent(m_previous);
    ResetConfigRootForTests();
}

LogCapture::LogCapture() : m_module(std::make_unique<TDataModuleField>()) {}

LogCapture::~LogCapture() = default;

// Returns only lines logged since the last clear(), each with everything up to the first " | "
// removed. For example, "12:00 | Connect failed" becomes "Connect failed".
QStringList LogCapture::lines() const
{
    QStringList out;
    const QString sep = QStringLiteral(" | ");
    const QStringList all = m_module->LogLines();
    for (qsizetype i = m_start; i < all.size(); ++i) {
        const qsizetype at = all[i].indexOf(sep);
        out.append(at >= 0 ? all[i].mid(at + sep.size()) : all[i]);
    }
    return out;
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &line : lines())
        if (line.contains(text))
            return true;
    return false;
}

// Records the current log size as the start index; the module's log itself is left untouched.
void LogCapture::clear()
{
    m_start = static_cast<int>(m_module->LogLines().size());
}
} // namespace DbTest
