#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// What differs between the database servers the workstation talks to, as far as its own statements
// are concerned: which Qt driver serves a provider name and how a wall-clock date-time travels.
class TSqlDialect
{
public:
    // "InterBase" (also "Firebird") -> QIBASE, "PostgreSQL" -> QPSQL, "MySQL" -> QMYSQL, "SQL Server" and
    // "ODBC" -> QODBC, "SQLite" and the empty name (the embedded default) -> QSQLITE, letter case ignored.
    // An unknown name gives the empty text.
    static QString DriverForProvider(const QString &provider);

    // Date-times in the statistics tables are plant wall-clock times without a zone. Each driver is
    // handed the form in which it stores exactly those figures: the PostgreSQL driver would convert a
    // QDateTime through UTC into the connection's time zone, and a local QDateTime cannot even hold an hour
    // that a daylight-saving change skips; the SQLite text keeps the form Qt itself writes.
    static QVariant DateTimeParam(const QString &driver, const QDate &date, const QTime &time);
    static QVariant DateTimeParam(const QString &driver, const QDateTime &wallClock);
    // A date-time column's value as the wall-clock time it holds (as local time); invalid for NULL.
    static QDateTime DateTimeValue(const QVariant &value);
};
