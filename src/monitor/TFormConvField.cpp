/*
 * Builds the field window with four pages (live monitor, log, journals and configuration) and
 * keeps them in step with the acquisition module. The module feeds log lines and the end of each
 * cycle through sinks that FormCreate sets and the destructor clears. A startup event builds the
 * monitor tree from the field. The tree's current node becomes m_selection, which the grid reads
 * back through MonitorCellAt whenever it paints. Forced journal reads are tracked per terminal in
 * m_forcedFrom and reported in the log as each one ends.
 */
#include "TFormConvField.h"

#include "MonitorJournalText.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDataModuleField.h"
#include "TDravel.h"
#include "TDrawGrid.h"
#include "TFrameSrConfig.h"
#include "TJournal.h"
#include "TMsgBox.h"
#include "TWinMessage.h"
#include "VesBus.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Each tree node stores its MonitorSelection kind under kKindRole and, for member nodes, its
// 0-based index under kIndexRole.
constexpr int kKindRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

// A chooser set through SetSaveFileChooser replaces the save dialog for journal export; while it
// is empty, the dialog is used.
TFormConvField::SaveFileChooser &saveFileChooser()
{
    static TFormConvField::SaveFileChooser chooser;
    return chooser;
}

// Returns the chosen path, with "txt" added when the name has no suffix, or an empty string when
// the dialog is cancelled.
QString askSaveFile(QWidget *parent, const QString &proposedName)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialogJournal"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("Все файлы (*)")});
    dialog.selectFile(proposedName);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// Each new item is appended under its parent, so a group's children follow the collection's index
// order.
QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, MonitorSelection::Kind kind, int index)
{
    auto *node = new QTreeWidgetItem(parent, {text});
    node->setData(0, kKindRole, static_cast<int>(kind));
    node->setData(0, kIndexRole, index);
    return node;
}
} // namespace

TFormConvField::TFormConvField(TDataModuleField &module, QWidget *parent)
    : QWidget(parent, Qt::Window), m_module(module), m_field(module.Field())
{
    // MemoLog keeps as many lines as the module does, so the view and the module's log hold the
    // same lines.
    static_assert(MaxLogLines == TDataModuleField::MaxLogLines);
    setObjectName(QStringLiteral("FormConvField"));
    setWindowTitle(QStringLiteral("КАРНЕЛ-2 Служба сбора данных"));
    resize(624, 381);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);
    buildMonitorPage();
    buildLogPage();
    buildJournalPage();
    buildConfigPage();

    // All pages are built before FormCreate runs, since FormCreate fills MemoLog, FrameSrConfig1
    // and GridJournal.
    FormCreate();
}

TFormConvField::~TFormConvField()
{
    // FormDestroy: the module goes on without a window.
    m_module.SetLogSink({});
    m_module.SetCycleSink({});
    FrameSrConfig1->Clear();
}

void TFormConvField::buildMonitorPage()
{
    TabSheetMon = new QWidget(PageControl1);
    TabSheetMon->setObjectName(QStringLiteral("TabSheetMon"));
    SplitterMon = new QSplitter(Qt::Horizontal, TabSheetMon);
    TreeViewMon = new QTreeWidget(SplitterMon);
    TreeViewMon->setObjectName(QStringLiteral("TreeViewMon"));
    TreeViewMon->setHeaderHidden(true);
    TreeViewMon->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewMon->setMinimumWidth(120);
    // The selected node stays marked while the operator works in the grid or another window.
    QPalette treePalette = TreeViewMon->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
    TreeViewMon->setPalette(treePalette);
    GridMon = new TDrawGrid(SplitterMon);
    GridMon->setObjectName(QStringLiteral("GridMon"));
    GridMon->setColumnCount(2);
    // The grid starts with DefaultGridRows rows, and TreeViewMonChange only adds rows when a group
    // needs more.
    GridMon->setRowCount(DefaultGridRows);
    GridMon->FixedRows = 1;
    GridMon->FixedCols = 1;
    GridMon->horizontalHeader()->hide();
    GridMon->verticalHeader()->hide();
    GridMon->horizontalHeader()->setDefaultSectionSize(180);
    GridMon->verticalHeader()->setDefaultSectionSize(24);
    GridMon->SetReadOnly(true);
    GridMon->setSelectionMode(QAbstractItemView::NoSelection);
    GridMon->setFocusPolicy(Qt::NoFocus);
    // The grid holds no data of its own: each paint asks MonitorCellAt for the cell, so
    // redrawValues only has to repaint.
    GridMon->OnDrawCell = [this](QPainter &p, int col, int row, const QRect &r) {
        GridMonDrawCell(p, col, row, r);
    };
    SplitterMon->addWidget(TreeViewMon);
    SplitterMon->addWidget(GridMon);
    SplitterMon->setStretchFactor(1, 1);
    SplitterMon->setSizes({209, 415});
    auto *box = new QVBoxLayout(TabSheetMon);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(SplitterMon);
    // Every change of the current node, by mouse or keyboard, rebuilds m_selection from the new
    // node.
    connect(TreeViewMon, &QTreeWidget::currentItemChanged, this, [this] { TreeViewMonChange(); });
    PageControl1->addTab(TabSheetMon, QStringLiteral("Монитор"));
}

