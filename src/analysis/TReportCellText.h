#pragma once

#include "TReportNumberPattern.h"

#include <QString>

#include <vector>

class TPlantView;
struct THourStat;

// The texts of the hour values that the hourly and daily data sets print, exactly as
// TPlantView::HourText gives them: a report of a month of hours prints over a hundred thousand, so each
// view's number pattern is taken apart once and durations are written without a format string.
class TReportCellText
{
public:
    // Text of one value of rec (part 1 Summ, 2 Stopped, 3 Worked) of the view at viewIndex.
    QString Text(int viewIndex, const TPlantView &view, const THourStat &rec, int part);
    // "1д 2:03:04", "2:03:04", "03:04"; empty for zero.
    static QString Duration(quint32 seconds);

private:
    std::vector<TReportNumberPattern> m_patterns; // entry i: view i's Format as last seen
};
