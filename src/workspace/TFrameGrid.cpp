/*
 * The hour table widget: a top panel with the shift's date and name, a caption and the shift
 * buttons, and below it a TDrawGrid whose own header sections are replaced by Header objects. The
 * header row, the label column and the corner button are all drawn through GridDrawCell, so every
 * cell uses one set of frame coordinates: the grid's model index (r, c) is frame cell (c + 1, r +
 * 1). All texts come from the static CellText, using the column list and the scheduler's current
 * duty. Setup sizes columns after SetCols or a column edit, and ShiftChanged resets the rows.
 * Update invalidates only the current-hour and total cells, which CellDelegate paints through
 * m_cellTexts; m_applyingWidths keeps the frame's own resizes from being written back into the
 * column items.
 */
#include "TFrameGrid.h"

#include "SrColor.h"
#include "SrDateTime.h"
#include "TColItem.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TDrawGrid.h"
#include "TFormSrConfig.h"
#include "TPlantView.h"
#include "TSheduler.h"
#include "TWorkspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
const QColor kTextColor(48, 48, 48);
const QColor kLineColor(128, 128, 128);
const QColor kFixedColor(224, 224, 224);
const QColor kSelectedColor(166, 202, 240);
constexpr int kPanelHeight = 56;
constexpr int kDefaultColWidth = 80;
constexpr int kMinColWidth = 21; // a stored Width of 20 or less leaves the default
constexpr int kCellMargin = 6;   // left and right of a cell's text

// Always formats with the Russian locale, so month names do not follow the system locale; the
// panel label uses the long month form and the corner cell the short one.
QString dayText(TDateTime moment, const QString &pattern)
{
    return QLocale(QLocale::Russian, QLocale::Russia).toString(SrDateTime::toDate(moment), pattern);
}

// Example: "a\tb" gives "a b"; a header cell's three lines become one field joined by spaces.
QString tsvField(QString text)
{
    // A tab or line break inside a cell would split it in the spreadsheet.
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The constructor reads this once, so tables built before SetActions keep inert shift buttons. The
// print button looks it up again at each click.
const TFrameGridActions *s_actions = nullptr;
} // namespace

void TFrameGrid::SetActions(const TFrameGridActions *actions)
{
    // Replaces any earlier set without checking it.
    s_actions = actions;
}

void TFrameGrid::ClearActions(const TFrameGridActions *actions)
{
    // Compares pointers, so an installer that leaves after a newer one was installed does not
    // remove the newer set.
    if (s_actions == actions)
        s_actions = nullptr;
}

// Header row and label column: the grid's header sections, drawn as its fixed cells.
class TFrameGrid::Header : public QHeaderView
{
public:
    // Parented to the owner's Grid, so the owner must create Grid before any Header.
    Header(Qt::Orientation orientation, TFrameGrid *owner)
        : QHeaderView(orientation, owner->Grid), m_owner(owner)
    {
    }

protected:
    // A section's logical index is shifted by one into frame coordinates: horizontal section i is
    // cell (i + 1, 0), vertical section i is cell (0, i + 1).
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Hidden or collapsed sections can arrive with an empty rect; nothing is drawn for them.
        if (!rect.isValid())
            return;
        // Saved, clipped and restored so a cell's drawing cannot spill into the next section and
        // the header's painter state is unchanged for it.
        painter->save();
        painter->setClipRect(rect);
        if (orientation() == Qt::Horizontal)
            m_owner->paintFixedCell(*painter, logicalIndex + 1, 0, rect);
        else
            m_owner->paintFixedCell(*painter, 0, logicalIndex + 1, rect);
        painter->restore();
    }

    // What a double click on a column's border fits the column to: the view itself holds no texts,
    // so the header measures the caption and the figures the grid draws.
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        // The base size still supplies the height; only the width is replaced by the measured fit.
        QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
        if (orientation() == Qt::Horizontal)
            size.setWidth(m_owner->FitWidth(logicalIndex + 1));
        return size;
    }

private:
    TFrameGrid *m_owner;
};

