/*
 * Turns hour records into report cell text: Text picks the value by part and routes production
 * sums through number and durations through SharedDuration. number keeps one parsed
 * TReportNumberPattern per distinct pattern text and remembers which one each view index uses,
 * checking it again whenever the view's pattern text differs. Both paths end in fixed tables of
 * kRecent slots, where each slot holds the last value stored there with its text. A repeated value
 * that finds its slot unchanged returns the stored QString instead of formatting it again.
 */
#include "TReportCellText.h"

#include "TNumberPattern.h"
#include "TPlantView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Writes v in decimal, at least two digits when pad2.
int put(char16_t *out, quint32 v, bool pad2)
{
    char16_t tmp[10];
    int n = 0;
    // Digits come out lowest first into tmp and are copied back reversed. The do-while makes zero
    // give "0", and with pad2 a single digit gets a leading zero, so 7 becomes "07".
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
        // NaN sums print as "---" and magnitudes below 0.001 as "0", before any pattern is
        // applied.
        if (std::isnan(rec.Summ))
            return QStringLiteral("---");
        if (std::fabs(rec.Summ) < 0.001)
            return QStringLiteral("0");
        return number(viewIndex, view, rec.Summ);
    }
    case 2:
        return SharedDuration(rec.Stopped);
    case 3:
        return SharedDuration(rec.Worked);
    default:
        return QString();
    }
}

QString TReportCellText::number(int viewIndex, const TPlantView &view, double value)
{
    // A negative index has no cache slot, so the view's pattern is formatted straight from its
    // text every time.
    if (viewIndex < 0)
        return TNumberPattern::format(view.Format(), value);
    const auto index = static_cast<std::size_t>(viewIndex);
    if (index >= m_viewPatterns.size())
        m_viewPatterns.resize(index + 1, -1);
    int &id = m_viewPatterns[index];
    // The view's pattern may be edited between two reports; views with the same pattern share it.
    const QString format = view.Format();
    if (id < 0 || m_patterns[static_cast<std::size_t>(id)].Pattern() != format) {
        const auto same =
            std::find_if(m_patterns.begin(), m_patterns.end(),
                         [&format](const TReportNumberPattern &p) { return p.Pattern() == format; });
        // The index is taken before emplace_back, which may invalidate same. When nothing matched,
        // the index equals the old size, which is the position the new pattern lands at.
        id = static_cast<int>(same - m_patterns.begin());
        if (same == m_patterns.end())
            m_patterns.emplace_back(format);
    }
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The slot comes from the value's bit pattern mixed with the pattern id and masked to kRecent
    // entries. A different value or pattern landing in the same slot replaces its text.
    RecentNumber &recent =
        m_numbers[((bits * 0x9E3779B97F4A7C15ull) >> 40 ^ static_cast<quint64>(id)) & (kRecent - 1)];
    if (recent.pattern != id || recent.bits != bits) {
        recent.pattern = id;
        recent.bits = bits;
        recent.text = m_patterns[static_cast<std::size_t>(id)].Format(value);
    }
    return recent.text;
}

QString TReportCellText::SharedDuration(quint32 seconds)
{
    RecentDuration &recent = m_durations[seconds & (kRecent - 1)];
    if (recent.seconds != seconds) {
        recent.seconds = seconds;
        recent.text = Duration(seconds);
    }
    return recent.text;
}

QString TReportCellText::Duration(quint32 seconds)
{
    if (seconds == 0)
        return QString();
    char16_t out[32];
    int n = 0;
    const quint32 s = seconds % 60, m = seconds / 60 % 60;
    // Example: 90061 seconds gives 1 day, then 90061 / 3600 % 24 = 1 hour, then 1 minute and 1
    // second, written "1д 1:01:01". Hours are not padded; minutes and seconds always are.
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
