#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QScrollArea;
class QUndoStack;
class TNwCanvas;
class TNwCustomShape;
class TNwShapeCollection;
class TSrObject;

// The drawing surface of a scheme: its picture is the shapes' canvas, painted completely when the
// scheme is rebuilt or repainted and, between those, only where shapes drew.
class TNwPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TNwPaintBox(QWidget *parent = nullptr);

    int PaintEvents() const { return m_paintEvents; }
    QRegion LastPaintRegion() const { return m_lastRegion; }

Q_SIGNALS:
    void Paint(QPainter *painter, const QRect &area);
    void MousePressed(QMouseEvent *event);
    void MouseMoved(QMouseEvent *event);
    void MouseReleased(QMouseEvent *event);
    void MouseDoubleClicked(QMouseEvent *event);
    void DragOver(QDragMoveEvent *event);
    void Dropped(QDropEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int m_paintEvents = 0;
    QRegion m_lastRegion;
};

// The scheme window of a scheme frame: a scroll area holding the drawing surface, sized to the shapes.
// The frame hands it its shapes (not owned) and refreshes their values itself; the window attaches
// them and paints them. In edit mode (operator right 4) the operator selects, moves, resizes,
// duplicates, copies, pastes, deletes and reorders shapes with the mouse and the edit menu, edits a
// shape in the configuration editor and drops new shapes from the stencil; every change of the scheme
// is a step of the window's undo stack.
class TFrameGraph : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameGraph(QWidget *parent = nullptr);
    ~TFrameGraph() override;

    QScrollArea *ScrollBox = nullptr;
    TNwPaintBox *PaintBox = nullptr;
    QMenu *PopupMenuEdit = nullptr;
    QAction *PopupItemRefresh = nullptr;
    QAction *PopupItemSetVid = nullptr;
    QAction *PopupItemNew = nullptr;
    QAction *PopupItemDup = nullptr;
    QAction *PopupItemCopy = nullptr;
    QAction *PopupItemPaste = nullptr;
    QAction *PopupItemDel = nullptr;
    QAction *PopupItemFront = nullptr;
    QAction *PopupItemBack = nullptr;
    QAction *PopupItemUndo = nullptr;
    QAction *PopupItemRedo = nullptr;

    TNwShapeCollection *Shapes() const { return m_shapes; }
    // Hands the window a shape list, or none (the frame is going): then it paints nothing but, in edit
    // mode, its dot grid. The undo history of the previous list goes with it.
    void SetShapes(TNwShapeCollection *shapes);
    TNwCanvas *Canvas() const { return m_canvas; }

    bool EditMode() const { return m_editMode; }
    void SetEditMode(bool on);
    bool ButtonsEnabled() const { return m_buttonsEnabled; }
    void SetButtonsEnabled(bool on) { m_buttonsEnabled = on; }
    // The scheme's background, a stored colour value.
    qint32 Color() const { return m_color; }
    void SetColor(qint32 color);

    // Attaches every shape (resolving its Vid again) and sizes the drawing surface to them; in edit
    // mode twice as large, to leave room for placing shapes. The undo history stays: its steps refer
    // to shapes that only this window adds or removes.
    void Rebuild();
    // The next paint cycle draws the whole scheme.
    void Repaint();

    // Largest drawing surface, whatever a shape's position: its picture stays within memory.
    static constexpr int kMaxSurface = 8192;
    // ... and at most as many pixels as a square of this side (64 MB of picture).
    static constexpr int kMaxSurfaceSide = 4096;
    static constexpr qint64 kMaxSurfacePixels = qint64(kMaxSurfaceSide) * kMaxSurfaceSide;
    // The drawing surface for shapes reaching to extent (right and bottom edges).
    static QSize SurfaceSize(const QPoint &extent);
    // Grid of positions and sizes in edit mode.
    static constexpr int kGrid = 10;

    // The shape under the last mouse press, for the scheme editor.
    TNwCustomShape *CurrentShape() const { return m_current; }
    // The selection band in progress, normalised; empty when none.
    QRect Band() const;
    // The shape the configuration editor shows for this window, or none.
    TNwCustomShape *EditedShape() const { return m_editedShape; }

    // Editing steps: undone with Ctrl+Z, redone with Ctrl+Shift+Z. Cleared with the shapes, and by
    // ClearHistory when the shapes were changed elsewhere (the workspace editor).
    QUndoStack *UndoStack() const { return m_undo; }
    void ClearHistory();

    // The edit menu, as its opening and its items do it.
    void PopupMenuEditPopup();
    void PopupItemRefreshClick();
    void PopupItemSetVidClick();
    void PopupItemNewClick();
    void PopupItemDupClick();
    void PopupItemCopyClick();
    void PopupItemPasteClick();
    void PopupItemDelClick();
    void PopupItemFrontClick();
    void PopupItemBackClick();
    // "Задать объект" after its input dialog: the typed identifier.
    void SetVidOfSelected(const QString &text);

    // Whether a drag from this source may drop here: edit mode, the stencil's drawing surface, a
    // chosen stencil shape. The drop puts a copy of the chosen shape at the point, on the grid.
    bool AcceptsDrop(const QObject *source) const;
    bool DropFrom(const QObject *source, const QPoint &point);

    // For the editing steps: the window lets go of a shape leaving the list (current shape, shape
    // editor), attaches one coming back, and shows a selection.
    void ReleaseShape(TNwCustomShape *shape);
    void AttachShape(TNwCustomShape *shape);
    void ApplySelection(const std::vector<TNwCustomShape *> &selected);
    std::vector<TNwCustomShape *> SelectedShapes() const;
    // Shows the stencil as a tool window of this scheme's window (a double click on empty space).
    void ShowStencil();

private:
    void CanvasUpdated(const QVector<QRect> &areas);
    void PaintBoxPaint(QPainter *painter, const QRect &area);
    void PaintBoxMouseDown(QMouseEvent *event);
    void PaintBoxMouseMove(QMouseEvent *event);
    void PaintBoxMouseUp(QMouseEvent *event);
    void PaintBoxDblClick(QMouseEvent *event);
    void PaintBoxDragOver(QDragMoveEvent *event);
    void PaintBoxDragDrop(QDropEvent *event);
    void PaintBoxContextMenu(const QPoint &pos);
    void CreateEditMenu();
    void UpdateUndoActions();
    void ApplyControlMode();
    void EditShape(TNwCustomShape *shape);
    void CloseShapeEditor();
    void DrawBand();
    // Adds new shapes as one step, with the selection they leave.
    void PushInsert(const QString &text, std::vector<std::unique_ptr<TSrObject>> shapes,
                    std::vector<TNwCustomShape *> selectedAfter);
    std::unique_ptr<TNwCustomShape> CopyOf(const TNwCustomShape &source, const QString &label) const;

    TNwShapeCollection *m_shapes = nullptr;
    TNwCanvas *m_canvas = nullptr; // child object
    QUndoStack *m_undo = nullptr;  // child object
    bool m_editMode = false;
    bool m_buttonsEnabled = false;
    bool m_fullPaint = true;
    qint32 m_color;
    TNwCustomShape *m_current = nullptr;
    TNwCustomShape *m_editedShape = nullptr;
    QPoint m_anchor;
    QPoint m_grab;
    QPoint m_bandStart;
    QPoint m_bandEnd;
    // Shape rectangles at the press that began a drag, so that the whole drag is one step.
    std::vector<std::pair<TNwCustomShape *, QRect>> m_dragStart;
};
