/*
 * A scroll area holds a drawing surface, TNwPaintBox, which passes its paint, mouse and drag
 * events on as signals; TFrameGraph paints the canvas image of a shape list it does not own and,
 * in edit mode, turns gestures, drops and the edit menu into steps on its QUndoStack. SetShapes
 * hands over a list, and Rebuild attaches it and sizes the surface. The canvas reports the areas
 * it drew through Updated, and these become repaint requests. A paint cycle either redraws the
 * whole canvas (m_fullPaint, or a changed surface size) or copies only the damaged area. The
 * fields m_current, m_anchor, m_grab, the band points and m_dragStart carry one gesture from press
 * to release, and the undo steps call back through ReleaseShape, AttachShape and ApplySelection.
 */
#include "TFrameGraph.h"

#include "SrColor.h"
#include "SrInputDialog.h"
#include "TFormSrConfig.h"
#include "TFormStencil.h"
#include "TFrameSrConfig.h"
#include "TMsgBox.h"
#include "TNwCanvas.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TSchemeCommand.h"
#include "TShapeClipboard.h"
#include "TShapeRect.h"

#include <QAction>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <vector>

TNwPaintBox::TNwPaintBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    // The picture covers every pixel: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The counter and region are stored before the signal goes out. The painter lives only for this
// call, so receivers must draw at once and must not keep the pointer.
void TNwPaintBox::paintEvent(QPaintEvent *event)
{
    ++m_paintEvents;
    m_lastRegion = event->region();
    QPainter painter(this);
    Q_EMIT Paint(&painter, event->rect());
}

// The base class is not called, so the event stays accepted and does not travel on to the scroll
// area; the same holds for the other mouse handlers.
void TNwPaintBox::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT MousePressed(event);
}

void TNwPaintBox::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT MouseMoved(event);
}

void TNwPaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    Q_EMIT MouseReleased(event);
}

void TNwPaintBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_EMIT MouseDoubleClicked(event);
}

void TNwPaintBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Ignoring first refuses the drag unless a receiver accepts it. Refused at entry, the drag
    // brings no further move or drop events here.
    event->ignore();
    Q_EMIT DragOver(event);
}

void TNwPaintBox::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
    Q_EMIT DragOver(event);
}

void TNwPaintBox::dropEvent(QDropEvent *event)
{
    // The drop counts as refused unless the receiver accepts it.
    event->ignore();
    Q_EMIT Dropped(event);
}

namespace {
// Integer division cut toward zero, onto the grid.
int snapDown(int v)
{
    // Example: 27 becomes 20 and -27 becomes -20.
    return (v / TFrameGraph::kGrid) * TFrameGraph::kGrid;
}
} // namespace

TFrameGraph::TFrameGraph(QWidget *parent) : QWidget(parent), m_color(SrColors::BtnFace)
{
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The surface keeps the size Rebuild gives it, so scroll bars appear when it is larger than
    // the viewport.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget makes the scroll area its owner.
    PaintBox = new TNwPaintBox;
    // Matches SurfaceSize for an empty extent: 0 + 2 in each direction.
    PaintBox->resize(2, 2);
    // Rebuild switches this to a custom menu in edit mode.
    PaintBox->setContextMenuPolicy(Qt::NoContextMenu);
    // A click puts the keyboard here, for the undo keys.
    PaintBox->setFocusPolicy(Qt::ClickFocus);
    ScrollBox->setWidget(PaintBox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);

    // Both are children and are deleted with the window. The undo stack must exist before
    // CreateEditMenu, which connects to it.
    m_canvas = new TNwCanvas(this);
    m_undo = new QUndoStack(this);
    CreateEditMenu();
    connect(m_canvas, &TNwCanvas::Updated, this, &TFrameGraph::CanvasUpdated);
    connect(PaintBox, &TNwPaintBox::Paint, this, &TFrameGraph::PaintBoxPaint);
    connect(PaintBox, &TNwPaintBox::MousePressed, this, &TFrameGraph::PaintBoxMouseDown);
    connect(PaintBox, &TNwPaintBox::MouseMoved, this, &TFrameGraph::PaintBoxMouseMove);
    connect(PaintBox, &TNwPaintBox::MouseReleased, this, &TFrameGraph::PaintBoxMouseUp);
    connect(PaintBox, &TNwPaintBox::MouseDoubleClicked, this, &TFrameGraph::PaintBoxDblClick);
    connect(PaintBox, &TNwPaintBox::DragOver, this, &TFrameGraph::PaintBoxDragOver);
    connect(PaintBox, &TNwPaintBox::Dropped, this, &TFrameGraph::PaintBoxDragDrop);
    connect(PaintBox, &QWidget::customContextMenuRequested, this, &TFrameGraph::PaintBoxContextMenu);
    // Fills the viewport with the stored colour and asks for a full paint.
    SetColor(m_color);
}