// The grid's cells: the cells a tick repaints are painted here, an unchanged one copied from its kept
// picture without the state the drawing grid sets up around a cell; every other cell is painted by the
// drawing grid.
class TFrameGrid::CellDelegate : public QStyledItemDelegate
{
public:
    // m_painted is the grid's previous delegate, fetched before setItemDelegate replaces it, so
    // cells that are not ticked keep their earlier painting.
    CellDelegate(TFrameGrid *owner, QAbstractItemDelegate *painted)
        : QStyledItemDelegate(owner->Grid), m_owner(owner), m_painted(painted)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // paintTickedCell returns false for the label column and for every row except the total
        // and the column's current hour.
        if (!m_owner->paintTickedCell(*painter, option, index))
            m_painted->paint(painter, option, index);
    }

private:
    TFrameGrid *m_owner;
    QAbstractItemDelegate *m_painted;
};

// The order matters: Grid before the Headers and the delegate (both are parented to it), headers
// before their sizes are set, and shortcuts attached last.
TFrameGrid::TFrameGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PanelSmena = new QWidget(this);
    PanelSmena->setObjectName(QStringLiteral("PanelSmena"));
    PanelSmena->setFixedHeight(kPanelHeight);
    auto *panel = new QHBoxLayout(PanelSmena);
    panel->setContentsMargins(8, 2, 4, 2);
    auto *shiftLabels = new QVBoxLayout();
    LabelSmena1 = new QLabel(PanelSmena);
    LabelSmena1->setObjectName(QStringLiteral("LabelSmena1"));
    LabelSmena2 = new QLabel(PanelSmena);
    LabelSmena2->setObjectName(QStringLiteral("LabelSmena2"));
    for (QLabel *l : {LabelSmena1, LabelSmena2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        shiftLabels->addWidget(l);
    }
    panel->addLayout(shiftLabels);
    LabelOwner = new QLabel(PanelSmena);
    LabelOwner->setObjectName(QStringLiteral("LabelOwner"));
    LabelOwner->setAlignment(Qt::AlignCenter);
    {
        QFont f = LabelOwner->font();
        f.setBold(true);
        // pointSizeF is not positive when the font was sized in pixels, and then 14 points is
        // used. Otherwise the size is scaled by 1.6, for example 9 pt becomes 14.4 pt.
        f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.6 : 14);
        LabelOwner->setFont(f);
    }
    panel->addWidget(LabelOwner, 1);

    ToolBarSmena = new QToolBar(PanelSmena);
    ToolBarSmena->setObjectName(QStringLiteral("ToolBarSmena"));
    ToolBarSmena->setIconSize(QSize(32, 32));
    // A button made without an action stays empty and does nothing until it is given one.
    auto button = [this](const QString &name, QAction *action) {
        auto *b = new QToolButton(ToolBarSmena);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setIconSize(QSize(32, 32));
        if (action)
            b->setDefaultAction(action);
        ToolBarSmena->addWidget(b);
        return b;
    };
    // With no actions installed, all five shift buttons are made without actions.
    const TFrameGridActions *arm = s_actions;
    ToolButtonUser = button(QStringLiteral("ToolButtonUser"), arm ? arm->SheduleSelect : nullptr);
    ToolButtonPrev = button(QStringLiteral("ToolButtonPrev"), arm ? arm->ShedulePrev : nullptr);
    ToolButtonCurrent = button(QStringLiteral("ToolButtonCurrent"), arm ? arm->SheduleCurrent : nullptr);
    ToolButtonDay = button(QStringLiteral("ToolButtonDay"), arm ? arm->SheduleDay : nullptr);
    ToolButtonNext = button(QStringLiteral("ToolButtonNext"), arm ? arm->SheduleNext : nullptr);
    ToolBarSmena->addSeparator();
    // The print button has no action of its own. Its click goes to ToolButtonPrintClick, which
    // consults the installed actions when it runs.
    ToolButtonPrint = button(QStringLiteral("ToolButtonPrint"), nullptr);
    ToolButtonPrint->setText(QStringLiteral("Напечатать"));
    ToolButtonPrint->setToolTip(QStringLiteral("Напечатать таблицу"));
    ToolButtonPrint->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ToolButtonPrint->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(ToolButtonPrint, &QToolButton::clicked, this, &TFrameGrid::ToolButtonPrintClick);
    panel->addWidget(ToolBarSmena);
    layout->addWidget(PanelSmena);

    PanelGrid = new QWidget(this);
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    auto *gridLayout = new QVBoxLayout(PanelGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TDrawGrid(PanelGrid);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    Grid->setShowGrid(false);
    Grid->setWordWrap(false);
    // Whole-row, extended selection, so several hours can be selected and copied as rows.
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_hHeader = new Header(Qt::Horizontal, this);
    m_vHeader = new Header(Qt::Vertical, this);
    Grid->setHorizontalHeader(m_hHeader);
    Grid->setVerticalHeader(m_vHeader);
    m_hHeader->setDefaultSectionSize(kDefaultColWidth);
    // The minimum is measured with the font the grid has at this point.
    m_hHeader->setMinimumSectionSize(MinColWidth());
    m_hHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_hHeader->setHighlightSections(false);
    // Hour rows cannot be resized by the user; their height comes only from SetRowHeight.
    m_vHeader->setSectionResizeMode(QHeaderView::Fixed);
    m_vHeader->setHighlightSections(false);
    // Kept because cellLines compares a row's height with it to decide whether the row gets a
    // bottom line.
    m_defaultRowHeight = m_vHeader->defaultSectionSize();
    Grid->setColumnCount(1);
    // Starting from one column and one row, the table shows only its total row until Setup and
    // ShiftChanged run.
    Grid->setRowCount(1); // the total row; ShiftChanged adds the hours
    // The drawing grid counts body cells only, so +1 converts to frame coordinates. Selection is
    // looked up here because the callback does not carry it.
    Grid->OnDrawCell = [this](QPainter &painter, int col, int row, const QRect &rect) {
        const bool selected =
            Grid->selectionModel() && Grid->selectionModel()->isSelected(Grid->model()->index(row, col));
        GridDrawCell(painter, col + 1, row + 1, rect, selected);
    };
    Grid->setItemDelegate(new CellDelegate(this, Grid->itemDelegate()));
    // The top left cell is the view's corner button.
    m_corner = Grid->findChild<QAbstractButton *>();
    if (m_corner)
        m_corner->installEventFilter(this);
    // Disabled so that clicking the corner does not select the whole table.
    Grid->setCornerButtonEnabled(false);
    gridLayout->addWidget(Grid);
    layout->addWidget(PanelGrid, 1);

    // The grid announces width changes of its own header; this header replaced it.
    connect(m_hHeader, &QHeaderView::sectionResized, Grid, [this] { Q_EMIT Grid->OnColWidthsChanged(Grid); });
    // Bound once: Setup's own width changes must not reach the column items (see Setup).
    connect(Grid, &TDrawGrid::OnColWidthsChanged, this, [this] { PopupItemWidthClick(); });
    // Example: dragging visual column 0 to position 2 moves the section back, then calls
    // GridColumnMoved(1, 3). The list is reordered, so logical section i always stays column item
    // i.
    connect(m_hHeader, &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        // The header only shows the drag; the column list decides the order.
        QSignalBlocker block(m_hHeader);
        m_applyingWidths = true;
        m_hHeader->moveSection(newVisual, oldVisual);
        m_applyingWidths = false;
        GridColumnMoved(oldVisual + 1, newVisual + 1);
    });
    // A double click on a cell or on a header section opens the column editor, but only in edit
    // mode.
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });
    connect(m_hHeader, &QHeaderView::sectionDoubleClicked, this, [this] { GridDblClick(); });
    connect(Grid, &QWidget::customContextMenuRequested, this, &TFrameGrid::showPopup);

    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    PopupItemRepaint = PopupMenuEdit->addAction(QStringLiteral("Обновить"));
    PopupItemRepaint->setObjectName(QStringLiteral("PopupItemRepaint"));
    PopupItemCols = PopupMenuEdit->addAction(QStringLiteral("Колонки..."));
    PopupItemCols->setObjectName(QStringLiteral("PopupItemCols"));
    connect(PopupItemRepaint, &QAction::triggered, this, &TFrameGrid::PopupItemRepaintClick);
    connect(PopupItemCols, &QAction::triggered, this, &TFrameGrid::PopupItemColsClick);

    PopupItemCopy = new QAction(QStringLiteral("Копировать"), this);
    PopupItemCopy->setObjectName(QStringLiteral("PopupItemCopy"));
    // Ctrl+C stays the shift action "Текущая смена"; Ctrl+Insert is the other copy key.
    PopupItemCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    // Active only while the grid has focus, which is why the action is also added to Grid below.
    PopupItemCopy->setShortcutContext(Qt::WidgetShortcut);
    connect(PopupItemCopy, &QAction::triggered, this, &TFrameGrid::CopySelection);
    Grid->addAction(PopupItemCopy);
    PopupItemCopyTable = new QAction(QStringLiteral("Копировать таблицу"), this);
    PopupItemCopyTable->setObjectName(QStringLiteral("PopupItemCopyTable"));
    connect(PopupItemCopyTable, &QAction::triggered, this, &TFrameGrid::CopyTable);
    PopupMenuEdit->addSeparator();
    PopupMenuEdit->addAction(PopupItemCopy);
    PopupMenuEdit->addAction(PopupItemCopyTable);
    // Shares the same copy actions as the edit menu, so one shortcut serves both modes.
    PopupMenuView = new QMenu(this);
    PopupMenuView->setObjectName(QStringLiteral("PopupMenuView"));
    PopupMenuView->addAction(PopupItemCopy);
    PopupMenuView->addAction(PopupItemCopyTable);

    if (arm && arm->AttachShortcuts)
        arm->AttachShortcuts(this);
}

