/*
 * Runs a modal editor for a report template, made of a data tree, the page canvas in a scroll
 * area, a property grid and toolbars of actions and palette objects. Every edit, whether on the
 * page, in the grid or by a command, ends in Commit. Commit serializes the whole template with
 * TRptSnapshot and pushes a before/after pair onto the undo stack only when the bytes differ. Undo
 * and redo replace the template with a whole snapshot through RestoreSnapshot. The stack's clean
 * state stands for "saved" and drives the title and the discard prompt.
 */
#include "TFormReportDesigner.h"

#include "TFrameReportPage.h"
#include "TFrameSrConfig.h"
#include "TMsgBox.h"
#include "TRptBand.h"
#include "TRptObject.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptSnapshot.h"
#include "TRptText.h"
#include "TSrValueListEditor.h"
#include "TTreeReportData.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <utility>

namespace {
// CopySelected writes this format and Paste reads it: a qint32 count, then a collection label and
// snapshot bytes for each object.
const QString kObjectsMime = QStringLiteral("application/x-quarvel-report-objects");

// One step of the history: the whole template before and after. The change itself has already been made
// when the step is recorded, so its first redo does nothing.
class TSnapshotCommand : public QUndoCommand
{
public:
    // The command restores through the designer, so the designer's stack must be cleared before
    // the designer goes.
    TSnapshotCommand(TFormReportDesigner *designer, QByteArray before, QByteArray after, const QString &text)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_designer->RestoreSnapshot(m_before); }
    // QUndoStack::push calls redo at once. That first call is skipped because the template already
    // holds the after state, and restoring it would only rebuild the page and grid.
    void redo() override
    {
        if (m_first) {
            m_first = false;
            return;
        }
        m_designer->RestoreSnapshot(m_after);
    }

private:
    TFormReportDesigner *m_designer;
    QByteArray m_before, m_after;
    bool m_first = true;
};

// A palette button: a click chooses the object for the next click on a band, a drag carries it
// there at once.
class TPaletteButton : public QToolButton
{
public:
    TPaletteButton(const QString &label, QWidget *parent) : QToolButton(parent), m_label(label) {}

protected:
    // The press position is kept so mouseMoveEvent can measure the drag distance from it.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressPos = event->position().toPoint();
        QToolButton::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Until the left button moves the platform's drag distance, the button behaves as a normal
        // button, and a click toggles its action.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_pressPos).manhattanLength() <
                QApplication::startDragDistance()) {
            QToolButton::mouseMoveEvent(event);
            return;
        }
        // The pressed look is released, then the drag carries the object's kind under the page's
        // palette type; exec returns once the drag ends.
        setDown(false);
        auto *mime = new QMimeData;
        mime->setData(TFrameReportPage::PaletteMimeType(), m_label.toUtf8());
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->setPixmap(grab());
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_label;
    QPoint m_pressPos;
};

// Zoom steps, in per cent of the real size.
constexpr int kZoomSteps[] = {25, 33, 50, 67, 75, 100, 125, 150, 200, 300, 400};

// The index is the band type, in the same order as the band menu built in buildActions. Any other
// value gives "Band". For example, bandPrefix(2) is "MasterData", and NewReport adds "1" to it.
QString bandPrefix(int type)
{
    static const char *const prefixes[] = {"ReportTitle", "PageHeader", "MasterData", "ReportSummary",
                                           "PageFooter"};
    return QString::fromLatin1(type >= 0 && type < 5 ? prefixes[type] : "Band");
}
} // namespace