TFrameGraph::~TFrameGraph()
{
    // The editor is closed while m_shapes is still set. Closing ends with a Rebuild that attaches
    // the shapes again, so the detach below has to come after it.
    CloseShapeEditor();
    // Steps may keep removed shapes; they go before the list they refer to.
    m_undo->clear();
    // Shapes outlive the window only when its frame is gone; they must not keep drawing on its canvas.
    if (m_shapes)
        m_shapes->AttachAll(nullptr, nullptr, false);
}

void TFrameGraph::CreateEditMenu()
{
    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    connect(PopupMenuEdit, &QMenu::aboutToShow, this, &TFrameGraph::PopupMenuEditPopup);
    // Adds one captioned action, gives it an object name, connects it to a member handler and
    // returns it so it can be stored in a field.
    auto item = [this](const char *name, const QString &caption, void (TFrameGraph::*handler)()) {
        QAction *a = PopupMenuEdit->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    PopupItemRefresh =
        item("PopupItemRefresh", QStringLiteral("Обновить схему"), &TFrameGraph::PopupItemRefreshClick);
    PopupItemSetVid =
        item("PopupItemSetVid", QStringLiteral("Задать объект"), &TFrameGraph::PopupItemSetVidClick);
    PopupItemNew = item("PopupItemNew", QStringLiteral("Добавить фигуры"), &TFrameGraph::PopupItemNewClick);
    PopupMenuEdit->addSeparator()->setObjectName(QStringLiteral("PopupDiv3"));
    PopupItemDup =
        item("PopupItemDup", QStringLiteral("Дублировать фигуры"), &TFrameGraph::PopupItemDupClick);
    PopupItemCopy = item("PopupItemCopy", QStringLiteral("Копировать"), &TFrameGraph::PopupItemCopyClick);
    PopupItemPaste = item("PopupItemPaste", QStringLiteral("Вставить"), &TFrameGraph::PopupItemPasteClick);
    PopupItemDel = item("PopupItemDel", QStringLiteral("Удалить выбранные"), &TFrameGraph::PopupItemDelClick);
    PopupMenuEdit->addSeparator()->setObjectName(QStringLiteral("PopupDiv1"));
    PopupItemFront =
        item("PopupItemFront", QStringLiteral("На передний план"), &TFrameGraph::PopupItemFrontClick);
    PopupItemBack = item("PopupItemBack", QStringLiteral("На задний план"), &TFrameGraph::PopupItemBackClick);
    PopupMenuEdit->addSeparator()->setObjectName(QStringLiteral("PopupDiv4"));
    // Undo and redo are wired straight to the stack, not to member handlers.
    PopupItemUndo = PopupMenuEdit->addAction(QStringLiteral("Отменить"));
    PopupItemUndo->setObjectName(QStringLiteral("PopupItemUndo"));
    PopupItemRedo = PopupMenuEdit->addAction(QStringLiteral("Повторить"));
    PopupItemRedo->setObjectName(QStringLiteral("PopupItemRedo"));
    PopupItemUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupItemRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // The keys work wherever the keyboard is in this scheme window, not in the others.
    for (QAction *a : {PopupItemUndo, PopupItemRedo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut fires only when its action belongs to a shown widget, and the menu is hidden
        // most of the time; adding the action to this window keeps its keys live.
        addAction(a);
    }
    connect(PopupItemUndo, &QAction::triggered, m_undo, &QUndoStack::undo);
    connect(PopupItemRedo, &QAction::triggered, m_undo, &QUndoStack::redo);
    connect(m_undo, &QUndoStack::canUndoChanged, this, &TFrameGraph::UpdateUndoActions);
    connect(m_undo, &QUndoStack::canRedoChanged, this, &TFrameGraph::UpdateUndoActions);
    // Sets the starting state: outside edit mode both actions are disabled.
    UpdateUndoActions();
}

void TFrameGraph::UpdateUndoActions()
{
    // Disabled actions do not trigger, so outside edit mode the shortcuts do nothing. This runs on
    // stack changes, on a mode change and whenever the menu opens.
    PopupItemUndo->setEnabled(m_editMode && m_undo->canUndo());
    PopupItemRedo->setEnabled(m_editMode && m_undo->canRedo());
}

void TFrameGraph::CanvasUpdated(const QVector<QRect> &areas)
{
    // A few areas are repainted as they are. A tick that changed much of the scheme would make the
    // window merge hundreds of rectangles into one region, which costs more than the painting: the
    // areas are then gathered into tiles, and runs of tiles in a row become one rectangle each.
    constexpr int kFewAreas = 32;
    constexpr int kTile = 64;
    // Example of the tile path: a 300x130 surface gives cols = (300+63)/64 = 5 and rows = 3. An
    // area (70,10,60,60) spans x 70..129 and y 10..69, so it marks tiles 1..2 in rows 0..1. Each
    // of those rows then becomes one update of (64, row*64, 128, 64).
    if (areas.size() <= kFewAreas) {
        for (const QRect &r : areas)
            PaintBox->update(r);
        return;
    }
    const QRect surface = PaintBox->rect();
    const int cols = (surface.width() + kTile - 1) / kTile, rows = (surface.height() + kTile - 1) / kTile;
    // A zero-sized surface has no tiles, and nothing is repainted.
    if (cols <= 0 || rows <= 0)
        return;
    std::vector<char> dirty(size_t(cols) * size_t(rows), 0);
    for (const QRect &area : areas) {
        // Clipping keeps the tile indexes within cols and rows; areas wholly outside the surface
        // are skipped.
        const QRect r = area.intersected(surface);
        if (r.isEmpty())
            continue;
        for (int ty = r.top() / kTile; ty <= r.bottom() / kTile; ++ty)
            for (int tx = r.left() / kTile; tx <= r.right() / kTile; ++tx)
                dirty[size_t(ty) * size_t(cols) + size_t(tx)] = 1;
    }
    for (int ty = 0; ty < rows; ++ty) {
        for (int tx = 0; tx < cols;) {
            if (!dirty[size_t(ty) * size_t(cols) + size_t(tx)]) {
                ++tx;
                continue;
            }
            int end = tx;
            while (end < cols && dirty[size_t(ty) * size_t(cols) + size_t(end)])
                ++end;
            // The last column or row of tiles can reach past the surface; on a 300-wide surface
            // tile 4 covers x 256..319 and is clipped to 299.
            PaintBox->update(QRect(tx * kTile, ty * kTile, (end - tx) * kTile, kTile).intersected(surface));
            tx = end;
        }
    }
}

void TFrameGraph::SetShapes(TNwShapeCollection *shapes)
{
    // Runs before the list is replaced, so the editor drops its shape and the Rebuild inside
    // CloseShapeEditor still works on the old list.
    CloseShapeEditor();
    // Existing steps refer to shapes of the old list.
    m_undo->clear();
    m_shapes = shapes;
    m_current = nullptr;
    m_anchor = QPoint();
    m_bandStart = m_bandEnd = QPoint();
    m_dragStart.clear();
    // The new shapes are neither attached nor measured here; that is left to Rebuild.
    Repaint();
}

void TFrameGraph::ClearHistory()
{
    m_undo->clear();
}

void TFrameGraph::SetEditMode(bool on)
{
    m_editMode = on;
    // Drops are only accepted in edit mode.
    PaintBox->setAcceptDrops(on);
    UpdateUndoActions();
    // The surface size and the context menu policy change only at the next Rebuild.
    ApplyControlMode();
}

void TFrameGraph::ApplyControlMode()
{
    // In edit mode a click on a button shape selects it: its control lets the mouse through to the
    // scheme and sends no command; outside edit mode the control takes the click.
    for (QWidget *control : PaintBox->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        control->setAttribute(Qt::WA_TransparentForMouseEvents, m_editMode);
        control->setFocusPolicy(m_editMode ? Qt::NoFocus : Qt::TabFocus);
    }
}

void TFrameGraph::SetColor(qint32 color)
{
    m_color = color;
    QPalette pal = ScrollBox->viewport()->palette();
    pal.setColor(QPalette::Window, ColorFromTColor(color));
    ScrollBox->viewport()->setPalette(pal);
    // The viewport shows this colour wherever the surface does not cover it. The surface itself
    // takes the same colour at the next full paint.
    ScrollBox->viewport()->setAutoFillBackground(true);
    Repaint();
}

void TFrameGraph::Rebuild()
{
    if (!m_shapes)
        return;
    // The shape under the last press is forgotten, because every shape is attached again.
    m_current = nullptr;
    m_shapes->AttachAll(m_canvas, ScrollBox, m_buttonsEnabled);
    QPoint extent = m_shapes->Extent();
    if (m_editMode)
        extent = QPoint(TShapeRect::sum(extent.x(), extent.x()), TShapeRect::sum(extent.y(), extent.y()));
    PaintBox->setGeometry(QRect(QPoint(0, 0), SurfaceSize(extent)));
    PaintBox->setContextMenuPolicy(m_editMode ? Qt::CustomContextMenu : Qt::NoContextMenu);
    ApplyControlMode();
    Repaint();
}

QSize TFrameGraph::SurfaceSize(const QPoint &extent)
{
    // Negative extents count as 0, so every surface is at least 2x2.
    qint64 w = std::clamp(extent.x(), 0, kMaxSurface) + 2;
    qint64 h = std::clamp(extent.y(), 0, kMaxSurface) + 2;
    // A shape far out (a hand-edited position or size) must not make the picture larger than a
    // scheme can sensibly show: the longer side gives way first, then both.
    if (w * h > kMaxSurfacePixels) {
        qint64 &longer = w >= h ? w : h;
        qint64 &shorter = w >= h ? h : w;
        longer = kMaxSurfacePixels / shorter;
        if (longer < shorter)
            longer = shorter = kMaxSurfaceSide;
    }
    return QSize(int(w), int(h));
}

void TFrameGraph::Repaint()
{
    // Only marks the request. update() merges requests, and PaintBoxPaint does the drawing.
    m_fullPaint = true;
    PaintBox->update();
}

QRect TFrameGraph::Band() const
{
    // The null point stands for no band, so a band started at (0,0) reads as none. Example: start
    // (50,40) and end (20,90) give QRect(20,40,30,50).
    if (m_bandStart.isNull())
        return QRect();
    const int x1 = std::min(m_bandStart.x(), m_bandEnd.x()), x2 = std::max(m_bandStart.x(), m_bandEnd.x());
    const int y1 = std::min(m_bandStart.y(), m_bandEnd.y()), y2 = std::max(m_bandStart.y(), m_bandEnd.y());
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

void TFrameGraph::DrawBand()
{
    const QRect band = Band();
    // Drawing the same band twice removes it from the canvas. Because empty bands draw nothing,
    // calls made in pairs around a change of the end point stay matched.
    if (band.width() > 0 && band.height() > 0)
        m_canvas->DrawFocusRect(band);
}

void TFrameGraph::PaintBoxPaint(QPainter *painter, const QRect &area)
{
    // The size check also covers a surface that Rebuild has just resized, even when no Repaint is
    // pending.
    if (m_fullPaint || m_canvas->Size() != PaintBox->size()) {
        m_fullPaint = false;
        const QColor background = ColorFromTColor(m_color);
        TNwCustomShape::SetSchemeColor(m_color);
        // The whole picture is shown by this very paint cycle: nothing more to announce.
        m_canvas->SetNotify(false);
        m_canvas->Resize(PaintBox->size(), background);
        if (m_editMode) {
            const QColor grey(128, 128, 128);
            // Grey dots every kGrid pixels, leaving out row and column 0.
            for (int x = kGrid; x < PaintBox->width(); x += kGrid)
                for (int y = kGrid; y < PaintBox->height(); y += kGrid)
                    m_canvas->SetPixel(x, y, grey);
        }
        if (m_shapes) {
            if (m_editMode)
                m_shapes->PaintAllMarked();
            else
                m_shapes->PaintAll();
        }
        // A band in progress is part of the picture: the next mouse move inverts it away.
        if (m_editMode)
            DrawBand();
        m_canvas->SetNotify(true);
        // The whole picture is copied, whatever area was asked for.
        painter->drawImage(PaintBox->rect(), m_canvas->Image());
        return;
    }
    // Otherwise the canvas already holds the current picture, and only the damaged area is copied.
    painter->drawImage(area, m_canvas->Image(), area);
}

void TFrameGraph::PaintBoxMouseDown(QMouseEvent *event)
{
    if (!m_editMode || !m_shapes)
        return;
    // Any button acts here, so a right press selects the shape under the menu before the menu
    // opens.
    const QPoint p = event->position().toPoint();
    m_current = m_shapes->ShapeAt(p);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Without Ctrl, a press on empty space or on an unselected shape clears the selection. A press
    // on a shape that is already selected keeps the group, so the whole group can be dragged. A
    // Ctrl press on a selected shape keeps it selected rather than toggling it.
    if (!ctrl && !(m_current && m_current->Selected()))
        for (TNwCustomShape *shape : SelectedShapes())
            shape->SetSelected(false);
    if (m_current)
        m_current->SetSelected(true);
    m_dragStart.clear();
    if (m_current) {
        m_anchor = p;
        // The offset of the press from the shape's top-left corner; moves keep it, so the shape
        // does not jump under the pointer.
        m_grab = QPoint(p.x() - m_current->Rect()->Left(), p.y() - m_current->Rect()->Top());
        m_bandStart = m_bandEnd = QPoint();
        // Bounds of every selected shape at the press, the current one included; the release
        // compares them to build one step.
        for (TNwCustomShape *shape : SelectedShapes())
            m_dragStart.emplace_back(shape, shape->Rect()->Bounds());
    } else {
        m_anchor = QPoint();
        m_bandStart = m_bandEnd = p;
    }
}

void TFrameGraph::PaintBoxMouseMove(QMouseEvent *event)
{
    if (!m_editMode || !m_shapes)
        return;
    const QPoint p = event->position().toPoint();
    // The band follows the pointer only while the left button is held.
    if (!m_bandStart.isNull() && (event->buttons() & Qt::LeftButton)) {
        DrawBand();
        m_bandEnd = p;
        DrawBand();
    }
    if (!m_current || m_anchor.isNull())
        return;
    const int qx = snapDown(p.x() - m_anchor.x()), qy = snapDown(p.y() - m_anchor.y());
    // Moves under one grid step in both axes are ignored, and the anchor stays, so small moves add
    // up. Example: with the anchor at (100,100) and p at (107,123), qx = 0 and qy = 20, so the
    // code goes on.
    if (qx == 0 && qy == 0)
        return;
    m_anchor = p;
    TShapeRect *r = m_current->Rect();
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift resizes only the current shape, by the snapped difference. The new size is kept
        // only when both sides stay above 9.
        const int w = r->Width() + qx, h = r->Height() + qy;
        if (w > 9 && h > 9)
            r->SetSize(w, h);
    } else {
        // The +5 rounds a non-negative target to the nearest grid line. Example: grab (12,8) and p
        // (157,93) give tx = snapDown(150) = 150 and ty = snapDown(90) = 90. Every selected shape
        // moves by the same delta, so the current shape lands on the grid and the others keep
        // their offsets from it.
        const int tx = snapDown(p.x() - m_grab.x() + 5), ty = snapDown(p.y() - m_grab.y() + 5);
        const int dx = tx - r->Left(), dy = ty - r->Top();
        for (TNwCustomShape *shape : SelectedShapes())
            shape->Rect()->MoveBy(dx, dy);
    }
    Repaint();
}

void TFrameGraph::PaintBoxMouseUp(QMouseEvent *)
{
    if (!m_editMode || !m_shapes)
        return;
    m_anchor = QPoint();
    // The whole drag is one step.
    std::vector<TSchemeGeometryCommand::Change> changes;
    // Shapes that have left the list since the press are skipped, and so are shapes whose bounds
    // did not change. A Shift-resize is recorded here too, because the current shape is part of
    // the selection.
    for (const auto &[shape, before] : m_dragStart)
        if (m_shapes->IndexOf(shape) >= 0 && shape->Rect()->Bounds() != before)
            changes.push_back({shape, before, shape->Rect()->Bounds()});
    m_dragStart.clear();
    if (!changes.empty())
        m_undo->push(new TSchemeGeometryCommand(this, std::move(changes)));

    const QRect band = Band();
    if (band.width() <= 0 || band.height() <= 0) {
        m_bandStart = m_bandEnd = QPoint();
        return;
    }
    const int x1 = band.left(), y1 = band.top(), x2 = band.left() + band.width(),
              y2 = band.top() + band.height();
    // Half-open on the far edges. A shape is selected only when both its top-left point and its
    // Right/Bottom point lie inside; every other shape is deselected, even with Ctrl held.
    auto inside = [&](int x, int y) { return x1 <= x && x < x2 && y1 <= y && y < y2; };
    for (int i = 0; i < m_shapes->Count(); ++i) {
        TNwCustomShape *shape = m_shapes->ShapeAt(i);
        if (!shape)
            continue;
        const TShapeRect *r = shape->Rect();
        shape->SetSelected(inside(r->Left(), r->Top()) && inside(r->Right(), r->Bottom()));
    }
    // Removes the band from the canvas before its points are cleared.
    DrawBand();
    m_bandStart = m_bandEnd = QPoint();
}

void TFrameGraph::PaintBoxDblClick(QMouseEvent *)
{
    if (!m_editMode || !m_shapes)
        return;
    // m_current comes from the press that comes before the double click. On a shape the editor
    // opens; on empty space the stencil opens.
    if (m_current)
        EditShape(m_current);
    else
        ShowStencil();
}

void TFrameGraph::EditShape(TNwCustomShape *shape)
{
    const QString label = m_shapes->GetItemLabel(shape);
    TFormSrConfig *editor = TFormSrConfig::ShowConfigEditor(shape, label, QStringLiteral("Параметры"));
    editor->PanelButtons->hide();
    // The callback can run after this window is gone; the guarded pointer then turns it into a
    // no-op.
    QPointer<TFrameGraph> self(this);
    editor->OnEditorClosed = [self](TFormSrConfig *) {
        if (!self)
            return;
        self->m_editedShape = nullptr;
        // Changed Vids need their views, changed sizes a new drawing area.
        self->Rebuild();
    };
    // Remembered so that ReleaseShape and SetShapes can close the editor when this shape leaves.
    m_editedShape = shape;
    editor->show();
    editor->raise();
}

void TFrameGraph::CloseShapeEditor()
{
    // Acts only when this window opened the editor.
    if (!m_editedShape)
        return;
    m_editedShape = nullptr;
    TFormSrConfig *editor = TFormSrConfig::instance();
    if (!editor)
        return;
    // The editor must not keep a shape that is about to go: it closes and forgets it.
    editor->OnEditorClosed = nullptr;
    if (editor->isVisible())
        editor->done(QDialog::Rejected);
    editor->FrameSrConfig1->Clear();
    Rebuild();
}

void TFrameGraph::ShowStencil()
{
    TFormStencil *stencil = TFormStencil::Instance();
    // Makes the stencil belong to this scheme's top-level window.
    stencil->SetOwnerWindow(window());
    stencil->show();
    stencil->raise();
    stencil->activateWindow();
}

void TFrameGraph::PaintBoxContextMenu(const QPoint &pos)
{
    if (!m_editMode)
        return;
    PopupMenuEdit->popup(PaintBox->mapToGlobal(pos));
}

void TFrameGraph::PopupMenuEditPopup()
{
    // The shape items follow the shape under the last press, not the selection. Paste follows what
    // the clipboard holds.
    const bool current = m_current != nullptr;
    for (QAction *a :
         {PopupItemSetVid, PopupItemDup, PopupItemDel, PopupItemFront, PopupItemBack, PopupItemCopy})
        a->setEnabled(current);
    PopupItemPaste->setEnabled(TShapeClipboard::HasShapes());
    UpdateUndoActions();
}

void TFrameGraph::PopupItemRefreshClick()
{
    Rebuild();
    // Rebuild returns early when there are no shapes, so this still redraws the background and the
    // grid.
    Repaint();
}

void TFrameGraph::PopupItemNewClick()
{
    ShowStencil();
}

void TFrameGraph::PopupItemSetVidClick()
{
    if (!m_shapes)
        return;
    bool ok = false;
    const QString text = SrInputText(this, QStringLiteral("Задать объект для выделенных фигур"),
                                     QStringLiteral("Идентификатор"), QString(), &ok);
    // A cancelled dialog leaves ok false and changes nothing.
    if (ok)
        SetVidOfSelected(text);
}

void TFrameGraph::SetVidOfSelected(const QString &text)
{
    if (!m_shapes)
        return;
    bool ok = false;
    // Decimal after trimming: "  17 " gives 17. Text that does not parse counts as 0, and so does
    // "-3" once it fails the check below; both get the error message.
    int vid = text.trimmed().toInt(&ok, 10);
    if (!ok)
        vid = 0;
    if (vid <= 0) {
        TMsgBox::error(this, QStringLiteral("Неправильный идентификатор"));
        return;
    }
    const std::vector<TNwCustomShape *> selected = SelectedShapes();
    // With no selection, no step is pushed and no message appears.
    if (!selected.empty())
        m_undo->push(new TSchemeVidCommand(this, selected, vid));
}

std::unique_ptr<TNwCustomShape> TFrameGraph::CopyOf(const TNwCustomShape &source, const QString &label) const
{
    // The list's factory makes the item for the label. An item that is not a TNwCustomShape is
    // freed here, and null is returned.
    std::unique_ptr<TSrObject> item = m_shapes->CreateNewItem(label);
    auto *shape = dynamic_cast<TNwCustomShape *>(item.get());
    if (!shape)
        return nullptr;
    // Moves ownership to a pointer of the derived type, leaving a single owner; the caller
    // receives it.
    item.release();
    std::unique_ptr<TNwCustomShape> copy(shape);
    copy->Assign(source);
    // Not on the scheme until the step puts it there.
    copy->Attach(nullptr, nullptr, false);
    return copy;
}

void TFrameGraph::PushInsert(const QString &text, std::vector<std::unique_ptr<TSrObject>> shapes,
                             std::vector<TNwCustomShape *> selectedAfter)
{
    // No step is pushed for an empty batch. The present selection goes with the step as the one
    // that existed before it.
    if (shapes.empty())
        return;
    m_undo->push(
        new TSchemeInsertCommand(this, text, std::move(shapes), SelectedShapes(), std::move(selectedAfter)));
}

void TFrameGraph::PopupItemDupClick()
{
    if (!m_shapes)
        return;
    std::vector<std::unique_ptr<TSrObject>> added;
    std::vector<TNwCustomShape *> after;
    for (int i = 0; i < m_shapes->Count(); ++i) {
        TNwCustomShape *source = m_shapes->ShapeAt(i);
        if (!source || !source->Selected())
            continue;
        std::unique_ptr<TNwCustomShape> copy = CopyOf(*source, m_shapes->GetItemLabel(source));
        if (!copy)
            continue;
        // Each copy is offset one grid step right and down. Only the copies are selected after the
        // step.
        copy->Rect()->MoveBy(kGrid, kGrid);
        after.push_back(copy.get());
        added.push_back(std::move(copy));
    }
    PushInsert(QStringLiteral("Дублирование"), std::move(added), std::move(after));
}

void TFrameGraph::PopupItemCopyClick()
{
    if (!m_shapes)
        return;
    const std::vector<TNwCustomShape *> selected = SelectedShapes();
    // Copies the selection, not the current shape.
    if (!selected.empty())
        TShapeClipboard::Copy(*m_shapes, selected);
}

void TFrameGraph::PopupItemPasteClick()
{
    if (!m_shapes)
        return;
    std::unique_ptr<TNwShapeCollection> pasted = TShapeClipboard::Paste();
    if (!pasted || pasted->Count() == 0)
        return;
    // The smallest left and top among the pasted shapes; shifting by them keeps the relative
    // offsets.
    int mx = std::numeric_limits<int>::max(), my = std::numeric_limits<int>::max();
    for (int i = 0; i < pasted->Count(); ++i)
        if (const TNwCustomShape *shape = pasted->ShapeAt(i)) {
            mx = std::min(mx, shape->Rect()->Left());
            my = std::min(my, shape->Rect()->Top());
        }
    std::vector<std::unique_ptr<TSrObject>> added;
    std::vector<TNwCustomShape *> after = SelectedShapes();
    // Each pass takes the first item out. Items that are not shapes are freed at the end of the
    // pass.
    while (pasted->Count() > 0) {
        std::unique_ptr<TSrObject> item = pasted->Extract(0);
        auto *shape = dynamic_cast<TNwCustomShape *>(item.get());
        if (!shape)
            continue;
        // Positions come from outside (any program may fill the clipboard): no overflow.
        auto shifted = [](int v, int min) {
            return int(std::clamp<qint64>(qint64(v) + kGrid - min, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        };
        // The group's top-left corner lands at (kGrid,kGrid). Example: shapes at (300,200) and
        // (340,260) go to (10,10) and (50,70).
        shape->Rect()->SetPosition(shifted(shape->Rect()->Left(), mx), shifted(shape->Rect()->Top(), my));
        // The pasted shapes join the selection that was already there.
        after.push_back(shape);
        added.push_back(std::move(item));
    }
    // Each copy is pasted once.
    TShapeClipboard::ClearShapes();
    PushInsert(QStringLiteral("Вставка"), std::move(added), std::move(after));
}

void TFrameGraph::PopupItemDelClick()
{
    if (!m_shapes)
        return;
    const std::vector<TNwCustomShape *> selected = SelectedShapes();
    if (selected.empty())
        return;
    if (TMsgBox::show(this, QStringLiteral("Удалить выбранные фигуры?"), QStringLiteral("Подтверждение"),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning) != QMessageBox::Ok)
        return;
    m_undo->push(new TSchemeDeleteCommand(this, selected));
    // The current shape is dropped, so the menu items that need one stay off until the next press.
    m_current = nullptr;
}

void TFrameGraph::PopupItemFrontClick()
{
    if (!m_shapes || !m_current)
        return;
    const int at = m_shapes->IndexOf(m_current), to = m_shapes->Count() - 1;
    // Moves the shape to the last index. Nothing happens if it is already there or is not in the
    // list.
    if (at >= 0 && at != to)
        m_undo->push(new TSchemeOrderCommand(this, QStringLiteral("На передний план"), m_current, at, to));
}

void TFrameGraph::PopupItemBackClick()
{
    if (!m_shapes || !m_current)
        return;
    const int at = m_shapes->IndexOf(m_current);
    // at > 0 excludes both a shape not in the list (-1) and one that is already first.
    if (at > 0)
        m_undo->push(new TSchemeOrderCommand(this, QStringLiteral("На задний план"), m_current, at, 0));
}

bool TFrameGraph::AcceptsDrop(const QObject *source) const
{
    const TFormStencil *stencil = TFormStencil::instance();
    // instance() can be null when no stencil exists. Drags from any other source, or with no
    // chosen shape, are refused.
    return m_editMode && m_shapes && stencil && source && source == stencil->PaintBox1 &&
           stencil->ChosenShape();
}

bool TFrameGraph::DropFrom(const QObject *source, const QPoint &point)
{
    if (!AcceptsDrop(source))
        return false;
    const TFormStencil *stencil = TFormStencil::instance();
    const TNwCustomShape *chosen = stencil->ChosenShape();
    std::unique_ptr<TNwCustomShape> copy = CopyOf(*chosen, stencil->Shapes()->GetItemLabel(chosen));
    if (!copy)
        return false;
    // Rounds to the nearest grid point for non-negative points: (47,63) gives (50,60).
    copy->Rect()->SetPosition(snapDown(point.x() + 5), snapDown(point.y() + 5));
    // The stencil's pattern is selected there; the copy starts unselected here and is selected by the step.
    copy->SetSelected(false);
    TNwCustomShape *shape = copy.get();
    std::vector<std::unique_ptr<TSrObject>> added;
    added.push_back(std::move(copy));
    // The step selects only the new shape.
    PushInsert(QStringLiteral("Добавление"), std::move(added), {shape});
    // Made current, so the menu items act on the new shape.
    m_current = shape;
    // The scheme takes the keyboard, so that Ctrl+Z undoes the drop at once.
    PaintBox->window()->activateWindow();
    PaintBox->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFrameGraph::PaintBoxDragOver(QDragMoveEvent *event)
{
    if (AcceptsDrop(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrameGraph::PaintBoxDragDrop(QDropEvent *event)
{
    // A failed drop stays ignored, as the surface left it.
    if (DropFrom(event->source(), event->position().toPoint()))
        event->acceptProposedAction();
}

void TFrameGraph::ReleaseShape(TNwCustomShape *shape)
{
    // Clears every reference the window keeps to the shape, so a later release or menu action does
    // not reach it.
    if (m_current == shape)
        m_current = nullptr;
    if (m_editedShape == shape)
        CloseShapeEditor();
    m_dragStart.erase(std::remove_if(m_dragStart.begin(), m_dragStart.end(),
                                     [shape](const auto &entry) { return entry.first == shape; }),
                      m_dragStart.end());
}

void TFrameGraph::AttachShape(TNwCustomShape *shape)
{
    // Uses the same buttons flag as Rebuild and then applies the mode to any new controls.
    shape->Attach(m_canvas, ScrollBox, m_buttonsEnabled);
    ApplyControlMode();
}

void TFrameGraph::ApplySelection(const std::vector<TNwCustomShape *> &selected)
{
    if (!m_shapes)
        return;
    // Every shape in the list is set. Those missing from the vector are deselected; pointers that
    // are not in the list are ignored.
    for (int i = 0; i < m_shapes->Count(); ++i)
        if (TNwCustomShape *shape = m_shapes->ShapeAt(i))
            shape->SetSelected(std::find(selected.begin(), selected.end(), shape) != selected.end());
}

std::vector<TNwCustomShape *> TFrameGraph::SelectedShapes() const
{
    std::vector<TNwCustomShape *> out;
    if (!m_shapes)
        return out;
    // In list order, skipping null entries.
    for (int i = 0; i < m_shapes->Count(); ++i)
        if (TNwCustomShape *shape = m_shapes->ShapeAt(i); shape && shape->Selected())
            out.push_back(shape);
    return out;
}
