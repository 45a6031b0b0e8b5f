#include "TReportNumberPattern.h"

#include "TNumberPattern.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace {
constexpr int kSignificant = 15;
// Digit positions taken on here; a number that needs more goes to TNumberPattern::format.
constexpr int kRoom = 96;
constexpr int kOut = 400;

const QLocale &russian()
{
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale;
}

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

TReportNumberPattern::TReportNumberPattern(const QString &pattern)
    : m_pattern(pattern), m_point(russian().decimalPoint()), m_group(russian().groupSeparator())
{
    // The pattern's own reading takes it apart: both must see the same sections and placeholders.
    for (const QString &section : TNumberPattern::sections(pattern))
        m_sections.push_back(compile(section));
}

TReportNumberPattern::Section TReportNumberPattern::compile(const QString &section)
{
    Section s;
    s.empty = section.isEmpty();
    const TNumberPattern::Layout l = TNumberPattern::analyse(section);
    s.hasDigits = l.hasDigits;
    s.grouping = l.grouping;
    s.intZeros = l.intZeros;
    s.fracZeros = l.fracZeros;
    s.fracDigits = l.fracDigits;
    s.prefix = l.prefix;
    s.suffix = l.suffix;
    return s;
}

QString TReportNumberPattern::Format(double value) const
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

QString TReportNumberPattern::render(const Section &s, double value, bool withSign) const
{
    if (s.empty) // the general number form
        return TNumberPattern::format(m_pattern, value);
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
        return TNumberPattern::format(m_pattern, value);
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
