/*
 * Formats dates, times, numbers and variant values for report texts in Russian style, and parses
 * printed numbers and durations back. FormatDateTime walks the pattern in runs of one repeated
 * letter, and one flag tells whether m means minutes. FormatValue dispatches on the variant type
 * to the date-time or number formatter. ParseNumber and ParseDuration read a text in place and
 * accept only the exact shapes the formatters print.
 */
#include "TRptFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {
// A non-breaking space, so a grouped number never breaks across lines.
const QChar kGroup(0x00A0);

QString shortMonth(int month)
{
    static const char *const names[] = {"янв", "фев", "мар", "апр", "мая", "июн",
                                        "июл", "авг", "сен", "окт", "ноя", "дек"};
    // A month outside 1–12 gives the empty text.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}

QString longMonth(int month)
{
    // monthName, unlike standaloneMonthName, gives the form used after a day number.
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian.monthName(month, QLocale::LongFormat);
}

// Length of the run of the letter at i, ignoring letter case; for "ddMM" at 0 the result is 2.
int run(const QString &p, int i)
{
    int n = 1;
    while (i + n < p.size() && p[i + n].toLower() == p[i].toLower())
        ++n;
    return n;
}
} // namespace

namespace TRptFormat {

QString FormatDateTime(const QString &pattern, const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    // True right after an h run, while only non-format characters follow it, so that m there
    // prints minutes.
    bool afterHour = false;
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        // Quoted text is copied without the quotes; an unclosed quote copies the rest of the
        // pattern.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = pattern.indexOf(pattern[i], i + 1);
            const int stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const int n = run(pattern, i);
        auto num = [&out](int v, int width) {
            out += QString::number(v).rightJustified(width, QLatin1Char('0'));
        };
        switch (c.unicode()) {
        case 'd':
            // Runs longer than two still print two digits.
            num(d.day(), n >= 2 ? 2 : 1);
            break;
        case 'm':
            // Only m and mm become minutes after an hour; mmm and mmmm stay month names.
            if (afterHour && n <= 2)
                num(t.minute(), n >= 2 ? 2 : 1);
            else if (n >= 4)
                out += longMonth(d.month());
            else if (n == 3)
                out += shortMonth(d.month());
            else
                num(d.month(), n);
            afterHour = false;
            break;
        case 'y':
            // yyy and longer print the full year; y and yy print its last two digits.
            if (n >= 3)
                num(d.year(), 4);
            else
                num(d.year() % 100, 2);
            break;
        // continue skips the reset below, so afterHour stays true for the next run; "hh:mm" at
        // 9:05 gives "09:05".
        case 'h':
            num(t.hour(), n >= 2 ? 2 : 1);
            afterHour = true;
            i += n;
            continue;
        case 'n':
            num(t.minute(), n >= 2 ? 2 : 1);
            break;
        case 's':
            num(t.second(), n >= 2 ? 2 : 1);
            break;
        default:
            out += pattern.mid(i, n);
            i += n;
            continue; // separators keep "hh:mm" reading minutes
        }
        // Any of d, y, n or s between the hour and m makes m a month again.
        if (c != QLatin1Char('h'))
            afterHour = false;
        i += n;
    }
    return out;
}

QString FormatNumber(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    // 1234.5 gives "1234,5" and 1e20 gives "1e+20"; there is no grouping here.
    if (pattern.isEmpty()) {
        QString s = QString::number(value, 'g', 15);
        if (s.contains(QLatin1Char('e')))
            return s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    // Counts the 0 and # characters right after the point; "#,##0.0#" gives 2 decimals.
    const int point = pattern.indexOf(QLatin1Char('.'));
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1;
             i < pattern.size() && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')); ++i)
            ++decimals;
    // Grouping is asked for only by a comma before the point.
    const bool groups = pattern.left(point < 0 ? pattern.size() : point).contains(QLatin1Char(','));
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    // The minus sign is printed only when a non-zero digit survives rounding; -0.004 with "0.00"
    // gives "0,00".
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    const QString frac = digits.section(QLatin1Char('.'), 1, 1);
    // Spaces go in from the right every three digits: "1234567" becomes "1 234 567".
    if (groups)
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, kGroup);
    QString out = (negative ? QStringLiteral("-") : QString()) + intPart;
    if (!frac.isEmpty())
        out += QLatin1Char(',') + frac;
    return out;
}