void TFormConvField::buildLogPage()
{
    TabSheetLog = new QWidget(PageControl1);
    TabSheetLog->setObjectName(QStringLiteral("TabSheetLog"));
    MemoLog = new QPlainTextEdit(TabSheetLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setReadOnly(true);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The document drops its oldest lines once it holds more than MaxLogLines.
    MemoLog->setMaximumBlockCount(MaxLogLines);
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    MemoLog->setFont(font);
    auto *box = new QVBoxLayout(TabSheetLog);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(MemoLog);
    PageControl1->addTab(TabSheetLog, QStringLiteral("Протокол"));
}

void TFormConvField::buildJournalPage()
{
    TabSheetJournal = new QWidget(PageControl1);
    TabSheetJournal->setObjectName(QStringLiteral("TabSheetJournal"));
    auto *top = new QWidget(TabSheetJournal);
    top->setObjectName(QStringLiteral("PanelJournalTop"));
    auto *row = new QHBoxLayout(top);
    LabelTermJournal = new QLabel(QStringLiteral("Терминал"), top);
    LabelTermJournal->setObjectName(QStringLiteral("LabelTermJournal"));
    ComboBoxTermJournal = new QComboBox(top);
    ComboBoxTermJournal->setObjectName(QStringLiteral("ComboBoxTermJournal"));
    ComboBoxTermJournal->setMinimumWidth(120);
    UpDownTermJournal = new QWidget(top);
    UpDownTermJournal->setObjectName(QStringLiteral("UpDownTermJournal"));
    auto *arrows = new QHBoxLayout(UpDownTermJournal);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // The left arrow moves the terminal choice by -1 and the right arrow by +1; auto-repeat keeps
    // stepping while a button is held.
    for (const auto &[arrow, delta] : {std::pair{Qt::LeftArrow, -1}, std::pair{Qt::RightArrow, 1}}) {
        auto *b = new QToolButton(UpDownTermJournal);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        connect(b, &QToolButton::clicked, this, [this, d = delta] { UpDownTermJournalChangingEx(d); });
        arrows->addWidget(b);
    }
    ButtonReadJournal = new QPushButton(QStringLiteral("Показать"), top);
    ButtonReadJournal->setObjectName(QStringLiteral("ButtonReadJournal"));
    ButtonSaveJournal = new QPushButton(QStringLiteral("Сохранить"), top);
    ButtonSaveJournal->setObjectName(QStringLiteral("ButtonSaveJournal"));
    row->addWidget(LabelTermJournal);
    row->addWidget(ComboBoxTermJournal);
    row->addWidget(UpDownTermJournal);
    row->addWidget(ButtonReadJournal);
    row->addWidget(ButtonSaveJournal);
    row->addStretch(1);
    connect(ButtonReadJournal, &QPushButton::clicked, this, [this] { ButtonReadJournalClick(); });
    connect(ButtonSaveJournal, &QPushButton::clicked, this, [this] { ButtonSaveJournalClick(); });

    auto *split = new QSplitter(Qt::Vertical, TabSheetJournal);
    // The table starts empty. fillJournalProgressRows later adds one row per terminal, with a
    // progress bar in column 1.
    GridJournalRead = new QTableWidget(0, 3, split);
    GridJournalRead->setObjectName(QStringLiteral("GridJournalRead"));
    GridJournalRead->setHorizontalHeaderLabels(
        {QStringLiteral("Терминал"), QStringLiteral("Чтение журнала"), QStringLiteral("Состояние")});
    GridJournalRead->verticalHeader()->hide();
    GridJournalRead->verticalHeader()->setDefaultSectionSize(22);
    GridJournalRead->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridJournalRead->setSelectionMode(QAbstractItemView::NoSelection);
    GridJournalRead->setColumnWidth(0, 100);
    GridJournalRead->setColumnWidth(1, 220);
    GridJournalRead->horizontalHeader()->setStretchLastSection(true);
    // There are eight columns, one for each cell that MonitorJournalText::gridRow returns;
    // FormCreate sets their headers.
    GridJournal = new QTableWidget(0, 8, split);
    GridJournal->setObjectName(QStringLiteral("GridJournal"));
    GridJournal->horizontalHeader()->setDefaultSectionSize(80);
    GridJournal->verticalHeader()->hide();
    GridJournal->setSelectionMode(QAbstractItemView::ContiguousSelection);
    split->setStretchFactor(1, 1);
    split->setSizes({135, 195});

    auto *box = new QVBoxLayout(TabSheetJournal);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(top);
    box->addWidget(split, 1);
    PageControl1->addTab(TabSheetJournal, QStringLiteral("Журналы"));
}

void TFormConvField::buildConfigPage()
{
    TabSheetConfig = new QWidget(PageControl1);
    TabSheetConfig->setObjectName(QStringLiteral("TabSheetConfig"));
    FrameSrConfig1 = new TFrameSrConfig(TabSheetConfig);
    FrameSrConfig1->setObjectName(QStringLiteral("FrameSrConfig1"));
    auto *bottom = new QWidget(TabSheetConfig);
    bottom->setObjectName(QStringLiteral("PanelConfigButtons"));
    auto *row = new QHBoxLayout(bottom);
    ButtonSave = new QPushButton(QStringLiteral("Сохранить"), bottom);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonRestart = new QPushButton(QStringLiteral("Перезапустить"), bottom);
    ButtonRestart->setObjectName(QStringLiteral("ButtonRestart"));
    row->addStretch(1);
    row->addWidget(ButtonSave);
    row->addWidget(ButtonRestart);
    connect(ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    connect(ButtonRestart, &QPushButton::clicked, this, [this] { ButtonRestartClick(); });
    auto *box = new QVBoxLayout(TabSheetConfig);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(FrameSrConfig1, 1);
    box->addWidget(bottom);
    PageControl1->addTab(TabSheetConfig, QStringLiteral("Конфигурация"));
}

QString TFormConvField::LoadError() const
{
    return m_module.LoadError();
}

void TFormConvField::FormCreate()
{
    // 1. The log so far (the field's load errors among it), then each line as it comes.
    for (const QString &line : m_module.LogLines())
        MemoLog->appendPlainText(line);
    // Existing lines come from LogLines; from here on, the module pushes each new line through the
    // sink.
    m_module.SetLogSink([this](const QString &line) { MemoLog->appendPlainText(line); });
    // 2. The end of each acquisition cycle.
    m_module.SetCycleSink([this] { cycleDone(); });
    // 3.
    FrameSrConfig1->LoadLocalTables();
    FrameSrConfig1->ShowObject(m_field, QStringLiteral("Field"));
    // 5.
    GridJournal->setHorizontalHeaderLabels(MonitorJournalText::gridHeaders());
    // The record number and date/hour columns are made narrower than the rest.
    GridJournal->setColumnWidth(0, 40);
    GridJournal->setColumnWidth(1, 100);
}

void TFormConvField::AddLog(const QString &text)
{
    // The view keeps the same 201 lines on its own (maximum block count).
    m_module.AddLog(text);
}

QStringList TFormConvField::LogLines() const
{
    return m_module.LogLines();
}

void TFormConvField::ShowLogPage()
{
    PageControl1->setCurrentWidget(TabSheetLog);
}

void TFormConvField::SetConfigPageVisible(bool visible)
{
    // configAllowed later checks this tab visibility, so hiding the tab also disables the save and
    // restart buttons.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheetConfig), visible);
}

void TFormConvField::StartFromMainWindow()
{
    m_module.Start();
}

void TFormConvField::customEvent(QEvent *event)
{
    // When UM_STARTUP arrives through the event loop, the tree is built and m_treeBuilt records
    // it. Any other custom event goes to QWidget.
    if (event->type() == TWinMessage::eventType() &&
        static_cast<TWinMessage *>(event)->message() == UM_STARTUP) {
        BuildTree();
        m_treeBuilt = true;
        return;
    }
    QWidget::customEvent(event);
}

void TFormConvField::BuildTree()
{
    // Signals would select nodes of a half-built tree.
    {
        const QSignalBlocker block(TreeViewMon);
        TreeViewMon->clear();
    }
    ComboBoxTermJournal->clear();
    // The old selection may hold indexes from the previous tree, so it is cleared before the nodes
    // are rebuilt.
    m_selection = MonitorSelection();

    // Group nodes carry only a kind. TreeViewMonChange gives them index -1 because they have no
    // parent.
    m_portsNode = new QTreeWidgetItem(TreeViewMon, {QStringLiteral("Порты")});
    m_portsNode->setData(0, kKindRole, static_cast<int>(MonitorSelection::Ports));
    m_termsNode = new QTreeWidgetItem(TreeViewMon, {QStringLiteral("Терминалы")});
    m_termsNode->setData(0, kKindRole, static_cast<int>(MonitorSelection::Terms));
    m_convsNode = new QTreeWidgetItem(TreeViewMon, {QStringLiteral("Конвейеры")});
    m_convsNode->setData(0, kKindRole, static_cast<int>(MonitorSelection::Convs));

    for (int i = 0; i < m_field->PortCount(); ++i)
        addNode(m_portsNode, QStringLiteral("Порт %1").arg(i + 1), MonitorSelection::Bus, i);
    for (int i = 0; i < m_field->Terms()->Count(); ++i) {
        const QString text = QStringLiteral("Терминал %1").arg(i + 1);
        addNode(m_termsNode, text, MonitorSelection::Term, i);
        ComboBoxTermJournal->addItem(text);
    }
    for (int i = 0; i < m_field->Convs()->Count(); ++i) {
        const TConveyer *conv = m_field->Convs()->conveyer(i);
        // A conveyor that does not resolve is listed as "#0 : " with an empty title, which keeps
        // node indexes aligned with the collection.
        const QString text =
            QStringLiteral("#%1 : %2").arg(conv ? conv->ConvId() : 0).arg(conv ? conv->Title() : QString());
        addNode(m_convsNode, text, MonitorSelection::Conv, i);
    }
    m_portsNode->setExpanded(true);
    m_termsNode->setExpanded(true);
    m_convsNode->setExpanded(true);
    if (ComboBoxTermJournal->count() > 0)
        ComboBoxTermJournal->setCurrentIndex(0);
    // A rebuilt tree forgets any forced journal reads, so every terminal starts again with no
    // baseline serial.
    m_forcedFrom.assign(static_cast<std::size_t>(m_field->Terms()->Count()), std::nullopt);
    fillJournalProgressRows();
    // The conveyors group is selected first, so the grid opens on the productivity list.
    TreeViewMon->setCurrentItem(m_convsNode);
    // setCurrentItem reports no change when the same item pointer comes back from the allocator.
    TreeViewMonChange();
}

void TFormConvField::TreeViewMonChange()
{
    m_selection = MonitorSelection();
    QTreeWidgetItem *node = TreeViewMon->currentItem();
    if (node) {
        // The kind comes from the node data. Only nodes with a parent carry an index, so the three
        // group nodes get -1.
        m_selection.kind = static_cast<MonitorSelection::Kind>(node->data(0, kKindRole).toInt());
        m_selection.index = node->parent() ? node->data(0, kIndexRole).toInt() : -1;
        m_selection.title = node->text(0);
        // A bus node samples its status and traffic when it is selected, and Refresh renews both
        // later.
        if (m_selection.kind == MonitorSelection::Bus && m_selection.index < m_field->PortCount()) {
            m_selection.busSnapshot = m_field->GetBus(m_selection.index)->GetStatus();
            m_selection.busTraffic = m_field->GetBus(m_selection.index)->traffic();
        }
        // Every member of a group gets its row; the grid never shrinks.
        const int needed = m_selection.rowsNeeded(m_field);
        // For example, with 20 terminals the Terms group needs 21 rows, and the grid keeps 21 rows
        // even when a smaller group is chosen later.
        if (GridMon->rowCount() < needed)
            GridMon->setRowCount(needed);
    }
    redrawValues();
}

void TFormConvField::GridMonDrawCell(QPainter &painter, int col, int row, const QRect &rect)
{
    const MonitorCell cell = MonitorCellAt(m_field, m_selection, col, row);
    // Bit cells draw count boxes. A text cell with empty text draws nothing, which leaves the
    // background showing.
    if (cell.bits)
        TDrawGrid::DrawBits(painter, rect, cell.value, cell.fill, cell.outline, cell.count);
    else if (!cell.text.isEmpty())
        TDrawGrid::DrawCellText(painter, rect, cell.text, cell.align);
}

void TFormConvField::redrawValues()
{
    // Repaints the viewport only; the row count is changed elsewhere.
    GridMon->viewport()->update();
}

void TFormConvField::Refresh()
{
    // On the journal page a refresh only updates the progress rows; on the log and configuration
    // pages it does nothing.
    if (PageControl1->currentWidget() == TabSheetJournal) {
        RefreshJournalProgress();
        return;
    }
    if (PageControl1->currentWidget() != TabSheetMon)
        return;
    // The bus snapshot is taken again so that the Bus page shows current counters at each refresh.
    // Other kinds are read live at paint time.
    if (m_selection.kind == MonitorSelection::Bus && m_selection.index >= 0 &&
        m_selection.index < m_field->PortCount()) {
        m_selection.busSnapshot = m_field->GetBus(m_selection.index)->GetStatus();
        m_selection.busTraffic = m_field->GetBus(m_selection.index)->traffic();
    }
    redrawValues();
}

void TFormConvField::cycleDone()
{
    // Forced journal reads report their end in the log, so that the operator learns it on any page.
    for (std::size_t t = 0; t < m_forcedFrom.size(); ++t) {
        // An unset entry is a terminal that was not forced, or one that has already been reported.
        if (!m_forcedFrom[t])
            continue;
        const TDravel *term = m_field->Terms()->GetTerm(static_cast<int>(t));
        const TJournal *journal = term ? term->GetJournal() : nullptr;
        if (!journal) {
            // A terminal or journal that no longer resolves stops being tracked, without any log
            // line.
            m_forcedFrom[t].reset();
            continue;
        }
        // The entry holds the ReadSerial taken when the read was forced. The read counts as done
        // once the journal is inactive and its serial has moved, for example from 5 to 6; while
        // the journal is active or still at 5, tracking continues.
        if (journal->isActive() || journal->ReadSerial() == *m_forcedFrom[t])
            continue;
        m_forcedFrom[t].reset();
        AddLog(QStringLiteral("Терминал %1: журнал прочитан, записей %2").arg(t + 1).arg(journal->Size()));
    }
    // Progress is refreshed each cycle, but only while the journal page is on screen.
    if (isVisible() && PageControl1->currentWidget() == TabSheetJournal)
        RefreshJournalProgress();
}

TJournal *TFormConvField::chosenJournal(int *termNo) const
{
    const int index = ComboBoxTermJournal->currentIndex();
    // termNo is always index+1, so with no terminal chosen it comes out as 0.
    if (termNo)
        *termNo = index + 1;
    if (index < 0)
        return nullptr;
    const TDravel *term = m_field->Terms()->GetTerm(index);
    return term ? term->GetJournal() : nullptr;
}

void TFormConvField::ButtonReadJournalClick()
{
    // With no terminal chosen, the grid is left untouched.
    if (ComboBoxTermJournal->currentIndex() < 0)
        return;
    const TJournal *journal = chosenJournal(nullptr);
    if (!journal) {
        // Without a journal, the cells from column 1 on are blanked, while the record numbers and
        // the row count stay as they were.
        for (int r = 0; r < GridJournal->rowCount(); ++r)
            for (int c = 1; c < GridJournal->columnCount(); ++c)
                if (QTableWidgetItem *item = GridJournal->item(r, c))
                    item->setText(QString());
        return;
    }
    // The rows cover at most Capacity records, the same bound that saveToFile uses.
    const int size = std::min(journal->Size(), journal->Capacity());
    GridJournal->setRowCount(size);
    for (int i = 0; i < size; ++i) {
        const QStringList cells = MonitorJournalText::gridRow(i + 1, journal->Record(i));
        for (int c = 0; c < cells.size(); ++c) {
            // Items are reused across reads and are created only for new rows.
            QTableWidgetItem *item = GridJournal->item(i, c);
            if (!item) {
                item = new QTableWidgetItem;
                GridJournal->setItem(i, c, item);
            }
            item->setText(cells[c]);
            // The number and date columns align left; counts and flags align right.
            item->setTextAlignment(c == 0 || c == 1 ? Qt::AlignLeft | Qt::AlignVCenter
                                                    : Qt::AlignRight | Qt::AlignVCenter);
        }
    }
}

void TFormConvField::SetSaveFileChooser(SaveFileChooser chooser)
{
    // The chooser lives in a function-local static, so every form shares it and it outlives this
    // one.
    saveFileChooser() = std::move(chooser);
}

void TFormConvField::ButtonSaveJournalClick()
{
    int termNo = 0;
    const TJournal *journal = chosenJournal(&termNo);
    if (!journal)
        return;
    // The proposed name carries the 1-based terminal number, for example "Terminal3.txt" for the
    // third terminal.
    const QString proposed = QString::asprintf("Terminal%d.txt", termNo);
    const QString path = saveFileChooser() ? saveFileChooser()(proposed) : askSaveFile(this, proposed);
    // An empty path means the choice was cancelled, and nothing is written.
    if (path.isEmpty())
        return;
    const QString error = MonitorJournalText::saveToFile(*journal, path);
    // Only a failed save shows a message; a successful save is silent.
    if (!error.isEmpty())
        TMsgBox::show(this, error, QStringLiteral("Ошибка сохранения"), QMessageBox::Ok,
                      QMessageBox::Critical);
}

void TFormConvField::UpDownTermJournalChangingEx(int delta)
{
    const int index = ComboBoxTermJournal->currentIndex() + delta;
    // At either end the choice stays put: index 0 with delta -1 gives -1, which is ignored.
    if (index >= 0 && index < ComboBoxTermJournal->count())
        ComboBoxTermJournal->setCurrentIndex(index);
}

bool TFormConvField::configAllowed() const
{
    // The page is shown only with the plant right: its buttons check that when pressed, since a page
    // hidden after a logout may still have a button reached by keyboard or code.
    return PageControl1->isTabVisible(PageControl1->indexOf(TabSheetConfig));
}

void TFormConvField::ButtonSaveClick()
{
    if (!configAllowed())
        return;
    if (TMsgBox::show(this, QStringLiteral("Сохранить проект?"), QStringLiteral("Подтверждение"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question) != QMessageBox::Ok)
        return;
    // An empty error text counts as success.
    const QString error = m_field->SaveField();
    if (!error.isEmpty())
        TMsgBox::error(this, error);
    else
        TMsgBox::info(this, QStringLiteral("Проект сохранен"));
}

void TFormConvField::ButtonRestartClick()
{
    // Both configuration buttons check the tab's visibility before they ask for confirmation.
    if (!configAllowed())
        return;
    if (TMsgBox::show(this, QStringLiteral("Перезапустить систему сбора данных?"),
                      QStringLiteral("Предупреждение"), QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Warning) != QMessageBox::Ok)
        return;
    // Acquisition stops before the field is rebuilt and restarts afterwards, so no cycle runs
    // while objects are being replaced. The tree is then rebuilt because the number of ports,
    // terminals or conveyors may have changed.
    m_field->StopAcquisition();
    m_field->Rebuild();
    m_field->StartAcquisition();
    BuildTree();
}

void TFormConvField::ForceJournals()
{
    // After the field forces its reads, each enabled terminal with a journal records its current
    // ReadSerial as the baseline that cycleDone compares against.
    m_field->ForceJournals();
    m_forcedFrom.assign(static_cast<std::size_t>(m_field->Terms()->Count()), std::nullopt);
    int forced = 0;
    for (int t = 0; t < m_field->Terms()->Count(); ++t) {
        const TDravel *term = m_field->Terms()->GetTerm(t);
        const TJournal *journal = term ? term->GetJournal() : nullptr;
        if (!journal || !term->Enabled())
            continue;
        m_forcedFrom[static_cast<std::size_t>(t)] = journal->ReadSerial();
        ++forced;
    }
    AddLog(QStringLiteral("Чтение журналов: терминалов %1").arg(forced));
    // The progress rows are rebuilt only when the terminal count no longer matches the table.
    if (GridJournalRead->rowCount() != m_field->Terms()->Count())
        fillJournalProgressRows();
    // The window switches to the journal page and comes to the front, even if it was hidden.
    PageControl1->setCurrentWidget(TabSheetJournal);
    RefreshJournalProgress();
    show();
    raise();
}

void TFormConvField::fillJournalProgressRows()
{
    const int count = m_field->Terms()->Count();
    GridJournalRead->setRowCount(count);
    for (int t = 0; t < count; ++t) {
        // Row t is terminal t+1. RefreshJournalProgress looks up the cell widgets and items made
        // here and skips any row where they are missing.
        GridJournalRead->setItem(t, 0, new QTableWidgetItem(QStringLiteral("Терминал %1").arg(t + 1)));
        auto *bar = new QProgressBar(GridJournalRead);
        // The bar reads like "37 из 120": records read out of records held.
        bar->setFormat(QStringLiteral("%v из %m"));
        bar->setAlignment(Qt::AlignCenter);
        GridJournalRead->setCellWidget(t, 1, bar);
        GridJournalRead->setItem(t, 2, new QTableWidgetItem);
    }
    RefreshJournalProgress();
}

void TFormConvField::RefreshJournalProgress()
{
    for (int t = 0; t < GridJournalRead->rowCount(); ++t) {
        auto *bar = qobject_cast<QProgressBar *>(GridJournalRead->cellWidget(t, 1));
        QTableWidgetItem *state = GridJournalRead->item(t, 2);
        if (!bar || !state)
            continue;
        const TDravel *term = m_field->Terms()->GetTerm(t);
        const TJournal *journal = term ? term->GetJournal() : nullptr;
        QString text;
        int total = 0, done = 0;
        // A terminal that no longer resolves is shown as having no journal.
        if (!journal) {
            text = QStringLiteral("нет журнала");
        } else {
            total = std::min(journal->Size(), journal->Capacity());
            // done is clamped to total, so the bar never goes past its maximum.
            done = std::min(journal->RecordsRead(), total);
            // Status precedence is: disabled, then reading, then read once any serial has been
            // recorded, otherwise waiting.
            if (!term->Enabled())
                text = QStringLiteral("отключен");
            else if (journal->isActive())
                text = QStringLiteral("чтение");
            else if (journal->ReadSerial() != 0)
                text = QStringLiteral("прочитан");
            else
                text = QStringLiteral("ожидание");
        }
        // Keeping the maximum at 1 or more stops an empty journal from producing a 0-to-0 range,
        // which QProgressBar shows as a busy indicator.
        bar->setRange(0, std::max(total, 1));
        bar->setValue(done);
        // Terminals without a journal show an empty bar with no count text.
        bar->setTextVisible(journal != nullptr);
        state->setText(text);
    }
}