// Construction order matters: PagePanel must exist before buildActions and buildPalette, which
// attach actions to it and read its grid snapping and scale. NewReport runs last, after all
// connections, so the first template and its history start from a known state.
TFormReportDesigner::TFormReportDesigner(QWidget *parent)
    : QDialog(parent), m_report(std::make_unique<TRptReport>())
{
    setObjectName(QStringLiteral("FormReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    resize(1200, 800);

    UndoStack = new QUndoStack(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    ToolBarMain = new QToolBar(this);
    ToolBarMain->setObjectName(QStringLiteral("ToolBarMain"));
    ToolBarMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ToolBarMain);
    ToolBarObjects = new QToolBar(this);
    ToolBarObjects->setObjectName(QStringLiteral("ToolBarObjects"));
    ToolBarObjects->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ToolBarObjects);

    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->setChildrenCollapsible(false);
    layout->addWidget(SplitterMain, 1);
    TreeData = new TTreeReportData(SplitterMain);

    auto *center = new QWidget(SplitterMain);
    auto *centerLayout = new QVBoxLayout(center);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    ComboBoxPage = new QComboBox(center);
    ComboBoxPage->setObjectName(QStringLiteral("ComboBoxPage"));
    centerLayout->addWidget(ComboBoxPage);
    ScrollBoxPage = new QScrollArea(center);
    ScrollBoxPage->setObjectName(QStringLiteral("ScrollBoxPage"));
    ScrollBoxPage->setBackgroundRole(QPalette::Dark);
    // The page panel is made without a parent. The scroll area's setWidget then takes ownership of
    // it.
    PagePanel = new TFrameReportPage;
    ScrollBoxPage->setWidget(PagePanel);
    centerLayout->addWidget(ScrollBoxPage, 1);

    FrameProps = new TFrameSrConfig(SplitterMain);
    FrameProps->LoadLocalTables();
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    SplitterMain->setStretchFactor(2, 0);
    SplitterMain->setSizes({200, 600, 480});
    // The grid gets most of the editor's width: its tree only leads to the nested font.
    FrameProps->SplitterMain->setSizes({160, 320});

    buildActions();
    buildPalette();
    // Both trees show whole names: the column takes its contents' width and scrolls when it must.
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(TreeData), FrameProps->TreeView}) {
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tree->setTextElideMode(Qt::ElideNone);
    }

    connect(PagePanel, &TFrameReportPage::selectionChanged, this, &TFormReportDesigner::showSelection);
    // Any change reported by the page becomes an undo step, and the grid is reloaded to show the
    // new values.
    connect(PagePanel, &TFrameReportPage::changed, this, [this](const QString &text) {
        Commit(text);
        showSelection();
    });
    connect(ComboBoxPage, &QComboBox::activated, this, [this](int index) { showPage(index); });
    // An edit in the property grid becomes an undo step once the grid has stored it.
    auto gridEdited = [this] {
        // Commit still records nothing when the template's bytes equal m_current, so a dataChanged
        // from merely reloading the grid leaves no step.
        QTimer::singleShot(0, this, [this] {
            if (m_restoring)
                return;
            PagePanel->update();
            Commit(QStringLiteral("Свойство"));
        });
    };
    connect(FrameProps->Editor->model(), &QAbstractItemModel::dataChanged, this, gridEdited);
    // The page is reloaded from its own page first, so objects added or removed in the grid appear
    // before the step is taken.
    connect(FrameProps, &TFrameSrConfig::collectionChanged, this, [this] {
        PagePanel->SetPage(PagePanel->Page());
        Commit(QStringLiteral("Состав"));
    });
    connect(FrameProps, &TFrameSrConfig::itemDeleting, this,
            [this] { PagePanel->Select(PagePanel->SelectedBand()); });
    connect(UndoStack, &QUndoStack::cleanChanged, this, &TFormReportDesigner::updateTitle);

    NewReport();
}

TFormReportDesigner::~TFormReportDesigner()
{
    // The grid and the page refer into the template, which goes first otherwise.
    FrameProps->Clear();
    // UndoStack->clear() follows, deleting the commands, which refer back to this dialog.
    PagePanel->SetPage(nullptr);
    UndoStack->clear();
}

