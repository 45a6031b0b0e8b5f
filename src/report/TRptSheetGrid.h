#pragma once

#include "TRptPrepared.h"

#include <QString>

#include <vector>

// A laid-out report seen as one spreadsheet: every band printed becomes rows, the text boxes cells,
// and a box that spans several column or row boundaries a merged range, so that a summary opens as a
// table. Page headers are kept from the first page only and page footers from the last.
struct TRptSheetCell
{
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    const TRptItem *item = nullptr;
};

struct TRptSheetGrid
{
    std::vector<double> colWidthsMm;
    std::vector<double> rowHeightsMm;
    std::vector<TRptSheetCell> cells; // row by row, left to right

    static TRptSheetGrid Build(const TRptPrepared &report);
    // Cells with the same key look the same in a spreadsheet: one cell style serves them all.
    static QString StyleKey(const TRptItem &item);
};
