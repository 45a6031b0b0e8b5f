#include "TReportCellText.h"

#include "TPlantView.h"

#include <cmath>

namespace {
// Writes v in decimal, at least two digits when pad2.
int put(char16_t *out, quint32 v, bool pad2)
{
    char16_t tmp[10];
    int n = 0;
    do {
        tmp[n++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (pad2 && n < 2)
        tmp[n++] = u'0';
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}
} // namespace

QString TReportCellText::Text(int viewIndex, const TPlantView &view, const THourStat &rec, int part)
{
    if (!rec.IsValid())
        return QString();
    switch (part) {
    case 1: {
        if (std::isnan(rec.Summ))
            return QStringLiteral("---");
        if (std::fabs(rec.Summ) < 0.001)
            return QStringLiteral("0");
        if (viewIndex < 0)
            return view.HourText(rec, part);
        if (static_cast<std::size_t>(viewIndex) >= m_patterns.size())
            m_patterns.resize(static_cast<std::size_t>(viewIndex) + 1);
        TReportNumberPattern &pattern = m_patterns[static_cast<std::size_t>(viewIndex)];
        // The view's pattern may be edited between two reports.
        const QString format = view.Format();
        if (pattern.Pattern() != format)
            pattern = TReportNumberPattern(format);
        return pattern.Format(rec.Summ);
    }
    case 2:
        return Duration(rec.Stopped);
    case 3:
        return Duration(rec.Worked);
    default:
        return QString();
    }
}

QString TReportCellText::Duration(quint32 seconds)
{
    if (seconds == 0)
        return QString();
    char16_t out[32];
    int n = 0;
    const quint32 s = seconds % 60, m = seconds / 60 % 60;
    if (seconds >= 86400) {
        n += put(out + n, seconds / 86400, false);
        out[n++] = u'д';
        out[n++] = u' ';
        n += put(out + n, seconds / 3600 % 24, false);
        out[n++] = u':';
    } else if (seconds >= 3600) {
        n += put(out + n, seconds / 3600, false);
        out[n++] = u':';
    }
    n += put(out + n, m, true);
    out[n++] = u':';
    n += put(out + n, s, true);
    return QString(reinterpret_cast<const QChar *>(out), n);
}
