#include "TNumberPattern.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace TNumberPattern {
QStringList sections(const QString &pattern)
{
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar ch : pattern) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char(';')) {
            out << current;
            current.clear();
            continue;
        }
        current += ch;
    }
    out << current;
    return out;
}

Layout analyse(const QString &section)
{
    Layout l;
    QChar quote;
    bool afterPoint = false;
    for (const QChar ch : section) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        switch (ch.unicode()) {
        case '\'':
        case '"':
            quote = ch;
            break;
        case '0':
            l.hasDigits = true;
            if (afterPoint) {
                ++l.fracDigits;
                l.fracZeros = l.fracDigits;
            } else {
                ++l.intZeros;
            }
            break;
        case '#':
            l.hasDigits = true;
            if (afterPoint)
                ++l.fracDigits;
            break;
        case '.':
            if (!afterPoint) {
                afterPoint = true;
                l.hasPoint = true;
            }
            break;
        case ',':
            l.grouping = true;
            break;
        default:
            break;
        }
    }
    // Literals before the first digit placeholder go in front, all others behind the number.
    bool seenDigit = false;
    quote = QChar();
    for (const QChar ch : section) {
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                (seenDigit ? l.suffix : l.prefix) += ch;
            continue;
        }
        switch (ch.unicode()) {
        case '\'':
        case '"':
            quote = ch;
            break;
        case '0':
        case '#':
            seenDigit = true;
            break;
        case '.':
        case ',':
            if (!seenDigit && !l.hasDigits)
                l.prefix += ch;
            break;
        default:
            (seenDigit ? l.suffix : l.prefix) += ch;
            break;
        }
    }
    return l;
}

namespace {
const QLocale &russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

// Decimal digits of |value| rounded half away from zero to `decimals` places, taken from its
// 15-significant-digit form so that 0.125 gives 0.13 and 2.675 gives 2.68.
void digitsOf(double value, int decimals, QString *intPart, QString *fracPart)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf: d.dddddddddddddde[+-]xx
    QString mantissa;
    mantissa += QLatin1Char(buf[0]);
    for (int i = 2; i < 16; ++i)
        mantissa += QLatin1Char(buf[i]);
    const int exponent = std::atoi(buf + 17);
    // Digits before the point: exponent + 1 (may be <= 0).
    int pointPos = exponent + 1;
    QString digits = mantissa;
    if (pointPos <= 0) {
        digits = QString(-pointPos + 1, QLatin1Char('0')) + digits;
        pointPos = 1;
    }
    if (digits.size() < pointPos + decimals + 1)
        digits += QString(pointPos + decimals + 1 - digits.size(), QLatin1Char('0'));
    const bool roundUp = digits[pointPos + decimals].unicode() >= '5';
    digits.truncate(pointPos + decimals);
    if (roundUp) {
        int i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    *intPart = digits.left(pointPos);
    *fracPart = digits.mid(pointPos);
    while (intPart->size() > 1 && intPart->at(0) == QLatin1Char('0'))
        intPart->remove(0, 1);
    if (*intPart == QLatin1String("0"))
        intPart->clear();
}

// The number of a section with digit placeholders, on the slow path: digit strings built anew. For
// magnitudes beyond the room of the fast path.
QString renderLong(const Layout &l, double value, bool withSign)
{
    QString intPart, fracPart;
    digitsOf(value, l.fracDigits, &intPart, &fracPart);
    while (fracPart.size() > l.fracZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    if (intPart.size() < l.intZeros)
        intPart = QString(l.intZeros - intPart.size(), QLatin1Char('0')) + intPart;
    if (l.grouping) {
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, russian().groupSeparator());
    }
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += russian().decimalPoint() + fracPart;
    const bool isZero = !std::any_of(number.begin(), number.end(),
                                     [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    if (withSign && value < 0 && !isZero)
        number.prepend(QLatin1Char('-'));
    return l.prefix + number + l.suffix;
}

constexpr int kSignificant = 15;
// Digit positions the fast path takes on; a number that needs more goes to renderLong.
constexpr int kRoom = 96;
constexpr int kOut = 400;

// The significant digits of a >= 0 and its decimal exponent, rounded to 15 digits as "%.14e" rounds
// them; trailing zeros may be left off. The shortest form that reads back as the same double is
// cheap and, when it has no more than 15 digits, is that rounding: the double lies closer to it than
// half a unit of the 15th digit. Longer forms are rounded to 15 digits exactly.
int significantDigits(double a, char *digits, int *exponent)
{
    char buf[64];
    auto split = [&](const char *end) {
        int n = 0;
        const char *p = buf;
        for (; p < end && *p != 'e'; ++p)
            if (*p != '.')
                digits[n++] = *p;
        int e = 0;
        if (p < end) {
            ++p;
            const bool negative = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+'))
                ++p;
            std::from_chars(p, end, e);
            if (negative)
                e = -e;
        }
        *exponent = e;
        return n;
    };
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    int n = split(r.ptr);
    if (n > kSignificant) {
        r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kSignificant - 1);
        n = split(r.ptr);
    }
    return n;
}
} // namespace

QString format(const QString &pattern, double value)
{
    return Compiled(pattern).Format(value);
}

Compiled::Compiled(const QString &pattern)
    : m_pattern(pattern), m_point(russian().decimalPoint()), m_group(russian().groupSeparator())
{
    for (const QString &section : sections(pattern))
        m_sections.push_back({section.isEmpty(), analyse(section)});
}

QString Compiled::Format(double value) const
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    const std::size_t n = m_sections.size();
    if (n >= 3 && value == 0 && !m_sections[2].empty)
        return render(m_sections[2], value, false);
    if (n >= 2 && value < 0 && !m_sections[1].empty)
        return render(m_sections[1], value, false);
    return render(m_sections[0], value, true);
}

