#pragma once

#include "TDbParams.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class TDataModuleField;

namespace DbTest {

enum class Backend { SQLite, PostgreSQL, Firebird };

const char *BackendName(Backend backend);
// Why the backend cannot be used here (its server variable from scripts/test-services.sh is unset), or
// the empty text.
QString UnavailableReason(Backend backend);
bool InCi();

// A fresh database holding the statistics tables, for one test: an SQLite file, or a database created
// on the private PostgreSQL or Firebird server and filled by the shipped db/schema script. Dropped at the
// end. check() is a connection of its own for preparing rows and looking at the results.
class ScratchDatabase
{
public:
    explicit ScratchDatabase(Backend backend, const QString &folder);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    Backend backend() const { return m_backend; }
    // Parameters for TDMDB::ApplyParams (TryCount 1, no pause).
    std::unique_ptr<TDbParams> params() const;
    QSqlDatabase check() const;
    // Opens check() again (after the server went away and came back).
    void reopen() const;
    // Runs a statement on check(); fails the test on an error.
    void exec(const QString &sql) const;
    // The first column of the first row of a query on check().
    QVariant scalar(const QString &sql) const;
    // Applies a script file of db/schema: statements separated by ";", "--" comments.
    void applyScript(const QString &fileName) const;

private:
    Backend m_backend;
    QString m_name;      // database name (PostgreSQL) or file path (SQLite, Firebird)
    QString m_checkName; // QSqlDatabase connection name of check()
    QString m_serverString;
};

// The working folder and configuration root of one test: a temporary folder with its redirect.ini.
class ConfigRoot
{
public:
    ConfigRoot();
    ~ConfigRoot();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// The system log of a field module created for the test.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    void clear();

private:
    std::unique_ptr<TDataModuleField> m_module;
    int m_start = 0;
};

// The test's database server is missing: skip, or fail under CI.
#define DBTEST_REQUIRE(backend)                                                                              \
    do {                                                                                                     \
        const QString why_ = DbTest::UnavailableReason(backend);                                             \
        if (!why_.isEmpty()) {                                                                               \
            if (DbTest::InCi())                                                                              \
                FAIL() << why_.toStdString();                                                                \
            else                                                                                             \
                GTEST_SKIP() << why_.toStdString();                                                          \
        }                                                                                                    \
    } while (0)

} // namespace DbTest