void TFormReportDesigner::buildActions()
{
    // Each action goes on the toolbar and onto the dialog itself, so its shortcut works anywhere
    // in the dialog.
    auto add = [this](const QString &name, const QString &text, const QKeySequence &key = QKeySequence()) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        ToolBarMain->addAction(action);
        addAction(action);
        return action;
    };
    ActionNew = add(QStringLiteral("ActionNew"), QStringLiteral("Новый"));
    connect(ActionNew, &QAction::triggered, this, [this] {
        if (confirmDiscard())
            NewReport();
    });
    ActionSave = add(QStringLiteral("ActionSave"), QStringLiteral("Сохранить"), QKeySequence::Save);
    connect(ActionSave, &QAction::triggered, this, [this] { Save(); });
    ActionSaveAs = add(QStringLiteral("ActionSaveAs"), QStringLiteral("Сохранить как"));
    connect(ActionSaveAs, &QAction::triggered, this, &TFormReportDesigner::ActionSaveAsExecute);
    ToolBarMain->addSeparator();

    // These actions enable themselves and update their text from the stack's state.
    ActionUndo = UndoStack->createUndoAction(this, QStringLiteral("Отменить"));
    ActionUndo->setObjectName(QStringLiteral("ActionUndo"));
    ActionUndo->setShortcut(QKeySequence::Undo);
    ActionRedo = UndoStack->createRedoAction(this, QStringLiteral("Повторить"));
    ActionRedo->setObjectName(QStringLiteral("ActionRedo"));
    ActionRedo->setShortcut(QKeySequence::Redo);
    for (QAction *a : {ActionUndo, ActionRedo}) {
        ToolBarMain->addAction(a);
        addAction(a);
    }
    ToolBarMain->addSeparator();

    // Editing keys act on the page only, so that they keep their meaning in the grid's cells.
    auto pageAction = [this, &add](const QString &name, const QString &text, const QKeySequence &key) {
        // Also placed on the toolbar and dialog by add, so a toolbar click still works when the
        // page lacks focus.
        QAction *action = add(name, text);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        PagePanel->addAction(action);
        return action;
    };
    ActionDelete =
        pageAction(QStringLiteral("ActionDelete"), QStringLiteral("Удалить"), QKeySequence::Delete);
    connect(ActionDelete, &QAction::triggered, this, &TFormReportDesigner::DeleteSelected);
    ActionCopy = pageAction(QStringLiteral("ActionCopy"), QStringLiteral("Копировать"), QKeySequence::Copy);
    connect(ActionCopy, &QAction::triggered, this, &TFormReportDesigner::CopySelected);
    ActionPaste = pageAction(QStringLiteral("ActionPaste"), QStringLiteral("Вставить"), QKeySequence::Paste);
    connect(ActionPaste, &QAction::triggered, this, &TFormReportDesigner::Paste);
    ToolBarMain->addSeparator();

    auto *alignMenu = new QMenu(this);
    const std::pair<TAlign, const char *> aligns[] = {
        {alLeft, "По левому краю"},         {alRight, "По правому краю"},
        {alTop, "По верхнему краю"},        {alBottom, "По нижнему краю"},
        {alSameWidth, "Одинаковая ширина"}, {alSameHeight, "Одинаковая высота"}};
    for (const auto &[how, text] : aligns) {
        QAction *action = alignMenu->addAction(QString::fromUtf8(text));
        // The binding is copied into its own capture because a structured binding cannot be
        // captured directly before C++20.
        connect(action, &QAction::triggered, this, [this, how = how] { AlignSelected(how); });
    }
    auto *alignButton = new QToolButton(ToolBarMain);
    alignButton->setObjectName(QStringLiteral("ButtonAlign"));
    alignButton->setText(QStringLiteral("Выровнять"));
    alignButton->setMenu(alignMenu);
    alignButton->setPopupMode(QToolButton::InstantPopup);
    ToolBarMain->addWidget(alignButton);

    ActionSnap = add(QStringLiteral("ActionSnap"), QStringLiteral("Сетка"));
    ActionSnap->setCheckable(true);
    ActionSnap->setChecked(PagePanel->SnapToGrid());
    connect(ActionSnap, &QAction::toggled, this, [this](bool on) { PagePanel->SetSnapToGrid(on); });
    ToolBarMain->addSeparator();

    auto *bandMenu = new QMenu(this);
    const char *const bandKinds[] = {"Заголовок отчета", "Верхний колонтитул", "Данные", "Итог отчета",
                                     "Нижний колонтитул"};
    // Each menu entry passes its position as the band type, the same 0 to 4 order that bandPrefix
    // uses.
    for (int type = 0; type < 5; ++type) {
        QAction *action = bandMenu->addAction(QString::fromUtf8(bandKinds[type]));
        connect(action, &QAction::triggered, this, [this, type] { AddBand(type); });
    }
    auto *bandButton = new QToolButton(ToolBarMain);
    bandButton->setObjectName(QStringLiteral("ButtonBandAdd"));
    bandButton->setText(QStringLiteral("Добавить бэнд"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    ToolBarMain->addWidget(bandButton);
    ActionBandDelete = add(QStringLiteral("ActionBandDelete"), QStringLiteral("Удалить бэнд"));
    connect(ActionBandDelete, &QAction::triggered, this, &TFormReportDesigner::DeleteSelectedBand);
    ToolBarMain->addSeparator();

    ActionPreview = add(QStringLiteral("ActionPreview"), QStringLiteral("Просмотр"));
    connect(ActionPreview, &QAction::triggered, this, [this] {
        // Does nothing without a preview callback; showSelection also disables the action then.
        if (OnPreview)
            OnPreview(*m_report);
    });
}

void TFormReportDesigner::buildPalette()
{
    auto *label = new QLabel(QStringLiteral(" Объекты: "), ToolBarObjects);
    ToolBarObjects->addWidget(label);
    auto *group = new QActionGroup(this);
    // At most one palette kind is checked at a time, and a checked one can be unchecked.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const struct
    {
        QAction **action;
        const char *name, *text, *label, *hint;
    } kinds[] = {
        {&ActionAddText, "ActionAddText", "Текст", "text",
         "Текст: перетащите на бэнд или выберите и щелкните по бэнду"},
        {&ActionAddLine, "ActionAddLine", "Линия", "line",
         "Линия: перетащите на бэнд или выберите и щелкните по бэнду"},
        {&ActionAddPicture, "ActionAddPicture", "Рисунок", "picture",
         "Рисунок: перетащите на бэнд или выберите и щелкните по бэнду"},
        {&ActionAddCross, "ActionAddCross", "Перекрестная таблица", "cross",
         "Перекрестная таблица: перетащите на бэнд или выберите и щелкните по бэнду"},
    };
    for (const auto &k : kinds) {
        auto *action = new QAction(QString::fromUtf8(k.text), this);
        action->setObjectName(QString::fromLatin1(k.name));
        action->setToolTip(QString::fromUtf8(k.hint));
        action->setCheckable(true);
        group->addAction(action);
        const QString kind = QString::fromLatin1(k.label);
        auto *button = new TPaletteButton(kind, ToolBarObjects);
        // The button name comes from the action name without its first six characters, so
        // "ActionAddText" becomes "ButtonAddText".
        button->setObjectName(QStringLiteral("Button") + QString::fromLatin1(k.name).mid(6));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBarObjects->addWidget(button);
        connect(action, &QAction::toggled, this, [this, kind](bool on) {
            // Turning a kind off clears the pending object only if it is still that kind.
            // Switching between kinds therefore keeps the new one, whichever order the two toggles
            // arrive in.
            if (on)
                PagePanel->SetPendingObject(kind);
            else if (PagePanel->PendingObject() == kind)
                PagePanel->SetPendingObject(QString());
        });
        *k.action = action;
    }
    // Once the page has placed the object, the checked palette action is unchecked, and its toggle
    // clears the pending kind.
    connect(PagePanel, &TFrameReportPage::pendingObjectDone, this, [group] {
        if (QAction *checked = group->checkedAction())
            checked->setChecked(false);
    });
    ToolBarObjects->addSeparator();

    auto add = [this](const QString &name, const QString &text, const QKeySequence &key) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcut(key);
        ToolBarObjects->addAction(action);
        addAction(action);
        return action;
    };
    ActionZoomOut = add(QStringLiteral("ActionZoomOut"), QStringLiteral("Мельче"), QKeySequence::ZoomOut);
    connect(ActionZoomOut, &QAction::triggered, this, &TFormReportDesigner::ZoomOut);
    ActionZoomIn = add(QStringLiteral("ActionZoomIn"), QStringLiteral("Крупнее"), QKeySequence::ZoomIn);
    connect(ActionZoomIn, &QAction::triggered, this, &TFormReportDesigner::ZoomIn);
    ActionZoom100 = add(QStringLiteral("ActionZoom100"), QStringLiteral("100 %"), QKeySequence());
    connect(ActionZoom100, &QAction::triggered, this, &TFormReportDesigner::ZoomActualSize);
    ActionZoomFit = add(QStringLiteral("ActionZoomFit"), QStringLiteral("По ширине"), QKeySequence());
    connect(ActionZoomFit, &QAction::triggered, this, &TFormReportDesigner::ZoomFitWidth);
    LabelZoom = new QLabel(ToolBarObjects);
    LabelZoom->setObjectName(QStringLiteral("LabelZoom"));
    // The label is sized for " 400 % ", the widest step, so the toolbar does not shift as the zoom
    // changes.
    LabelZoom->setMinimumWidth(LabelZoom->fontMetrics().horizontalAdvance(QStringLiteral(" 400 % ")));
    ToolBarObjects->addWidget(LabelZoom);
    // Applies the panel's current scale so the label shows a percentage from the start.
    setScale(PagePanel->Scale());
}