QString Compiled::render(const Section &section, double value, bool withSign) const
{
    if (section.empty) // no pattern: the general number form
        return russian().toString(value, 'g', 15).remove(russian().groupSeparator());
    const Layout &s = section.layout;
    if (!s.hasDigits)
        return s.prefix + s.suffix;

    char sig[24];
    int exponent = 0;
    const int count = significantDigits(std::fabs(value), sig, &exponent);
    // All digits up to the one after the last decimal shown: leading zeros for a number below one,
    // then the significant digits, then zeros.
    int pointPos = exponent + 1;
    int lead = 0;
    if (pointPos <= 0) {
        lead = 1 - pointPos;
        pointPos = 1;
    }
    const int needed = pointPos + s.fracDigits + 1;
    if (needed > kRoom || s.intZeros > kRoom || m_group.size() > 1 ||
        s.prefix.size() + s.suffix.size() + m_point.size() + 3 * kRoom > kOut)
        return renderLong(s, value, withSign);
    char d[kRoom + 2];
    for (int i = 0; i < needed; ++i) {
        const int k = i - lead;
        d[i + 1] = k >= 0 && k < count ? sig[k] : '0';
    }
    // d[0] takes the carry out of the first digit.
    d[0] = '0';
    int len = pointPos + s.fracDigits; // digits kept, from d[1]
    if (d[1 + len] >= '5') {
        int i = len;
        for (; i >= 1 && d[i] == '9'; --i)
            d[i] = '0';
        ++d[i];
    }
    const char *digits = d + 1;
    if (d[0] != '0') {
        digits = d;
        ++pointPos;
        ++len;
    }
    // The integer digits without leading zeros; a lone zero is left out.
    int intFrom = 0;
    while (intFrom < pointPos - 1 && digits[intFrom] == '0')
        ++intFrom;
    int intLen = pointPos - intFrom;
    if (intLen == 1 && digits[intFrom] == '0')
        intLen = 0;
    int fracLen = len - pointPos;
    while (fracLen > s.fracZeros && digits[pointPos + fracLen - 1] == '0')
        --fracLen;
    const int padZeros = std::max(0, s.intZeros - intLen);

    bool zero = true;
    for (int i = intFrom; i < intFrom + intLen && zero; ++i)
        zero = digits[i] == '0';
    for (int i = 0; i < fracLen && zero; ++i)
        zero = digits[pointPos + i] == '0';

    char16_t out[kOut];
    int o = 0;
    for (const QChar ch : s.prefix)
        out[o++] = ch.unicode();
    if (withSign && value < 0 && !zero)
        out[o++] = u'-';
    const int shown = padZeros + intLen;
    for (int i = 0; i < shown; ++i) {
        if (s.grouping && i > 0 && (shown - i) % 3 == 0)
            for (const QChar ch : m_group)
                out[o++] = ch.unicode();
        out[o++] = i < padZeros ? u'0' : static_cast<char16_t>(digits[intFrom + i - padZeros]);
    }
    if (fracLen > 0) {
        for (const QChar ch : m_point)
            out[o++] = ch.unicode();
        for (int i = 0; i < fracLen; ++i)
            out[o++] = static_cast<char16_t>(digits[pointPos + i]);
    }
    for (const QChar ch : s.suffix)
        out[o++] = ch.unicode();
    return QString(reinterpret_cast<const QChar *>(out), o);
}
} // namespace TNumberPattern