TFrameGrid::~TFrameGrid() = default;

void TFrameGrid::SetCols(TColList *cols)
{
    // Only repaints the table; the column count and widths follow the new list after Setup.
    m_cols = cols;
    Grid->viewport()->update();
    m_hHeader->viewport()->update();
    m_vHeader->viewport()->update();
}

TSheduler *TFrameGrid::Sheduler() const
{
    // An explicit scheduler wins over the workspace plant's; when neither exists the table has no
    // hour rows.
    if (m_sheduler)
        return m_sheduler;
    TConvPlant *plant = TWorkspace::Plant();
    return plant ? plant->Sheduler() : nullptr;
}

void TFrameGrid::SetEditMode(bool edit)
{
    m_editMode = edit;
}

void TFrameGrid::SetGridFont(const QFont &font, const QColor &color)
{
    Grid->setFont(font);
    m_hHeader->setFont(font);
    m_vHeader->setFont(font);
    m_fontColor = color;
}

void TFrameGrid::SetRowHeight(int height)
{
    // Also updates m_defaultRowHeight, so rows below this height lose their bottom line in
    // cellLines.
    m_vHeader->setDefaultSectionSize(height);
    m_defaultRowHeight = height;
}

void TFrameGrid::SetOwnerTitle(const QString &title)
{
    LabelOwner->setText(title);
}