// The canvas scale is in pixels per tenth of a millimetre, and an inch has 254 tenths. At 96 dpi
// the real size is 96 / 254 ≈ 0.378.
double TFormReportDesigner::actualSizeScale() const
{
    // Pixels per tenth of a millimetre at the screen's resolution.
    return PagePanel->logicalDpiX() / 254.0;
}

int TFormReportDesigner::ZoomPercent() const
{
    // At 96 dpi, a scale of 0.378 gives 0.378 / 0.378 × 100 = 100.
    return static_cast<int>(std::lround(PagePanel->Scale() / actualSizeScale() * 100.0));
}

void TFormReportDesigner::setScale(double scale)
{
    PagePanel->SetScale(scale);
    LabelZoom->setText(QStringLiteral(" %1 % ").arg(ZoomPercent()));
}

void TFormReportDesigner::ZoomIn()
{
    // Takes the first step above the current percentage. A fitted 110 % goes to 125, and at 400 %
    // or more nothing changes.
    const int now = ZoomPercent();
    for (int step : kZoomSteps)
        if (step > now) {
            setScale(actualSizeScale() * step / 100.0);
            return;
        }
}

void TFormReportDesigner::ZoomOut()
{
    // Takes the largest step below the current percentage. At 25 % or less nothing changes.
    const int now = ZoomPercent();
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now) {
            setScale(actualSizeScale() * *it / 100.0);
            return;
        }
}

