/*
 * Stores a cross view's layout settings and the cell texts that the program fills in before
 * layout. Cells live in a hash keyed by row and column, so the table may be sparse. Row and column
 * counts grow to cover the highest cell added. ClearCells resets cells, counts and duration
 * columns together.
 */
#include "TRptCross.h"

#include "TSrFont.h"

namespace {
// Packs the row into the high 32 bits and the column into the low 32; for example, (2, 5) gives
// 0x0000000200000005. Rows and columns are non-negative because AddValue checks them.
quint64 cellKey(int row, int column)
{
    return (static_cast<quint64>(static_cast<quint32>(row)) << 32) | static_cast<quint32>(column);
}
} // namespace

const TPropList &TRptCross::staticProperties()
{
    static const TPropList list =
        TPropList(TRptObject::staticProperties())
            .integer<TRptCross>(QStringLiteral("FirstColumnWidth"), &TRptCross::FirstColumnWidth,
                                &TRptCross::SetFirstColumnWidth, 350, 0)
            .integer<TRptCross>(QStringLiteral("ColumnWidth"), &TRptCross::ColumnWidth,
                                &TRptCross::SetColumnWidth, 0, 0)
            .integer<TRptCross>(QStringLiteral("RowHeight"), &TRptCross::RowHeight, &TRptCross::SetRowHeight,
                                50, 10)
            .integer<TRptCross>(QStringLiteral("HeaderRows"), &TRptCross::HeaderRows,
                                &TRptCross::SetHeaderRows, 1, 0)
            .boolean<TRptCross>(QStringLiteral("RepeatHeader"), &TRptCross::RepeatHeader,
                                &TRptCross::SetRepeatHeader, true)
            .integer<TRptCross>(QStringLiteral("FrameWidth"), &TRptCross::FrameWidth,
                                &TRptCross::SetFrameWidth, 2, 0, 100)
            .color<TRptCross>(QStringLiteral("HeaderColor"), &TRptCross::HeaderColor,
                              &TRptCross::SetHeaderColor, 0xEEEEEE)
            .object<TRptCross>(QStringLiteral("Font"), &TRptCross::Font);
    return list;
}

// Width 0 makes the table take the band's width. The font and height set here are the defaults a
// newly placed cross starts with.
TRptCross::TRptCross() : m_font(std::make_unique<TSrFont>())
{
    m_font->SetColor(0);
    m_font->SetSize(9);
    SetWidth(0);
    SetHeight(100);
}

TRptCross::~TRptCross() = default;

void TRptCross::ClearCells()
{
    m_cells.clear();
    m_durationColumns.clear();
    m_rowCount = 0;
    m_columnCount = 0;
}

void TRptCross::SetDurationColumn(int column)
{
    // The set keeps each column once, so marking a column twice is harmless.
    m_durationColumns.insert(column);
}

void TRptCross::AddValue(int row, int column, const QString &text)
{
    // A negative position is a caller's mistake that must not grow the table to four billion rows.
    if (row < 0 || column < 0 || row > 100000 || column > 1000)
        return;
    // A second AddValue for the same cell replaces its text.
    m_cells.insert(cellKey(row, column), text);
    // Counts reach the highest index plus one, so gaps count as rows. A lone AddValue(4, 0), for
    // example, gives RowCount 5, and rows 0 to 3 read as empty texts.
    m_rowCount = std::max(m_rowCount, row + 1);
    m_columnCount = std::max(m_columnCount, column + 1);
}

QString TRptCross::CellText(int row, int column) const
{
    // A cell never added reads as the empty text.
    return m_cells.value(cellKey(row, column));
}