TColItem *TFrameGrid::columnItem(int col) const
{
    // Frame column 0 (the labels) and columns past the list's end have no item.
    if (!m_cols || col < 1 || col > m_cols->Count())
        return nullptr;
    return m_cols->item(col - 1);
}

int TFrameGrid::hoursOnDisplay() const
{
    const TSheduler *s = Sheduler();
    const TDuty *item = s ? s->CurrentItem() : nullptr;
    // With no scheduler or no current duty this is 0, and only the total row remains.
    return item ? item->Hours() : 0;
}

void TFrameGrid::Setup()
{
    if (!m_cols)
        return;
    // The grid applies the widths itself here: its width notifications must not copy half-applied
    // widths back into the column items (an edited or new column's Width would be lost).
    m_applyingWidths = true;
    const int count = m_cols->Count();
    // At least one column is kept, so the header row and the label column still show.
    Grid->setColumnCount(count > 0 ? count : 1);
    const QFontMetrics fm(Grid->font());
    const QString sample = QStringLiteral("00:00 - 00:00");
    // The label column is as wide as "00:00 - 00:00" plus 16 px; the header row is three text
    // lines plus 6 px.
    m_vHeader->setFixedWidth(fm.horizontalAdvance(sample) + 16);
    m_hHeader->setFixedHeight(3 * fm.height() + 6);
    for (int i = 0; i < count; ++i) {
        const int w = m_cols->item(i)->Width();
        // Example with MinColWidth 40: Width 10 gives 80, Width 30 gives 40, and Width 120 stays
        // 120.
        m_hHeader->resizeSection(i, w >= kMinColWidth ? std::max(w, MinColWidth()) : kDefaultColWidth);
    }
    m_applyingWidths = false;
    // Columns can be dragged only in edit mode.
    m_hHeader->setSectionsMovable(m_editMode);
    // Kept cell pictures are dropped because columns, widths or rows may have changed.
    m_cellTexts.Clear();
    Grid->viewport()->update();
    m_hHeader->viewport()->update();
    m_vHeader->viewport()->update();
}