void TFormReportDesigner::ZoomActualSize()
{
    setScale(actualSizeScale());
}

void TFormReportDesigner::ZoomFitWidth()
{
    const TRptPage *page = PagePanel->Page();
    if (!page)
        return;
    // The room beside a vertical scroll bar, so that fitting the width never asks for a horizontal one.
    const int room = ScrollBoxPage->width() - 2 * ScrollBoxPage->frameWidth() -
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2 * TFrameReportPage::kOrigin - 4;
    // Sheet width in tenths of a millimetre. With 800 pixels of room and a 210 mm sheet, the scale
    // is 800 / 2100 ≈ 0.381.
    const double sheet = page->SheetSizeMm().width() * 10.0;
    if (room > 0 && sheet > 0)
        setScale(room / sheet);
}

void TFormReportDesigner::SetDesignData(const TRptDesignData &data)
{
    TreeData->SetData(data);
    fitTrees();
}

// Runs only while the dialog is visible, when size hints and splitter sizes hold real values;
// showEvent calls it again on show.
void TFormReportDesigner::fitTrees()
{
    // Each tree's pane grows to its widest name; the page takes what is left. Panes only grow, so that a
    // name that went away leaves no jumping.
    if (!isVisible())
        return;
    auto wanted = [](QTreeWidget *tree) {
        // A pane never asks for more than 360 pixels, however long a name is.
        return std::min(360, static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0) +
                                 2 * tree->frameWidth() +
                                 tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
    };
    const int tree = wanted(TreeData), props = wanted(FrameProps->TreeView);
    const QList<int> sizes = SplitterMain->sizes();
    // The first pane takes what it needs from the centre pane, keeping the total. For example,
    // {200, 600, 480} with a wanted 260 becomes {260, 540, 480}.
    if (sizes.size() == 3 && sizes[0] < tree)
        SplitterMain->setSizes({tree, sizes[0] + sizes[1] - tree, sizes[2]});
    // The object tree takes at most half of its pane: the grid's values need the room more.
    const QList<int> inner = FrameProps->SplitterMain->sizes();
    const int innerTotal = inner.size() == 2 ? inner[0] + inner[1] : 0;
    // For example, an inner split of {160, 320} with a wanted 300 gives min(300, 240) = 240, so
    // the split becomes {240, 240}.
    const int objects = std::min(props, innerTotal / 2);
    if (inner.size() == 2 && inner[0] < objects)
        FrameProps->SplitterMain->setSizes({objects, innerTotal - objects});
}

// The grid and page let go of the template before loading replaces it. A failed load forgets the
// file name, so Save asks for a new one. History is reset either way, and the return is the load's
// error text, empty on success.
QString TFormReportDesigner::OpenFile(const QString &path)
{
    FrameProps->Clear();
    PagePanel->SetPage(nullptr);
    const QString error = m_report->LoadFromFile(path);
    m_fileName = error.isEmpty() ? path : QString();
    resetHistory();
    return error;
}

