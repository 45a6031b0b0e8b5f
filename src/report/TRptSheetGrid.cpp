/*
 * Turns the text boxes of a laid-out report into one spreadsheet grid. Column edges come from all
 * kept boxes on all pages together, so every band shares one set of columns. Row edges are found
 * band instance by band instance and stacked one after another through rowBase. Each box is placed
 * at its nearest edges, and a box that overlaps cells already taken is dropped. Page header boxes
 * are kept only on the first page and page footer boxes only on the last.
 */
#include "TRptSheetGrid.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {
// Edges closer than this are one edge: boxes drawn by hand never line up to the hundredth.
constexpr double kSnapMm = 1.0;

// Each edge is compared with the last kept edge, not with the one just before it. For example, 10,
// 10.4, 11.5 and 30 become 10, 11.5 and 30.
std::vector<double> snapEdges(std::vector<double> edges)
{
    std::sort(edges.begin(), edges.end());
    std::vector<double> out;
    for (double e : edges)
        if (out.empty() || e - out.back() >= kSnapMm)
            out.push_back(e);
    return out;
}

int edgeIndex(const std::vector<double> &edges, double v)
{
    // The nearest edge.
    auto it = std::lower_bound(edges.begin(), edges.end(), v);
    // A value past the last edge maps to the last index. Called with no edges, this gives -1.
    if (it == edges.end())
        return static_cast<int>(edges.size()) - 1;
    // A tie goes to the upper edge. For example, with edges 0, 30 and 60, a value of 40 is 10 from
    // 30 and 20 from 60, so it maps to index 1.
    if (it != edges.begin() && v - *(it - 1) < *it - v)
        --it;
    return static_cast<int>(it - edges.begin());
}
// A narrow column that no box fills on its own only carries the layout: a title a few millimetres
// wider than the table under it, a gap between two boxes. Such a column goes into its neighbour, so
// that the sheet has the table's columns and nothing between or beside them.
constexpr double kSpacerMm = 8.0;

std::vector<double> dropSpacerColumns(std::vector<double> edges,
                                      const std::map<int, std::vector<const TRptItem *>> &bands)
{
    for (;;) {
        // A column counts as filled when some box spans exactly that one column and no more.
        const std::size_t columns = edges.size() < 2 ? 0 : edges.size() - 1;
        std::vector<bool> filled(columns, false);
        for (const auto &[instance, items] : bands) {
            Q_UNUSED(instance);
            for (const TRptItem *item : items) {
                const int c0 = edgeIndex(edges, item->rect.left());
                const int c1 = std::max(edgeIndex(edges, item->rect.right()), c0 + 1);
                if (c1 - c0 == 1 && static_cast<std::size_t>(c0) < columns)
                    filled[static_cast<std::size_t>(c0)] = true;
            }
        }
        std::size_t spacer = columns;
        for (std::size_t c = 0; c < columns && spacer == columns; ++c)
            if (!filled[c] && edges[c + 1] - edges[c] < kSpacerMm && columns > 1)
                spacer = c;
        if (spacer == columns)
            return edges;
        // The first column widens its right neighbour; every other one its left neighbour.
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(spacer == 0 ? 1 : spacer));
    }
}
} // namespace