QString FormatValue(const QString &pattern, const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Integers without a pattern print plainly, without grouping; floating values always go
        // through FormatNumber, so they get a decimal comma.
        return pattern.isEmpty() && value.metaType().id() != QMetaType::Double &&
                       value.metaType().id() != QMetaType::Float
                   ? value.toString()
                   : FormatNumber(pattern, value.toDouble());
    case QMetaType::QDateTime:
        return FormatDateTime(pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:nn") : pattern,
                              value.toDateTime());
    case QMetaType::QDate:
        return FormatDateTime(pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy") : pattern,
                              value.toDate().startOfDay());
    default:
        return value.toString();
    }
}

bool ParseNumber(const QString &text, double *value, int *decimals)
{
    // Called for every printed value: no allocations on the way.
    const qsizetype n = text.size();
    // The length limit keeps buf safe, because each character adds at most one byte: 40 characters
    // never exceed 48.
    if (n == 0 || n > 40)
        return false;
    char buf[48];
    int len = 0;
    int digitsBefore = 0, digitsAfter = 0;
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = text[i].unicode();
        // Spaces of all three kinds are skipped anywhere, so group separators and padding are
        // allowed.
        if (c == ' ' || c == 0x00A0 || c == 0x202F) {
            continue;
        } else if (c >= '0' && c <= '9') {
            (point ? digitsAfter : digitsBefore)++;
            buf[len++] = static_cast<char>(c);
        } else if ((c == ',' || c == '.') && !point) {
            point = true;
            buf[len++] = '.';
        } else if ((c == '-' || c == '+') && len == 0) {
            buf[len++] = static_cast<char>(c);
        } else {
            return false;
        }
    }
    // Rejects "-", ",5" and "5,": each needs digits on both sides of a point.
    if (digitsBefore == 0 || (point && digitsAfter == 0))
        return false;
    // from_chars does not take a leading '+', so the sign is skipped.
    const char *first = buf[0] == '+' ? buf + 1 : buf;
    double v = 0;
    const auto result = std::from_chars(first, buf + len, v);
    // The whole buffer must parse and the value must be finite; "1 234,50" gives 1234.5 with 2
    // decimals.
    if (result.ec != std::errc() || result.ptr != buf + len || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    if (decimals)
        *decimals = digitsAfter;
    return true;
}

bool ParseDuration(const QString &text, quint32 *seconds)
{
    // Called for every printed duration: read in place.
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Reads up to maxDigits digits and succeeds only with at least minDigits and no digit
    // following, so a run of digits that is too long fails.
    auto number = [&](int minDigits, int maxDigits, quint64 *out) {
        const qsizetype from = i;
        quint64 v = 0;
        while (i < n && i - from < maxDigits && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            v = v * 10 + static_cast<quint64>(text[i++].unicode() - '0');
        *out = v;
        return i - from >= minDigits && (i == n || text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'));
    };
    auto colon = [&] { return i < n && text[i++] == QLatin1Char(':'); };
    quint64 days = 0, a = 0, b = 0, c = 0;
    if (!number(1, 9, &a))
        return false;
    // For "1д 2:03:04", days becomes 1 and a becomes 2.
    if (i < n && text[i] == QChar(0x0434)) { // "д": whole days, then the hours of the last one
        days = a;
        ++i;
        if (i >= n || text[i++] != QLatin1Char(' ') || !number(1, 2, &a))
            return false;
    }
    if (!colon() || !number(2, 2, &b) || b > 59)
        return false;
    quint64 total = 0;
    if (i == n) {
        // Minutes and seconds: a text under an hour, never after days.
        if (days > 0 || a > 59 || text.indexOf(QLatin1Char(':')) != 2)
            return false;
        total = a * 60 + b;
    } else {
        if (!colon() || !number(2, 2, &c) || c > 59 || i != n)
            return false;
        // In the three-part form the hours are not capped at 23; "1д 2:03:04" gives 86400 + 7200 +
        // 180 + 4 = 93784.
        total = days * 86400 + a * 3600 + b * 60 + c;
    }
    // A zero duration such as "00:00" is not a duration, and a total too large for 32 bits is
    // rejected, not truncated.
    if (total == 0 || total > 0xFFFFFFFFULL)
        return false;
    if (seconds)
        *seconds = static_cast<quint32>(total);
    return true;
}

} // namespace TRptFormat