void TFormReportDesigner::NewReport()
{
    FrameProps->Clear();
    PagePanel->SetPage(nullptr);
    m_report->Clear();
    m_report->SetTitle(QStringLiteral("Отчет"));
    // A new template has one page with three bands: a report title 100 high and master data and
    // page footer 60 each.
    TRptPage *page = m_report->Pages()->add();
    const std::pair<int, int> bands[] = {
        {TRptBand::btReportTitle, 100}, {TRptBand::btMasterData, 60}, {TRptBand::btPageFooter, 60}};
    for (const auto &[type, height] : bands) {
        TRptBand *band = page->Bands()->add();
        band->SetBandType(static_cast<TRptBand::TBandType>(type));
        band->SetName(bandPrefix(type) + QStringLiteral("1"));
        band->SetHeight(height);
    }
    m_fileName.clear();
    resetHistory();
}

void TFormReportDesigner::resetHistory()
{
    m_restoring = true;
    UndoStack->clear();
    // The loaded template becomes the baseline for the first undo step, and setClean marks it as
    // the saved state.
    m_current = TRptSnapshot::Save(m_report.get());
    UndoStack->setClean();
    m_restoring = false;
    ComboBoxPage->clear();
    for (int i = 0; i < m_report->Pages()->Count(); ++i)
        ComboBoxPage->addItem(QStringLiteral("Страница %1").arg(i + 1));
    // The page chooser is shown only when there is more than one page.
    ComboBoxPage->setVisible(m_report->Pages()->Count() > 1);
    PagePanel->ClearSelection();
    showPage(0);
    updateTitle();
    // A template opens fitted to the window's width, so that titles centred on a wide sheet are in view.
    m_fitPending = true;
    if (isVisible())
        QTimer::singleShot(0, this, [this] {
            // When visible, the fit waits for queued events so the layout has settled. Otherwise
            // showEvent does it. The exchange ensures the fit happens only once either way.
            if (std::exchange(m_fitPending, false))
                ZoomFitWidth();
        });
}

void TFormReportDesigner::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitTrees();
    if (std::exchange(m_fitPending, false))
        ZoomFitWidth();
}

void TFormReportDesigner::showPage(int index)
{
    // An index out of range falls back to the first page.
    if (index < 0 || index >= m_report->Pages()->Count())
        index = 0;
    m_pageIndex = index;
    FrameProps->Clear();
    PagePanel->SetPage(m_report->Pages()->Count() > 0 ? m_report->Pages()->item(index) : nullptr);
    ComboBoxPage->setCurrentIndex(index);
    showSelection();
}

void TFormReportDesigner::showSelection()
{
    const QList<TRptObject *> items = PagePanel->SelectedItems();
    // m_restoring is set while the grid is loaded with the selection, so its reload counts as the
    // designer's own work and not as an edit.
    m_restoring = true;
    // The grid shows the first selected object, or else the selected band, or else the page
    // itself.
    if (!items.isEmpty())
        FrameProps->ShowObject(items.first(), items.first()->Name());
    else if (TRptBand *band = PagePanel->Band(PagePanel->SelectedBand()))
        FrameProps->ShowObject(band, band->Name());
    else if (TRptPage *page = PagePanel->Page())
        FrameProps->ShowObject(page, QStringLiteral("Страница"));
    else
        FrameProps->Clear();
    m_restoring = false;
    fitTrees();
    const bool hasObjects = !items.isEmpty();
    ActionDelete->setEnabled(hasObjects);
    ActionCopy->setEnabled(hasObjects);
    ActionBandDelete->setEnabled(PagePanel->SelectedBand() >= 0);
    ActionPreview->setEnabled(static_cast<bool>(OnPreview));
}

void TFormReportDesigner::updateTitle()
{
    QString title = QStringLiteral("Редактор формы");
    // The file's base name is shown, or a fixed text for a template never saved, with " *" added
    // while unsaved changes exist.
    title += QStringLiteral(" - ") + (m_fileName.isEmpty() ? QStringLiteral("Новая форма")
                                                           : QFileInfo(m_fileName).completeBaseName());
    if (IsModified())
        title += QStringLiteral(" *");
    setWindowTitle(title);
}

bool TFormReportDesigner::IsModified() const
{
    return !UndoStack->isClean();
}

