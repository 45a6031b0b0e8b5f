#pragma once

#include "TDbParams.h"

#include <QList>
#include <QSqlQuery>
#include <QString>

#include <memory>

// The statistics databases the benchmarks measure against: SQLite always (a file in a temporary folder),
// PostgreSQL and Firebird when QUARVEL_TEST_PG / QUARVEL_TEST_FB name a server (scripts/test-services.sh
// starts private ones).
namespace BenchDb {

[[noreturn]] void fail(const QString &what);
// Runs the prepared statement, or the given text; a failure ends the benchmark.
void exec(QSqlQuery &q, const QString &sql = QString());

struct Backend
{
    QString name;          // "SQLite", "PostgreSQL" or "Firebird"
    QString provider;      // TDbParams::Provider
    QString connectString; // server part; empty for SQLite
    QString database;      // the database this run created
};

// SQLite, then the servers the environment names; Firebird only when asked for.
QList<Backend> Backends(bool withFirebird = true);

// Creates an empty database with the statistics tables (the shipped db/schema script on a server; the
// embedded default creates its own) named after the prefix and the process; returns the parameters for
// TDMDB (one try, no pause).
std::unique_ptr<TDbParams> CreateDatabase(Backend &b, const QString &folder, const QString &prefix);

} // namespace BenchDb
