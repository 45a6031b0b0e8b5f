/*
 * Reads the stored production bars of one conveyor for a time interval, one bar per row, from
 * either the hour or the minute statistics table. Read prepares the chosen statement, binds the
 * interval bounds in the driver's date form, and finds the needed columns by name before the first
 * row. It then converts each row's DT through DateTimeOf and clamps SPAN. Hour rows are also
 * checked through HourRowValid, which unpacks the YMDH key into the hour record handed to
 * THourRow::Matches.
 */
#include "TChartReader.h"

#include "TDbError.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <limits>

const char *const TChartReader::HourChartSql = TStatSchema::HourChart;
// The minute interval is open at the start and closed at the end.
const char *const TChartReader::MinuteChartSql = "select * from MINUTESTAT\n"
                                                 "WHERE (DT > :DT1 AND DT <= :DT2)  AND (CONV_ID=:ID)";

namespace {
// Digits of text at [at, at + count); -1 when any is not a digit.
int digits(const QChar *text, qsizetype size, qsizetype at, int count)
{
    // Callers in this file check the length first, so this guard only matters for other uses.
    if (at + count > size)
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // Example: "2024" gives 2, 20, 202 and then 2024.
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-ddThh:mm:ss[.zzz]" (or with a blank for the T), as the embedded database keeps DT.
bool parseIsoText(const QString &text, TDateTime &out)
{
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    // Nineteen characters is the shortest accepted form, "yyyy-MM-ddThh:mm:ss". Any other
    // separator rejects the text before a digit is read.
    if (n < 19 || s[4] != u'-' || s[7] != u'-' || (s[10] != u'T' && s[10] != u' ') || s[13] != u':' ||
        s[16] != u':')
        return false;
    const int year = digits(s, n, 0, 4), month = digits(s, n, 5, 2), day = digits(s, n, 8, 2);
    const int hour = digits(s, n, 11, 2), minute = digits(s, n, 14, 2), second = digits(s, n, 17, 2);
    int msec = 0;
    if (n > 19 && s[19] == u'.') {
        // Any number of fraction digits; milliseconds from the first three.
        int scale = 100;
        // The scale goes 100, 10, 1 and then 0, which stops the loop after three digits. ".5"
        // gives 500 ms and ".1234" gives 123 ms.
        for (qsizetype i = 20; i < n && s[i].isDigit() && scale > 0; ++i, scale /= 10)
            msec += (s[i].unicode() - u'0') * scale;
    }
    // Calendar checks such as 30 February are left to QDate::isValid. A failed digit group is
    // caught by its -1 value.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || hour > 23 ||
        minute > 59 || second > 59 || !QDate::isValid(year, month, day))
        return false;
    out = SrDateTime::encodeDate(year, month, day) + SrDateTime::encodeTime(hour, minute, second, msec);
    return true;
}

std::int64_t integer(const QVariant &v)
{
    return v.toLongLong();
}
} // namespace