void TFormReportDesigner::Commit(const QString &text)
{
    // Nothing is recorded while the designer is restoring or reloading.
    if (m_restoring)
        return;
    QByteArray after = TRptSnapshot::Save(m_report.get());
    // An edit that leaves the bytes unchanged, such as a value set to what it was, adds no step.
    if (after == m_current)
        return;
    UndoStack->push(new TSnapshotCommand(this, m_current, after, text));
    // The new state becomes the "before" of the next step.
    m_current = std::move(after);
    updateTitle();
}

void TFormReportDesigner::RestoreSnapshot(const QByteArray &bytes)
{
    // The selection is remembered as indices because restoring makes new objects. The same band
    // and object positions are selected again afterwards.
    const int band = PagePanel->SelectedBand();
    const QList<int> objects = PagePanel->SelectedObjects();
    m_restoring = true;
    FrameProps->Clear();
    PagePanel->SetPage(nullptr);
    m_report->Clear();
    TRptSnapshot::Restore(m_report.get(), bytes);
    // Commit will now compare against the restored state, so the next edit's "before" is what is
    // shown.
    m_current = bytes;
    m_restoring = false;
    showPage(m_pageIndex);
    PagePanel->Select(band, objects);
    updateTitle();
}

bool TFormReportDesigner::Save()
{
    // With no file name, Save As asks for one. The result is true only if a name was chosen and
    // the save left the stack clean. A cancelled dialog leaves the name empty and gives false.
    if (m_fileName.isEmpty()) {
        ActionSaveAsExecute();
        return !m_fileName.isEmpty() && !IsModified();
    }
    return SaveAs(m_fileName);
}

bool TFormReportDesigner::SaveAs(const QString &path)
{
    // A failed save shows the error and leaves the file name and the unsaved mark as they were.
    const QString error = m_report->SaveToFile(path);
    if (!error.isEmpty()) {
        TMsgBox::error(this, QStringLiteral("Форма не сохранена:\n") + error);
        return false;
    }
    m_fileName = path;
    UndoStack->setClean();
    updateTitle();
    Q_EMIT templateSaved(path);
    return true;
}

