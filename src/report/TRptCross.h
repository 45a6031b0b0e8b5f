#pragma once

#include "TRptObject.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class TSrFont;

// A cross view: a table of text cells that the program fills cell by cell before the report is laid
// out (AddValue), for example the hour table of a shift:
//
//   auto *cross = dynamic_cast<TRptCross *>(report->FindObject("Cross1"));
//   cross->ClearCells();
//   for (int r = 0; r < rows; ++r)
//       for (int c = 0; c < cols; ++c)
//           cross->AddValue(r, c, text(r, c));
//
// Rows 0 .. HeaderRows-1 are the header; a cell text may hold line breaks. The table takes the width of
// the object (the band's width when Width is 0): the first column FirstColumnWidth, the others share
// the rest equally unless ColumnWidth fixes them. Rows run on over as many pages as they need; the header
// rows are repeated at the top of each page, and a row is never cut.
class TRptCross : public TRptObject
{
    SR_CLASS(TRptCross)
public:
    TRptCross();
    ~TRptCross() override;

    int FirstColumnWidth() const { return m_firstColumnWidth; }
    void SetFirstColumnWidth(int v) { m_firstColumnWidth = std::max(v, 0); }
    int ColumnWidth() const { return m_columnWidth; } // 0: share the width
    void SetColumnWidth(int v) { m_columnWidth = std::max(v, 0); }
    int RowHeight() const { return m_rowHeight; } // of one line of text
    void SetRowHeight(int v) { m_rowHeight = std::max(v, 10); }
    int HeaderRows() const { return m_headerRows; }
    void SetHeaderRows(int v) { m_headerRows = std::max(v, 0); }
    bool RepeatHeader() const { return m_repeatHeader; }
    void SetRepeatHeader(bool v) { m_repeatHeader = v; }
    int FrameWidth() const { return m_frameWidth; }
    void SetFrameWidth(int v) { m_frameWidth = std::max(v, 0); }
    qint32 HeaderColor() const { return m_headerColor; }
    void SetHeaderColor(qint32 v) { m_headerColor = v; }
    TSrFont *Font() const { return m_font.get(); }

    // Cells, filled by the program; never stored.
    void ClearCells();
    void AddValue(int row, int column, const QString &text);
    QString CellText(int row, int column) const;
    // The column's cells below the header are durations (TRptFormat::ParseDuration); cleared with the
    // cells.
    void SetDurationColumn(int column);
    bool IsDurationColumn(int column) const { return m_durationColumns.contains(column); }
    int RowCount() const { return m_rowCount; }
    int ColumnCount() const { return m_columnCount; }

private:
    int m_firstColumnWidth = 350;
    int m_columnWidth = 0;
    int m_rowHeight = 50;
    int m_headerRows = 1;
    bool m_repeatHeader = true;
    int m_frameWidth = 2;
    qint32 m_headerColor = 0xEEEEEE;
    std::unique_ptr<TSrFont> m_font;
    QHash<quint64, QString> m_cells;
    QSet<int> m_durationColumns;
    int m_rowCount = 0;
    int m_columnCount = 0;
};
