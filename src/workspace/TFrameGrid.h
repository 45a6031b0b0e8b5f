#pragma once

#include "TCellTextCache.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QToolBar;
class QToolButton;
class TColItem;
class TColList;
class TDrawGrid;
class TSheduler;

// What the shift buttons and the print button of an hour table do belongs to the module that reads
// and prints the shifts: it installs these while it lives (as the saver installs the statistics
// queues' sinks). Without them the buttons do nothing.
struct TFrameGridActions
{
    QAction *SheduleSelect = nullptr;
    QAction *ShedulePrev = nullptr;
    QAction *SheduleCurrent = nullptr;
    QAction *SheduleDay = nullptr;
    QAction *SheduleNext = nullptr;
    std::function<void(TColList *)> PrintTable;
    // The shift actions' shortcuts, active while the keyboard focus is inside the table.
    std::function<void(QWidget *)> AttachShortcuts;
};

// The hour table of a grid frame: one row per hour of the shift on display and a total row, one
// column per configured value of a plant view, and above it the shift's date and name, the caption
// and the shift buttons.
//
// Geometry as the drawing grid counts it: column 0 holds the row labels and column i (from 1) shows
// column item i - 1; row 0 is the header, rows 1..n the hours of the shift, row n + 1 the total. The
// header row and the label column stay in place while the table scrolls (they are the grid's own
// header sections), and the header sections are how the user resizes and, in edit mode, drags columns.
class TFrameGrid : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameGrid(QWidget *parent = nullptr);
    ~TFrameGrid() override;

    // The actions of the tables created from now on (not owned); none: inert buttons. The installer
    // removes them before it goes: ClearActions(actions) removes them only while they are installed.
    static void SetActions(const TFrameGridActions *actions);
    static void ClearActions(const TFrameGridActions *actions);

    // The column list (not owned); none: the window draws nothing.
    void SetCols(TColList *cols);
    TColList *Cols() const { return m_cols; }
    // The schedule whose selection is the shift on display; none: the workspace plant's.
    void SetSheduler(TSheduler *sheduler) { m_sheduler = sheduler; }
    TSheduler *Sheduler() const;
    // Edit mode (operator right 4): columns can be dragged and edited, the edit menu pops up.
    void SetEditMode(bool edit);
    bool EditMode() const { return m_editMode; }
    // Table font and the colour of its value texts.
    void SetGridFont(const QFont &font, const QColor &color);
    // Default height of the hour rows.
    void SetRowHeight(int height);
    void SetOwnerTitle(const QString &title);

    // Lays out columns and header.
    void Setup();
    // Re-reads the shift on display: row count and header labels.
    void ShiftChanged();
    // One refresh tick: redraws the current-hour cell and the total cell of every column, nothing else.
    void Update();

    int ColCount() const;
    int RowCount() const;
    int ColWidth(int col) const;
    // The narrowest a column may be made, and the width that shows a column's caption and figures
    // whole (col counted as in CellText).
    int MinColWidth() const;
    int FitWidth(int col) const;
    int RowHeight(int row) const;
    int DefaultRowHeight() const;
    // Text of a cell of this table (see the static form below).
    QString CellText(int col, int row) const;
    // Text of cell (col, row) of a table of cols over the current item of sheduler: the labels, the
    // three header lines joined by line breaks, the hour values and the totals. Shared with the table
    // report, which prints the same table.
    static QString CellText(const TColList *cols, const TSheduler *sheduler, int col, int row);
    // The selected rows (all columns, labels first), or the whole table with its header, as
    // tab-separated lines: pastes into a spreadsheet as a table.
    QString SelectionText() const;
    QString TableText() const;
    void CopySelection() const;
    void CopyTable() const;

    // The window's event handlers.
    void GridDrawCell(QPainter &painter, int col, int row, const QRect &rect, bool selected);
    void GridColumnMoved(int fromCol, int toCol);
    void GridDblClick();
    void PopupItemRepaintClick();
    void PopupItemColsClick();
    void PopupItemWidthClick();
    void ToolButtonPrintClick();

    QWidget *PanelSmena = nullptr;
    QLabel *LabelSmena1 = nullptr;
    QLabel *LabelSmena2 = nullptr;
    QLabel *LabelOwner = nullptr;
    QToolBar *ToolBarSmena = nullptr;
    QToolButton *ToolButtonUser = nullptr;
    QToolButton *ToolButtonPrev = nullptr;
    QToolButton *ToolButtonCurrent = nullptr;
    QToolButton *ToolButtonDay = nullptr;
    QToolButton *ToolButtonNext = nullptr;
    QToolButton *ToolButtonPrint = nullptr;
    QWidget *PanelGrid = nullptr;
    TDrawGrid *Grid = nullptr;
    QMenu *PopupMenuEdit = nullptr;
    QAction *PopupItemRepaint = nullptr;
    QAction *PopupItemCols = nullptr;
    QAction *PopupItemCopy = nullptr;
    QAction *PopupItemCopyTable = nullptr;
    // Outside edit mode the menu offers copying only.
    QMenu *PopupMenuView = nullptr;

    // Paints of cells since the last reset, for the check that a tick redraws only its cells.
    int PaintedCells() const { return m_paintedCells; }
    void ResetPaintedCells() { m_paintedCells = 0; }

private:
    class Header;
    friend class Header;
    class CellDelegate;
    friend class CellDelegate;

    TColItem *columnItem(int col) const; // column item of grid column col, or none
    int hoursOnDisplay() const;
    void paintFixedCell(QPainter &painter, int col, int row, const QRect &rect);
    // The lines of a cell, as flags below, and their drawing.
    enum CellLine : quint32 { kRightLine = 1, kDottedBottom = 2, kSolidBottom = 4, kTopLine = 8 };
    quint32 cellLines(int row, const QRect &rect) const;
    QColor cellBack(const TColItem *item, int col, int row, bool selected) const;
    static quint64 cellKey(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }
    // A cell a tick repaints, drawn as GridDrawCell draws it or copied from its kept picture: true when
    // it was one.
    bool paintTickedCell(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    static void drawCellLines(QPainter &painter, const QRect &rect, quint32 lines);
    void showPopup(const QPoint &pos);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TColList *m_cols = nullptr;
    TSheduler *m_sheduler = nullptr;
    bool m_editMode = false;
    bool m_applyingWidths = false;
    QColor m_fontColor = QColor(0, 0, 0);
    int m_defaultRowHeight = 0;
    int m_paintedCells = 0;
    TCellTextCache m_cellTexts;
    Header *m_hHeader = nullptr;
    Header *m_vHeader = nullptr;
    QWidget *m_corner = nullptr;
};
