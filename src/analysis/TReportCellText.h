#pragma once

#include "TReportNumberPattern.h"

#include <QString>

#include <vector>

class TPlantView;
struct THourStat;

// The texts of the hour values that the hourly and daily data sets print, exactly as
// TPlantView::HourText gives them: a report of a month of hours prints over a hundred thousand, so each
// view's number pattern is taken apart once and durations are written without a format string. Values
// repeat a lot (every fully worked hour is "1:00:00"): a text made recently for the same value is
// handed out again, shared rather than allocated anew.
class TReportCellText
{
public:
    // Text of one value of rec (part 1 Summ, 2 Stopped, 3 Worked) of the view at viewIndex.
    QString Text(int viewIndex, const TPlantView &view, const THourStat &rec, int part);
    // "1д 2:03:04", "2:03:04", "03:04"; empty for zero.
    static QString Duration(quint32 seconds);
    // Duration, shared with the last text made for the same number of seconds.
    QString SharedDuration(quint32 seconds);

private:
    QString number(int viewIndex, const TPlantView &view, double value);

    std::vector<TReportNumberPattern> m_patterns; // every pattern met, never removed
    std::vector<int> m_viewPatterns;              // entry i: view i's pattern in m_patterns, -1 none yet
    static constexpr std::size_t kRecent = 512;   // a power of two
    struct RecentNumber
    {
        int pattern = -1; // in m_patterns
        quint64 bits = 0;
        QString text;
    };
    struct RecentDuration
    {
        quint32 seconds = 0; // 0: empty entry, its text is the empty one anyway
        QString text;
    };
    std::vector<RecentNumber> m_numbers = std::vector<RecentNumber>(kRecent);
    std::vector<RecentDuration> m_durations = std::vector<RecentDuration>(kRecent);
};