TDateTime TChartReader::DateTimeOf(const QVariant &value, bool *ok)
{
    TDateTime t = 0;
    bool good = false;
    // Text that does not fit the fixed form is not final here. The third step below still tries it
    // through the dialect.
    if (value.metaType().id() == QMetaType::QString) {
        good = parseIsoText(value.toString(), t);
    }
    if (!good && value.metaType().id() == QMetaType::QDateTime) {
        // The wall-clock fields as the driver gives them; building a local QDateTime from them again
        // would cost a time zone look-up per row.
        const QDateTime dt = value.toDateTime();
        if (dt.isValid()) {
            // The time of day becomes a fraction of a day. For example, 12:00:00 is 43 200 000 ms,
            // which gives 0.5.
            t = SrDateTime::fromDate(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
            good = true;
        }
    }
    // This is the fallback for other non-null types and for unparsed text. A QDateTime that was
    // invalid is not tried a second time.
    if (!good && !value.isNull() && value.metaType().id() != QMetaType::QDateTime) {
        const QDateTime dt = TSqlDialect::DateTimeValue(value);
        if (dt.isValid()) {
            t = SrDateTime::fromQDateTime(dt);
            good = true;
        }
    }
    if (ok)
        *ok = good;
    // On failure the result is 0 and ok is false. Read skips such rows.
    return good ? t : 0;
}

bool TChartReader::HourRowValid(double summ, std::int64_t fcounter, std::int64_t stopped, std::int64_t worked,
                                std::int64_t ymdh, const QVariant &checksum)
{
    if (checksum.isNull())
        return false;
    THourStat hour;
    // YMDH packs the year since 2000, the month, the day and the hour into one byte each, from
    // high to low. For example, 0x18030F0A gives 2024, 3, 15 and hour 10.
    const auto key = static_cast<std::uint32_t>(ymdh);
    hour.Year = static_cast<std::uint16_t>(2000 + ((key >> 24) & 0xFF));
    hour.Month = static_cast<std::uint16_t>((key >> 16) & 0xFF);
    hour.Day = static_cast<std::uint16_t>((key >> 8) & 0xFF);
    hour.Hour = static_cast<std::uint16_t>(key & 0xFF);
    return THourRow::Matches(hour, summ, fcounter, worked, stopped, checksum.toLongLong());
}

void TChartReader::Read(const QSqlDatabase &db, bool minutes, int convId, TDateTime start, TDateTime end,
                        std::vector<TConvProdData> &bars)
{
    QSqlQuery q(db);
    // Rows are read once, in order: no client-side cache of the whole result.
    q.setForwardOnly(true);
    // A failed prepare throws before bars is touched, so the caller's vector keeps its old
    // contents.
    TDbError::check(q.prepare(QString::fromLatin1(minutes ? MinuteChartSql : HourChartSql)), q);
    const QString driver = db.driverName();
    q.bindValue(QStringLiteral(":DT1"), TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(start)));
    q.bindValue(QStringLiteral(":DT2"), TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(end)));
    q.bindValue(QStringLiteral(":ID"), convId);
    TDbError::check(q.exec(), q);
    bars.clear();

    const QSqlRecord rec = q.record();
    const int iDt = rec.indexOf(QStringLiteral("DT"));
    const int iProd = rec.indexOf(QStringLiteral("PROD"));
    const int iSpan = rec.indexOf(QStringLiteral("SPAN"));
    // The columns are looked up by name once, so the statement's column order does not matter.
    if (iDt < 0 || iProd < 0 || iSpan < 0)
        throw TDbError(QStringLiteral("В таблице нет столбцов DT, PROD и SPAN"));
    int iYmdh = -1, iWorked = -1, iStopped = -1, iChecksum = -1, iFcounter = -1;
    // The hour-only columns are required only in hour mode. In minute mode their indexes stay at
    // -1 and are never read.
    if (!minutes) {
        iYmdh = rec.indexOf(QStringLiteral("YMDH"));
        iWorked = rec.indexOf(QStringLiteral("WORKED"));
        iStopped = rec.indexOf(QStringLiteral("STOPPED"));
        iChecksum = rec.indexOf(QStringLiteral("CHECKSUM"));
        iFcounter = rec.indexOf(QStringLiteral("FCOUNTER"));
        if (iYmdh < 0 || iWorked < 0 || iStopped < 0 || iChecksum < 0 || iFcounter < 0)
            throw TDbError(
                QStringLiteral("В таблице HOURSTAT нет столбцов YMDH, WORKED, STOPPED, CHECKSUM и FCOUNTER"));
    }
    while (q.next()) {
        TConvProdData bar;
        bool ok = false;
        bar.time = DateTimeOf(q.value(iDt), &ok);
        if (!ok)
            continue;
        bar.value = q.value(iProd).toDouble();
        // SPAN is in minutes; a wild figure must not overflow the seconds.
        const std::int64_t span = integer(q.value(iSpan)) * 60;
        // A negative SPAN becomes 0, and more than INT_MAX seconds is cut to INT_MAX. For example,
        // 60 minutes gives 3600 s.
        bar.span = static_cast<int>(std::clamp<std::int64_t>(span, 0, std::numeric_limits<int>::max()));
        if (minutes)
            bar.valid = true;
        else
            bar.valid = HourRowValid(bar.value, integer(q.value(iFcounter)), integer(q.value(iStopped)),
                                     integer(q.value(iWorked)), integer(q.value(iYmdh)), q.value(iChecksum));
        bars.push_back(bar);
    }
    // A fetch error ends q.next() early. Without this check, the bars read up to that point would
    // pass as the complete result.
    TDbError::check(q.lastError().type() == QSqlError::NoError, q);
}
