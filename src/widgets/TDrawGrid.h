#pragma once

#include <QTableWidget>

#include <functional>

class QPainter;

// Drawn grid shared by the field monitor's live grid and the workspace's hour tables: every cell is
// painted by its owner with the two drawing operations below.
class TDrawGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TDrawGrid(QWidget *parent = nullptr);

    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // Owner drawing of every cell (OnDrawCell of a drawn grid): the grid fills the cell with its
    // background (the button face for fixed cells, the base colour for the others), leaves that colour
    // as the painter's brush and the text colour as its pen, then calls the handler. Without a handler
    // the cell's item is painted as usual.
    using DrawCellHandler = std::function<void(QPainter &painter, int col, int row, const QRect &rect)>;
    DrawCellHandler OnDrawCell;
    // Rows and columns drawn as fixed (caption) cells.
    int FixedRows = 0;
    int FixedCols = 0;

    // alignment: 0 left, 1 right, 2 centre. Uses the painter's current font and pen.
    static void DrawCellText(QPainter &painter, const QRect &cell, const QString &text, int alignment);
    // Fills the cell with the painter's brush, then draws count 8x8 squares for the bits of value,
    // bit 0 at the right, in groups of four; stops when a square would start left of the cell.
    // Colours are 0x00BBGGRR values.
    static void DrawBits(QPainter &painter, const QRect &cell, quint32 value, qint32 fillColor,
                         qint32 outlineColor, int count);

Q_SIGNALS:
    void OnColWidthsChanged(TDrawGrid *grid);
};