void TFrameGrid::ShiftChanged()
{
    const TSheduler *s = Sheduler();
    // Hours plus the total row. For example, an 8-hour shift gives 9 grid rows, and RowCount is
    // 10.
    Grid->setRowCount(hoursOnDisplay() + 1);
    m_cellTexts.Clear();
    if (s) {
        // The labels are set only when a scheduler exists; otherwise they keep their previous
        // text.
        LabelSmena1->setText(dayText(s->Day(), QStringLiteral("d MMMM yyyy")));
        const TDuty *item = s->CurrentItem();
        LabelSmena2->setText(item ? item->Title() : QString());
    }
    Grid->viewport()->update();
    m_vHeader->viewport()->update();
    // The corner shows the day, so it is repainted with the new shift.
    if (m_corner)
        m_corner->update();
}

void TFrameGrid::Update()
{
    if (!m_cols)
        return;
    // CurrentIndex is a frame row, valid from 1 to n, and maps to grid row CurrentIndex - 1.
    // Example: with n = 8, bodyRows is 9, and CurrentIndex 3 redraws grid row 2 and the total at
    // grid row 8.
    const int bodyRows = Grid->rowCount(); // hours and the total row
    const QRect visible = Grid->viewport()->rect();
    QWidget *viewport = Grid->viewport();
    auto redraw = [&](int row, int column) {
        const QRect r = Grid->visualRect(Grid->model()->index(row, column));
        // Only visible cells are invalidated, so off-screen cells are not painted or counted in
        // PaintedCells.
        if (r.isValid() && r.intersects(visible))
            viewport->update(r);
    };
    // Capped in case the column list changed since the last Setup.
    const int count = std::min(m_cols->Count(), Grid->columnCount());
    for (int i = 0; i < count; ++i) {
        const TPlantView *view = m_cols->item(i)->View();
        if (!view || view->CurrentIndex <= 0 || view->CurrentIndex >= bodyRows)
            continue;
        redraw(view->CurrentIndex - 1, i);
        redraw(bodyRows - 1, i);
    }
}

int TFrameGrid::MinColWidth() const
{
    // Room for four figures: a column never becomes a sliver that hides its values.
    const QFontMetrics fm(Grid->font());
    // Example: if "0000" is 28 px wide, the minimum is 28 + 12 = 40.
    return std::max(kMinColWidth, fm.horizontalAdvance(QStringLiteral("0000")) + 2 * kCellMargin);
}