TRptSheetGrid TRptSheetGrid::Build(const TRptPrepared &report)
{
    TRptSheetGrid grid;
    const int lastPage = static_cast<int>(report.pages.size()) - 1;
    // The items that make the sheet, band instance by band instance in the order they were printed.
    std::map<int, std::vector<const TRptItem *>> bands;
    std::vector<double> xEdges;
    for (int p = 0; p <= lastPage; ++p) {
        for (const TRptItem &item : report.pages[static_cast<std::size_t>(p)].items) {
            if (item.kind != TRptItem::Text)
                continue;
            if (item.band == TRptItem::PageHeader && p > 0)
                continue;
            if (item.band == TRptItem::PageFooter && p < lastPage)
                continue;
            // A box with no text, no frame and no fill would make an empty cell, so it gives no
            // edges.
            if (item.text.isEmpty() && item.look->frame == 0 && !item.look->fill)
                continue;
            if (item.rect.width() <= 0 || item.rect.height() <= 0)
                continue;
            // The map is ordered by bandInstance, and that order sets the order of the rows.
            bands[item.bandInstance].push_back(&item);
            xEdges.push_back(item.rect.left());
            xEdges.push_back(item.rect.right());
        }
    }
    const std::vector<double> cols = dropSpacerColumns(snapEdges(xEdges), bands);
    for (std::size_t i = 1; i < cols.size(); ++i)
        grid.colWidthsMm.push_back(cols[i] - cols[i - 1]);
    QSet<quint64> taken;
    int rowBase = 0;
    for (const auto &[instance, items] : bands) {
        Q_UNUSED(instance);
        std::vector<double> yEdges;
        for (const TRptItem *item : items) {
            yEdges.push_back(item->rect.top());
            yEdges.push_back(item->rect.bottom());
        }
        const std::vector<double> rows = snapEdges(yEdges);
        // A band whose boxes have all snapped to a single edge has no height, so it adds no rows.
        if (rows.size() < 2)
            continue;
        for (std::size_t i = 1; i < rows.size(); ++i)
            grid.rowHeightsMm.push_back(rows[i] - rows[i - 1]);
        std::vector<TRptSheetCell> local;
        for (const TRptItem *item : items) {
            TRptSheetCell cell;
            cell.item = item;
            const int r0 = edgeIndex(rows, item->rect.top());
            // A box is given at least one row and one column, even if both of its edges snap to
            // the same line.
            const int r1 = std::max(edgeIndex(rows, item->rect.bottom()), r0 + 1);
            const int c0 = edgeIndex(cols, item->rect.left());
            const int c1 = std::max(edgeIndex(cols, item->rect.right()), c0 + 1);
            cell.row = rowBase + r0;
            cell.col = c0;
            cell.rowSpan = r1 - r0;
            cell.colSpan = c1 - c0;
            // Overlapping boxes cannot share cells: the one printed first keeps them.
            bool free = true;
            for (int r = cell.row; r < cell.row + cell.rowSpan && free; ++r)
                for (int c = cell.col; c < cell.col + cell.colSpan && free; ++c)
                    free = !taken.contains((static_cast<quint64>(r) << 20) | static_cast<quint64>(c));
            if (!free)
                continue;
            for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
                for (int c = cell.col; c < cell.col + cell.colSpan; ++c)
                    taken.insert((static_cast<quint64>(r) << 20) | static_cast<quint64>(c));
            local.push_back(cell);
        }
        // Sorting each band separately is enough for a row-by-row order overall, because rowBase
        // only grows from one band to the next.
        std::sort(local.begin(), local.end(), [](const TRptSheetCell &a, const TRptSheetCell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        grid.cells.insert(grid.cells.end(), local.begin(), local.end());
        rowBase += static_cast<int>(rows.size()) - 1;
    }
    return grid;
}

QString TRptSheetGrid::StyleKey(const TRptItem &item)
{
    // Any difference in font, flags, colours, alignment, wrapping, frame or fill gives a different
    // key. The alignment is packed as hAlign times 10 plus vAlign, so 1 and 2 give 12. For the
    // number format, -1 means not a number, -2 a duration, and any other value is the decimal
    // count.
    return QStringLiteral("%1|%2|%3%4%5%6|%7|%8|%9|%10|%11|%12|%13")
        .arg(item.look->fontFamily)
        .arg(item.look->fontPoints)
        .arg(item.look->bold)
        .arg(item.look->italic)
        .arg(item.look->underline)
        .arg(item.look->strikeOut)
        .arg(item.look->textColor.rgb())
        .arg(item.look->hAlign * 10 + item.look->vAlign)
        .arg(item.look->wordWrap)
        .arg(item.look->frame)
        .arg(item.look->fill ? static_cast<qint64>(item.look->fill->rgb()) : -1)
        .arg(item.number ? (item.duration ? -2 : item.decimals) : -1)
        .arg(item.look->frameColor.rgb());
}
