#include "TNumberPattern.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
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

QString render(const QString &section, double value, bool withSign)
{
    if (section.isEmpty()) {
        // No pattern: the general number form.
        return russian().toString(value, 'g', 15).remove(russian().groupSeparator());
    }
    const Layout l = analyse(section);
    QString number;
    if (l.hasDigits) {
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
        number = intPart;
        if (!fracPart.isEmpty())
            number += russian().decimalPoint() + fracPart;
        const bool isZero = !std::any_of(number.begin(), number.end(),
                                         [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
        if (withSign && value < 0 && !isZero)
            number.prepend(QLatin1Char('-'));
    }
    return l.prefix + number + l.suffix;
}
} // namespace

QString format(const QString &pattern, double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("---");
    const QStringList parts = sections(pattern);
    if (parts.size() >= 3 && value == 0 && !parts[2].isEmpty())
        return render(parts[2], value, false);
    if (parts.size() >= 2 && value < 0 && !parts[1].isEmpty())
        return render(parts[1], value, false);
    return render(parts[0], value, true);
}
} // namespace TNumberPattern