int TFrameGrid::FitWidth(int col) const
{
    const QFontMetrics fm(Grid->font());
    int widest = 0;
    // Every row is measured, including each of the header's three lines, so a long caption can set
    // the width.
    for (int row = 0; row < RowCount(); ++row)
        for (const QString &line : CellText(col, row).split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
    return std::max(MinColWidth(), widest + 2 * kCellMargin);
}

int TFrameGrid::ColCount() const
{
    // Plus one for the label column, which is a header section rather than a grid column.
    return Grid->columnCount() + 1;
}

int TFrameGrid::RowCount() const
{
    // Plus one for the header row, which is likewise a header section.
    return Grid->rowCount() + 1;
}

int TFrameGrid::ColWidth(int col) const
{
    // Column 0 is the vertical header's width; any other column is the width of section col - 1.
    return col == 0 ? m_vHeader->width() : m_hHeader->sectionSize(col - 1);
}

int TFrameGrid::RowHeight(int row) const
{
    return row == 0 ? m_hHeader->height() : m_vHeader->sectionSize(row - 1);
}

int TFrameGrid::DefaultRowHeight() const
{
    return m_defaultRowHeight;
}

QString TFrameGrid::CellText(int col, int row) const
{
    if (!m_cols)
        return QString();
    return CellText(m_cols, Sheduler(), col, row);
}

QString TFrameGrid::CellText(const TColList *cols, const TSheduler *sheduler, int col, int row)
{
    // Rows run as 0 for the header, 1..n for the hours and n + 1 for the total.
    const TDuty *duty = sheduler ? sheduler->CurrentItem() : nullptr;
    const int n = duty ? duty->Hours() : 0;
    if (col == 0) {
        if (row == 0)
            // The production day the heading names: a night shift may start on the calendar day
            // before it.
            return sheduler ? dayText(sheduler->Day(), QStringLiteral("d MMM yyyy")) : QString();
        // Tested before the hour range check because n + 1 lies outside it. With n = 0, row 1 is
        // the total row.
        if (row == n + 1)
            return QStringLiteral("Итого");
        if (row < 1 || row > n || !sheduler)
            return QString();
        // An hour row is labelled by the scheduler's label for its start and the one for its end,
        // joined by " - ".
        return sheduler->HourLabel(row - 1) + QStringLiteral(" - ") + sheduler->HourLabel(row);
    }
    if (!cols || col < 1 || col > cols->Count())
        return QString();
    const TColItem *item = cols->item(col - 1);
    if (row == 0)
        return item->HeaderTitle1() + QLatin1Char('\n') + item->HeaderTitle2() + QLatin1Char('\n') +
               item->HeaderTitle3();
    const TPlantView *view = item->View();
    if (!view)
        return QString();
    // The total comes from view->Total, whatever the length of Hours.
    if (row == n + 1)
        return view->HourText(view->Total, item->Param());
    // Rows past the end of the view's Hours vector come out empty rather than reading beyond it.
    if (row >= 1 && row <= n && row - 1 < static_cast<int>(view->Hours.size()))
        return view->HourText(view->Hours[static_cast<std::size_t>(row - 1)], item->Param());
    return QString();
}

void TFrameGrid::paintFixedCell(QPainter &painter, int col, int row, const QRect &rect)
{
    // Header sections arrive with the header's painter state, so the grid's font is set to make
    // fixed cells match the body. Fixed cells are never drawn as selected.
    painter.setFont(Grid->font());
    GridDrawCell(painter, col, row, rect, false);
}

void TFrameGrid::GridDrawCell(QPainter &painter, int col, int row, const QRect &rect, bool selected)
{
    if (!m_cols)
        return;
    // Counted so that a test can check how many cells a tick repaints.
    ++m_paintedCells;
    const TColItem *item = columnItem(col);
    const int lastRow = RowCount() - 1;
    const QColor back = cellBack(item, col, row, selected);
    painter.setBrush(back);

    if (col == 0) {
        painter.fillRect(rect, back);
        painter.setPen(kTextColor);
        TDrawGrid::DrawCellText(painter, rect, CellText(col, row), 0);
    } else if (row == 0) {
        painter.fillRect(rect, back);
        painter.setPen(kTextColor);
        const QStringList lines = CellText(col, row).split(QLatin1Char('\n'));
        // The header cell is split into three equal bands, one per caption line; for example, a
        // height of 60 gives bands of 20.
        const int third = rect.height() / 3;
        for (int i = 0; i < 3 && i < lines.size(); ++i)
            TDrawGrid::DrawCellText(painter, QRect(rect.left(), rect.top() + i * third, rect.width(), third),
                                    lines[i], 2);
    } else {
        // The body cells are painted by the grid, clipped to the cell. A tick repaints the current hour
        // and the total of every column, mostly with the texts they had.
        painter.setPen(m_fontColor);
        const TPlantView *view = item ? item->View() : nullptr;
        // Marks the total row and this column's current hour, the cells a tick repaints, for the
        // cache.
        const bool ticked = row == lastRow || (view && row == view->CurrentIndex);
        // Computed once and captured by value, so the cache draws the lines together with the
        // text.
        const quint32 lines = cellLines(row, rect);
        m_cellTexts.Draw(
            painter, cellKey(col, row), rect, back, CellText(col, row), 1, ticked,
            [lines](QPainter &p, const QRect &r) { drawCellLines(p, r, lines); }, lines);
        return;
    }
    // Fixed cells get their lines drawn directly, without the cache.
    drawCellLines(painter, rect, cellLines(row, rect));
}

QColor TFrameGrid::cellBack(const TColItem *item, int col, int row, bool selected) const
{
    // Selection overrides every other colour. Fixed cells are grey; body cells take the column's
    // colour, or the palette's base colour when there is no item.
    if (selected)
        return kSelectedColor;
    if (row == 0 || col == 0)
        return kFixedColor;
    return item ? ColorFromTColor(item->Color()) : Grid->palette().color(QPalette::Base);
}

bool TFrameGrid::paintTickedCell(QPainter &painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // The body cells a tick repaints: the current hour and the total of a column.
    const int col = index.column() + 1;
    const int row = index.row() + 1;
    const TColItem *item = columnItem(col);
    // Labels and columns without an item go to the drawing grid's delegate.
    if (!m_cols || !item)
        return false;
    const TPlantView *view = item->View();
    if (row != RowCount() - 1 && !(view && row == view->CurrentIndex))
        return false;
    ++m_paintedCells;
    const bool selected = Grid->selectionModel() && Grid->selectionModel()->isSelected(index);
    const QColor back = cellBack(item, col, row, selected);
    const quint32 lines = cellLines(row, option.rect);
    const QString text = CellText(col, row);
    // When the cell's kept picture still matches, it is copied and nothing else is drawn.
    if (m_cellTexts.DrawKept(painter, cellKey(col, row), option.rect, option.font, back, m_fontColor, text, 1,
                             lines))
        return true;
    // Drawn anew as GridDrawCell draws a body cell, in the state the drawing grid gives a cell: clipped
    // to it, in the grid's font, the background as the brush.
    painter.save();
    painter.setClipRect(option.rect);
    painter.setFont(option.font);
    painter.setBrush(back);
    painter.setPen(m_fontColor);
    m_cellTexts.Draw(
        painter, cellKey(col, row), option.rect, back, text, 1, true,
        [lines](QPainter &p, const QRect &r) { drawCellLines(p, r, lines); }, lines);
    painter.restore();
    return true;
}

quint32 TFrameGrid::cellLines(int row, const QRect &rect) const
{
    // Dotted between hours, solid under the header, the last hour and the total, and at the right edge;
    // the total row is also closed at its top.
    const int lastRow = RowCount() - 1;
    // The right line is always drawn. Example with lastRow 9: rows 1 to 7 get dotted bottoms,
    // while rows 0, 8 and 9 get solid bottoms, and row 9 also gets a top line.
    quint32 lines = kRightLine;
    // A row shorter than the default height gets no bottom line.
    if (rect.height() >= m_defaultRowHeight)
        lines |= row >= 1 && row < lastRow - 1 ? kDottedBottom : kSolidBottom;
    if (row == lastRow && row > 0)
        lines |= kTopLine;
    return lines;
}

void TFrameGrid::drawCellLines(QPainter &painter, const QRect &rect, quint32 lines)
{
    // The solid lines are one pixel wide and straight: filled as the pixels a hairline covers, end
    // points included.
    if (lines & kDottedBottom) {
        // Built once. Width 0 makes the pen a cosmetic hairline.
        static const QPen dots = [] {
            QPen pen(kLineColor);
            pen.setWidth(0);
            pen.setStyle(Qt::DotLine);
            return pen;
        }();
        painter.setPen(dots);
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }
    if (lines & kSolidBottom)
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), kLineColor);
    if (lines & kRightLine)
        painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), kLineColor);
    if (lines & kTopLine)
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), kLineColor);
}