void TFormReportDesigner::ActionSaveAsExecute()
{
    const QString start =
        !m_fileName.isEmpty() ? m_fileName : QDir(TemplateFolder).filePath(QStringLiteral("Новый.fr3"));
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить как"), start,
                                                QStringLiteral("Шаблоны отчетов (*.fr3)"));
    if (path.isEmpty())
        return;
    // ".fr3" is added only when the chosen name lacks that suffix in any case, so "report" becomes
    // "report.fr3" and "a.FR3" stays as it is.
    if (QFileInfo(path).suffix().compare(QStringLiteral("fr3"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".fr3");
    SaveAs(path);
}

// With no changes it returns true at once. Yes returns the result of Save, No returns true, and
// Cancel or closing the box returns false.
bool TFormReportDesigner::confirmDiscard()
{
    if (!IsModified())
        return true;
    const auto answer =
        TMsgBox::show(this, QStringLiteral("Сохранить изменения формы?"), QStringLiteral("Редактор формы"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    if (answer == QMessageBox::Yes)
        return Save();
    return answer == QMessageBox::No;
}

void TFormReportDesigner::reject()
{
    // Escape and the close button pass through the same prompt as New.
    if (confirmDiscard())
        QDialog::reject();
}

void TFormReportDesigner::DeleteSelected()
{
    TRptBand *band = PagePanel->Band(PagePanel->SelectedBand());
    QList<int> objects = PagePanel->SelectedObjects();
    if (!band || objects.isEmpty())
        return;
    FrameProps->Clear();
    // Deleting from the highest index down keeps the lower indices valid. Selected {1, 3} deletes
    // 3, then 1.
    std::sort(objects.begin(), objects.end(), std::greater<int>());
    for (int i : objects)
        band->Objects()->Delete(i);
    PagePanel->Select(PagePanel->SelectedBand());
    Commit(QStringLiteral("Удаление"));
}

void TFormReportDesigner::CopySelected()
{
    TRptBand *band = PagePanel->Band(PagePanel->SelectedBand());
    if (!band || PagePanel->SelectedObjects().isEmpty())
        return;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const QList<TRptObject *> items = PagePanel->SelectedItems();
    out << static_cast<qint32>(items.size());
    for (TRptObject *item : items)
        out << band->Objects()->GetItemLabel(item) << TRptSnapshot::Save(item);
    auto *mime = new QMimeData;
    mime->setData(kObjectsMime, bytes);
    QApplication::clipboard()->setMimeData(mime);
}

void TFormReportDesigner::Paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    int bandIndex = PagePanel->SelectedBand();
    // With no band selected, pasting goes into the first band.
    if (bandIndex < 0 && PagePanel->BandCount() > 0)
        bandIndex = 0;
    TRptBand *band = PagePanel->Band(bandIndex);
    if (!band || !mime || !mime->hasFormat(kObjectsMime))
        return;
    QDataStream in(mime->data(kObjectsMime));
    qint32 count = 0;
    in >> count;
    FrameProps->Clear();
    QList<int> pasted;
    // Reading stops at the first stream error. A label that does not make a report object is
    // skipped.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString label;
        QByteArray bytes;
        in >> label >> bytes;
        if (in.status() != QDataStream::Ok)
            break;
        auto *object = dynamic_cast<TRptObject *>(band->Objects()->AddObjectItem(label));
        if (!object)
            continue;
        TRptSnapshot::Restore(object, bytes);
        // The name comes from the class name without its first four characters, made unique on the
        // page. A class named TRptText gives "Text".
        object->SetName(PagePanel->UniqueName(object->className().mid(4)));
        // Shifted by a grid step, so that the copy does not hide the original.
        object->SetLeft(object->Left() + PagePanel->GridStep());
        object->SetTop(object->Top() + PagePanel->GridStep());
        // Each new object is appended, so its index is the collection's last one.
        pasted.append(band->Objects()->Count() - 1);
    }
    PagePanel->SetPage(PagePanel->Page());
    PagePanel->Select(bandIndex, pasted);
    // If nothing was pasted, Commit finds the bytes unchanged and adds no step.
    Commit(QStringLiteral("Вставка"));
}

void TFormReportDesigner::AlignSelected(TAlign how)
{
    const QList<TRptObject *> items = PagePanel->SelectedItems();
    // The first selected object is the reference, so fewer than two leaves nothing to align.
    if (items.size() < 2)
        return;
    const TRptObject *first = items.first();
    for (TRptObject *o : items.mid(1)) {
        switch (how) {
        case alLeft:
            o->SetLeft(first->Left());
            break;
        case alRight:
            // Right edges are made equal: if the reference is at 100 with width 50, an object 20
            // wide moves to 130.
            o->SetLeft(first->Left() + first->Width() - o->Width());
            break;
        case alTop:
            o->SetTop(first->Top());
            break;
        case alBottom:
            o->SetTop(first->Top() + first->Height() - o->Height());
            break;
        case alSameWidth:
            o->SetWidth(first->Width());
            break;
        case alSameHeight:
            o->SetHeight(first->Height());
            break;
        }
    }
    PagePanel->update();
    Commit(QStringLiteral("Выравнивание"));
    showSelection();
}

TRptBand *TFormReportDesigner::AddBand(int bandType)
{
    TRptPage *page = PagePanel->Page();
    if (!page)
        return nullptr;
    FrameProps->Clear();
    TRptBand *band = page->Bands()->add();
    band->SetBandType(static_cast<TRptBand::TBandType>(bandType));
    band->SetName(PagePanel->UniqueName(bandPrefix(bandType)));
    // A report title band gets height 100 and every other type gets 60.
    band->SetHeight(bandType == TRptBand::btReportTitle ? 100 : 60);
    int index = page->Bands()->Count() - 1;
    // The new band goes just after the selected band unless it is already there. With bands 0 to 3
    // and band 1 selected, the new band 4 moves to position 2.
    if (const int selected = PagePanel->SelectedBand(); selected >= 0 && selected + 1 < index) {
        page->Bands()->Move(index, selected + 1);
        index = selected + 1;
    }
    PagePanel->SetPage(page);
    PagePanel->Select(index);
    Commit(QStringLiteral("Новый бэнд"));
    // The band is returned by its final position, after any move.
    return page->Bands()->item(index);
}

void TFormReportDesigner::DeleteSelectedBand()
{
    TRptPage *page = PagePanel->Page();
    const int index = PagePanel->SelectedBand();
    if (!page || index < 0)
        return;
    FrameProps->Clear();
    // The selection is cleared before the band goes, so the page keeps no index to the removed
    // band.
    PagePanel->ClearSelection();
    page->Bands()->Delete(index);
    PagePanel->SetPage(page);
    Commit(QStringLiteral("Удаление бэнда"));
    // Refreshes the grid and turns off the band and object actions now that nothing is selected.
    showSelection();
}
