/*
 * Converts hour and minute records to and from HOURSTAT and MINUTESTAT column values. It builds
 * the packed YMDH key, computes the keyed check value, checks ranges before a write, and decodes
 * DT and integer columns on a read. THourRowReader looks up its column indexes once from the
 * query's record, and Read then decodes each row with the THourRow helpers. Matches rebuilds a
 * record from the stored figures and compares its check value with the stored column.
 */
#include "THourRow.h"

#include "TDbError.h"
#include "TKeyedCrc32.h"
#include "TSqlDialect.h"
#include "TStatQueues.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

#include <limits>

std::int32_t THourRow::Ymdh(const THourStat &s)
{
    // Example: 2024-03-05 hour 14 gives 24×16777216 + 3×65536 + 5×256 + 14 = 402851086. Taking the
    // year mod 100 keeps every result below 2^31.
    return static_cast<std::int32_t>((s.Year % 100) * 16777216 + s.Month * 65536 + s.Day * 256 + s.Hour);
}

std::uint32_t THourRow::Checksum(const THourStat &s)
{
    // The record is a packed little-endian image; its first 28 bytes are exactly the checked values.
    return TKeyedCrc32::Of(&s, kHourStatValueBytes);
}

QString THourRow::Unstorable(const THourStat &s)
{
    if (!QDate::isValid(s.Year, s.Month, s.Day) || s.Hour > 23)
        return QStringLiteral("Неверная дата записи");
    // FCounter must fit a signed 32-bit column, even though the record holds it unsigned.
    if (s.FCounter > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return QStringLiteral("Значение FCOUNTER вне допустимого диапазона");
    // WORKED and STOPPED may be 16-bit columns.
    if (s.Worked > 32767)
        return QStringLiteral("Значение WORKED вне допустимого диапазона");
    if (s.Stopped > 32767)
        return QStringLiteral("Значение STOPPED вне допустимого диапазона");
    return QString();
}

QString THourRow::Unstorable(const TConvMinuteStat &m)
{
    if (!QDate::isValid(m.Year, m.Month, m.Day) || m.Hour > 23 || m.Minute > 59)
        return QStringLiteral("Неверная дата записи");
    return QString();
}

namespace {
// "yyyy-MM-dd hh" at the start of a text (a "T" may stand for the blank).
bool textKey(const QString &t, THourStat *rec)
{
    // "yyyy-MM-dd hh" is exactly 13 characters; a shorter text cannot carry the key.
    if (t.size() < 13)
        return false;
    auto digits = [&t](int from, int count, int *out) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const ushort c = t[i].unicode();
            // Only plain digits count, with no sign, so each value is non-negative and at most
            // 9999.
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        *out = v;
        return true;
    };
    int y = 0, m = 0, d = 0, h = 0;
    if (!digits(0, 4, &y) || t[4] != QLatin1Char('-') || !digits(5, 2, &m) || t[7] != QLatin1Char('-') ||
        !digits(8, 2, &d) || (t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' ')) || !digits(11, 2, &h))
        return false;
    // Rejects a well-formed but impossible key such as 2023-02-30 or hour 24.
    if (!QDate::isValid(y, m, d) || h > 23)
        return false;
    rec->Year = static_cast<std::uint16_t>(y);
    rec->Month = static_cast<std::uint16_t>(m);
    rec->Day = static_cast<std::uint16_t>(d);
    rec->Hour = static_cast<std::uint16_t>(h);
    return true;
}
} // namespace

bool THourRow::HourOf(const QVariant &dt, THourStat *rec)
{
    // The embedded database hands DT over as text: reading the key's digits costs far less than
    // parsing a date-time for each of a year's rows.
    if (dt.metaType().id() == QMetaType::QString && textKey(dt.toString(), rec))
        return true;
    // A text in another layout, or one whose key failed the checks, also comes here.
    const QDateTime t = TSqlDialect::DateTimeValue(dt);
    if (!t.isValid())
        return false;
    rec->Year = static_cast<std::uint16_t>(t.date().year());
    rec->Month = static_cast<std::uint16_t>(t.date().month());
    rec->Day = static_cast<std::uint16_t>(t.date().day());
    rec->Hour = static_cast<std::uint16_t>(t.time().hour());
    return true;
}

std::uint32_t THourRow::Counter(const QVariant &v)
{
    const qint64 n = v.toLongLong();
    // Example: -1 and 4294967296 both read as 0, while 4294967295 is kept.
    return n < 0 || n > 0xFFFFFFFFLL ? 0u : static_cast<std::uint32_t>(n);
}

std::uint32_t THourRow::Seconds(const QVariant &v)
{
    const qint64 n = v.toLongLong();
    // Example: 5000000000 reads as 4294967295, and -3 reads as 0.
    return n < 0 ? 0u : static_cast<std::uint32_t>(std::min<qint64>(n, 0xFFFFFFFFLL));
}

THourRowReader::THourRowReader(const QSqlQuery &query)
{
    const QSqlRecord names = query.record();
    m_dt = names.indexOf(QStringLiteral("DT"));
    m_conv = names.indexOf(QStringLiteral("CONV_ID"));
    m_summ = names.indexOf(QStringLiteral("SUMM"));
    m_counter = names.indexOf(QStringLiteral("FCOUNTER"));
    m_worked = names.indexOf(QStringLiteral("WORKED"));
    m_stopped = names.indexOf(QStringLiteral("STOPPED"));
    if (m_dt < 0 || m_conv < 0 || m_summ < 0 || m_counter < 0 || m_worked < 0 || m_stopped < 0)
        throw TDbError(QStringLiteral("В таблице HOURSTAT нет нужных столбцов"));
}

bool THourRowReader::Read(const QSqlQuery &query, int *convId, THourStat *rec) const
{
    *rec = THourStat();
    if (!THourRow::HourOf(query.value(m_dt), rec))
        return false;
    *convId = query.value(m_conv).toInt();
    rec->Summ = query.value(m_summ).toDouble();
    rec->FCounter = THourRow::Counter(query.value(m_counter));
    rec->Worked = THourRow::Seconds(query.value(m_worked));
    rec->Stopped = THourRow::Seconds(query.value(m_stopped));
    return true;
}

bool THourRow::Matches(const THourStat &hour, double summ, std::int64_t fcounter, std::int64_t worked,
                       std::int64_t stopped, std::int64_t checksum)
{
    // The range is checked before the narrowing casts; otherwise 4294967296 would wrap to 0 and
    // could falsely match.
    if (fcounter < 0 || fcounter > 0xFFFFFFFFLL || worked < 0 || worked > 0xFFFFFFFFLL || stopped < 0 ||
        stopped > 0xFFFFFFFFLL)
        return false;
    // Year, Month, Day and Hour come from `hour`, and only the figures are replaced, so the check
    // value covers the row's own date.
    THourStat s = hour;
    s.Summ = summ;
    s.FCounter = static_cast<std::uint32_t>(fcounter);
    s.Worked = static_cast<std::uint32_t>(worked);
    s.Stopped = static_cast<std::uint32_t>(stopped);
    // A driver may hand the column over as a 32-bit signed, a 64-bit or an unsigned value: only its low
    // 32 bits are the stored pattern.
    return Checksum(s) == static_cast<std::uint32_t>(static_cast<std::uint64_t>(checksum));
}