void TFrameGrid::GridColumnMoved(int fromCol, int toCol)
{
    // Works in frame columns and acts only in edit mode, ignoring unchanged or out-of-range moves.
    if (!m_editMode || !m_cols || fromCol < 1 || toCol < 1 || fromCol == toCol || fromCol > m_cols->Count() ||
        toCol > m_cols->Count())
        return;
    // The moved column takes its width along, as the grid moves a column with its width.
    std::vector<int> widths;
    for (int i = 0; i < m_hHeader->count(); ++i)
        widths.push_back(m_hHeader->sectionSize(i));
    const int moved = widths[static_cast<std::size_t>(fromCol - 1)];
    widths.erase(widths.begin() + (fromCol - 1));
    widths.insert(widths.begin() + (toCol - 1), moved);
    m_cols->Move(fromCol - 1, toCol - 1);
    // The list is already reordered, so the flag keeps these intermediate resizes from being
    // written back into the column items.
    m_applyingWidths = true;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
        m_hHeader->resizeSection(i, widths[static_cast<std::size_t>(i)]);
    m_applyingWidths = false;
    Grid->viewport()->update();
    m_hHeader->viewport()->update();
}

void TFrameGrid::GridDblClick()
{
    // Outside edit mode a double click does nothing.
    if (m_editMode)
        PopupItemColsClick();
}

