/*
 * Maps a provider name from the configuration to a Qt SQL driver name, and moves plant wall-clock
 * date-times between the program and each driver in a form the driver stores unchanged, reading
 * them back as local date-times with the same figures.
 */
#include "TSqlDialect.h"

#include <QLocale>

QString TSqlDialect::DriverForProvider(const QString &provider)
{
    // Trimmed and lowered first, so " MySQL " and "mysql" give the same driver.
    const QString p = provider.trimmed().toLower();
    if (p.isEmpty() || p == QLatin1String("sqlite"))
        return QStringLiteral("QSQLITE");
    if (p == QLatin1String("interbase") || p == QLatin1String("firebird"))
        return QStringLiteral("QIBASE");
    if (p == QLatin1String("postgresql"))
        return QStringLiteral("QPSQL");
    if (p == QLatin1String("mysql"))
        return QStringLiteral("QMYSQL");
    if (p == QLatin1String("sql server") || p == QLatin1String("odbc"))
        return QStringLiteral("QODBC");
    return QString();
}

QVariant TSqlDialect::DateTimeParam(const QString &driver, const QDate &date, const QTime &time)
{
    // An invalid date or time gives a null date-time variant, which binds as NULL.
    if (!date.isValid() || !time.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    const QLocale c = QLocale::c();
    if (driver == QLatin1String("QSQLITE"))
        return QString(c.toString(date, u"yyyy-MM-dd") + QLatin1Char('T') +
                       c.toString(time, u"hh:mm:ss.zzz"));
    if (driver == QLatin1String("QPSQL"))
        return QString(c.toString(date, u"yyyy-MM-dd") + QLatin1Char(' ') +
                       c.toString(time, u"hh:mm:ss.zzz"));
    // The Firebird, MySQL and ODBC drivers store the date and time fields as given; a UTC QDateTime
    // carries them without any zone arithmetic.
    return QDateTime(date, time, Qt::UTC);
}

QVariant TSqlDialect::DateTimeParam(const QString &driver, const QDateTime &wallClock)
{
    return DateTimeParam(driver, wallClock.date(), wallClock.time());
}

QDateTime TSqlDialect::DateTimeValue(const QVariant &value)
{
    if (value.isNull())
        return QDateTime();
    // A driver's QDateTime may carry UTC or another zone; rebuilding it from its date and time
    // keeps the figures and drops the zone.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return QDateTime(dt.date(), dt.time());
    }
    // For text values a trailing Z is dropped and a space separator becomes T, so both the SQLite
    // and the PostgreSQL forms written above parse as ISO, first with milliseconds, then without.
    QString text = value.toString().trimmed();
    if (text.endsWith(QLatin1Char('Z')))
        text.chop(1);
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    return dt.isValid() ? QDateTime(dt.date(), dt.time()) : QDateTime();
}
