/*
 * Implements the owner-drawn grid. A private delegate intercepts each cell's paint, prepares the
 * background, pen, brush, font and clip from the palette, and hands the painter to the grid's
 * OnDrawCell. The static helpers draw text or bit squares inside such a cell. A header resize is
 * forwarded as OnColWidthsChanged.
 */
#include "TDrawGrid.h"

#include "SrColor.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// Hands the painting of each cell to the grid's OnDrawCell.
class TDrawGridDelegate : public QStyledItemDelegate
{
public:
    explicit TDrawGridDelegate(TDrawGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // With no handler installed, the item's own text and decoration are painted as in a plain
        // table.
        if (!m_grid->OnDrawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // For example, with FixedRows = 1 and FixedCols = 1, row 0 and column 0 get the button
        // colours and every other cell gets the base colours.
        const bool fixed = index.row() < m_grid->FixedRows || index.column() < m_grid->FixedCols;
        const QPalette &pal = option.palette;
        const QColor back = fixed ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
        // The handler's changes to the painter are undone by restore, so they never leak into the
        // next cell.
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, back);
        painter->setBrush(back);
        painter->setPen(fixed ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Text));
        painter->setFont(option.font);
        m_grid->OnDrawCell(*painter, index.column(), index.row(), option.rect);
        painter->restore();
    }

private:
    TDrawGrid *m_grid;
};
} // namespace

TDrawGrid::TDrawGrid(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new TDrawGridDelegate(this));
    // Each column resize, including one made in code, emits the signal with this grid.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { Q_EMIT OnColWidthsChanged(this); });
}

bool TDrawGrid::ReadOnly() const
{
    // The grid counts as read-only only when no edit trigger at all is set.
    return editTriggers() == QAbstractItemView::NoEditTriggers;
}

void TDrawGrid::SetReadOnly(bool readOnly)
{
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

void TDrawGrid::DrawCellText(QPainter &painter, const QRect &cell, const QString &text, int alignment)
{
    const QFontMetrics fm = painter.fontMetrics();
    const int w = fm.horizontalAdvance(text);
    const int h = fm.height();
    const int W = cell.width();
    const int H = cell.height();
    // Spare height d is split evenly above and left of the text. For example, H = 20 and h = 14
    // give v = 3, so left text starts at x = 3. Text no more than one pixel shorter than the cell
    // still gets v = 1.
    int d = H - h;
    if (d <= 1)
        d = 2;
    const int v = d / 2;
    int x = v;
    if (alignment == 1)
        x = W - w - v;
    else if (alignment == 2)
        x = (W - w > 3) ? (W - w) / 2 : 2;
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    painter.drawText(QRect(cell.left() + x, cell.top() + v, w, h), Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void TDrawGrid::DrawBits(QPainter &painter, const QRect &cell, quint32 value, qint32 fillColor,
                         qint32 outlineColor, int count)
{
    // This brush is the background colour the delegate left set, so any earlier drawing is
    // cleared.
    painter.fillRect(cell, painter.brush());
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    // The first square sits 10 pixels in from the right edge. Each next one moves 10 pixels left,
    // and 4 more after every fourth bit.
    int x = cell.left() + cell.width() - 10;
    const int y = cell.top() + (cell.height() - 8) / 2;
    static const QColor grey = ColorFromTColor(0x808080);
    static const QColor silver = ColorFromTColor(0xC0C0C0);
    for (int i = 0; i < count; ++i) {
        // The i < 32 test keeps the shift inside the 32-bit value; squares past bit 31 are always
        // drawn as clear.
        const bool set = i < 32 && ((value >> i) & 1u);
        const QColor outline = set ? ColorFromTColor(outlineColor) : grey;
        const QColor fill = set ? ColorFromTColor(fillColor) : silver;
        // A one-pixel outline around a 6x6 fill: the same pixels as a framed 8x8 rectangle.
        painter.fillRect(QRect(x, y, 8, 8), outline);
        painter.fillRect(QRect(x + 1, y + 1, 6, 6), fill);
        x -= 10;
        if ((i + 1) % 4 == 0)
            x -= 4;
        // The check comes after stepping, so a square is drawn only while its start lies inside
        // the cell.
        if (x < cell.left())
            break;
    }
    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
}