void TFrameGrid::PopupItemRepaintClick()
{
    // Lays the table out again from the column items.
    Setup();
}

void TFrameGrid::PopupItemColsClick()
{
    if (!m_editMode || !m_cols)
        return;
    TFormSrConfig *editor =
        TFormSrConfig::ShowConfigEditor(m_cols, QStringLiteral("FCols"), QStringLiteral("Колонки"));
    editor->PanelButtons->hide();
    QPointer<TFrameGrid> self(this);
    editor->OnEditorClosed = [self](TFormSrConfig *) {
        if (!self)
            return;
        // New columns and changed Vids need their views.
        if (self->m_cols)
            self->m_cols->ResolveViews();
        self->Setup();
        self->Grid->viewport()->update();
    };
    editor->show();
}

void TFrameGrid::PopupItemWidthClick()
{
    // Ignored while the frame applies widths itself. Otherwise each section's size becomes its
    // item's Width, and sections past the list's end are skipped.
    if (m_applyingWidths || !m_cols)
        return;
    const int count = std::min(m_cols->Count(), m_hHeader->count());
    for (int i = 0; i < count; ++i)
        m_cols->item(i)->SetWidth(m_hHeader->sectionSize(i));
}

void TFrameGrid::ToolButtonPrintClick()
{
    if (!m_cols)
        return;
    // Printing is done by whatever actions are installed at the moment of the click; with none,
    // nothing happens.
    if (s_actions && s_actions->PrintTable)
        s_actions->PrintTable(m_cols);
}

QString TFrameGrid::SelectionText() const
{
    if (!m_cols)
        return QString();
    std::vector<int> rows;
    // Frame row = grid row + 1. Falls back to the current row when nothing is selected, and sorts
    // so lines come out in table order rather than selection order.
    for (const QModelIndex &index : Grid->selectionModel()->selectedRows())
        rows.push_back(index.row() + 1);
    if (rows.empty() && Grid->currentIndex().isValid())
        rows.push_back(Grid->currentIndex().row() + 1);
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows) {
        QStringList fields;
        for (int col = 0; col < ColCount(); ++col)
            fields.append(tsvField(CellText(col, row)));
        lines.append(fields.join(QLatin1Char('\t')));
    }
    // Every line ends with a line break. An empty result leaves the clipboard untouched in
    // CopySelection.
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TFrameGrid::TableText() const
{
    if (!m_cols)
        return QString();
    QStringList lines;
    // Includes row 0, whose three caption lines become one space-joined field.
    for (int row = 0; row < RowCount(); ++row) {
        QStringList fields;
        for (int col = 0; col < ColCount(); ++col)
            fields.append(tsvField(CellText(col, row)));
        lines.append(fields.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TFrameGrid::CopySelection() const
{
    const QString text = SelectionText();
    // An empty text leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TFrameGrid::CopyTable() const
{
    const QString text = TableText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TFrameGrid::showPopup(const QPoint &pos)
{
    // The position is in viewport coordinates, hence mapped from the viewport to global.
    QMenu *menu = m_editMode ? PopupMenuEdit : PopupMenuView;
    menu->popup(Grid->viewport()->mapToGlobal(pos));
}

bool TFrameGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The corner button's own painting is replaced by cell (0, 0), the production day. Returning
    // true stops the button from painting over it.
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QPainter painter(m_corner);
        paintFixedCell(painter, 0, 0, m_corner->rect());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
