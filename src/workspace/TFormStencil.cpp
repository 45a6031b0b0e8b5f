/*
 * Builds the stencil window: a frameless scroll area holding a paint box, which shows an
 * off-screen canvas on which the shapes read from stencil.xml are painted. Canvas updates turn
 * into paint-box repaints. A press chooses the shape under the mouse, and moving far enough with
 * the left button down starts a copy drag that carries that shape. One window at a time is known
 * through g_instance. It is held by ownerless until it gets an owner window, or until the
 * application object is destroyed.
 */
#include "TFormStencil.h"

#include "SrColor.h"
#include "TFrameGraph.h"
#include "TNwCanvas.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TProjectConfigLoader.h"
#include "TShapeClipboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
// Set by the constructor. The destructor clears it only while it still names that window.
TFormStencil *g_instance = nullptr;

// The window made on first use lives until the application object goes.
std::unique_ptr<TFormStencil> &ownerless()
{
    // Holds the window made by Instance. The window is released, not deleted, once an owner window
    // takes it.
    static std::unique_ptr<TFormStencil> window;
    return window;
}
} // namespace

// widgetResizable stays off so the paint box keeps the size LoadStencil gives it, and the scroll
// area scrolls over it. g_instance is set before FormCreate, so the window is already known while
// the stencil loads.
TFormStencil::TFormStencil(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FormStencil"));
    setWindowTitle(QStringLiteral("Фигуры"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    PaintBox1 = new TNwPaintBox;
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->resize(2, 2);
    ScrollBox1->setWidget(PaintBox1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox1);

    m_canvas = new TNwCanvas(this);
    connect(m_canvas, &TNwCanvas::Updated, this, [this](const QVector<QRect> &areas) {
        for (const QRect &r : areas)
            PaintBox1->update(r);
    });
    connect(PaintBox1, &TNwPaintBox::Paint, this, &TFormStencil::PaintBox1Paint);
    connect(PaintBox1, &TNwPaintBox::MousePressed, this, &TFormStencil::PaintBox1MouseDown);
    connect(PaintBox1, &TNwPaintBox::MouseMoved, this, &TFormStencil::PaintBox1MouseMove);
    // A release only disarms the drag; choosing stays as the press left it.
    connect(PaintBox1, &TNwPaintBox::MouseReleased, this, [this](QMouseEvent *) { m_pressed = false; });
    g_instance = this;
    FormCreate();
}

TFormStencil::~TFormStencil()
{
    // Shapes are detached from the canvas and scroll box while both still exist; the canvas, a
    // child object, goes later with the widget.
    if (g_instance == this)
        g_instance = nullptr;
    if (m_shapes)
        m_shapes->AttachAll(nullptr, nullptr, false);
}

TFormStencil *TFormStencil::instance()
{
    return g_instance;
}

TFormStencil *TFormStencil::Instance()
{
    if (!g_instance) {
        // Each new window adds a post routine. Resetting a pointer that is empty or already
        // released does nothing.
        ownerless() = std::make_unique<TFormStencil>();
        qAddPostRoutine([] { ownerless().reset(); });
    }
    return g_instance;
}

void TFormStencil::SetOwnerWindow(QWidget *owner)
{
    // A null owner, or the owner it already has, leaves everything as it is.
    if (!owner || parentWidget() == owner)
        return;
    // A tool window of the scheme's window: above it whatever is clicked there, and not in the task
    // bar. From now on that window owns the stencil; if it goes, the next use makes a new one.
    const QPoint at = pos();
    const bool shown = isVisible();
    setParent(owner, Qt::Tool);
    // The owner window now deletes the stencil, so the static pointer gives it up rather than
    // deleting it a second time.
    if (ownerless().get() == this)
        (void)ownerless().release();
    move(at);
    if (shown)
        show();
}

void TFormStencil::FormCreate()
{
    // The shape collection exists before the first load, and LoadStencil relies on that.
    m_shapes = std::make_unique<TNwShapeCollection>();
    LoadStencil();
}

void TFormStencil::LoadStencil(const QString &path)
{
    // The old shapes are detached before they are replaced, and the chosen shape is forgotten
    // because it belongs to the old collection.
    if (m_shapes)
        m_shapes->AttachAll(nullptr, nullptr, false);
    m_chosen = nullptr;
    m_pressed = false;
    auto shapes = std::make_unique<TNwShapeCollection>();
    TProjectConfigLoader loader(QStringLiteral("stencil.xml"));
    loader.SetRootNode(QStringLiteral("Stencil"));
    // A missing or broken stencil leaves the window empty, without a word: it is a convenience.
    loader.LoadFromFile(path.isEmpty() ? QDir::current().filePath(QStringLiteral("stencil.xml")) : path,
                        shapes.get());
    // A load that reports an error drops whatever it had read, so the window shows nothing.
    if (!loader.LastError().isEmpty())
        shapes->Clear();
    m_shapes = std::move(shapes);
    m_shapes->AttachAll(m_canvas, ScrollBox1, false);
    const QPoint extent = m_shapes->Extent();
    // Each side of the extent is clamped to 0 through kMaxSurface and grows by 2. The window then
    // fits that within 200–900 by 150–700. Example: a 100×100 paint box gives 120×120 plus the
    // margin, raised to 200×150.
    PaintBox1->setGeometry(0, 0, std::clamp(extent.x(), 0, TFrameGraph::kMaxSurface) + 2,
                           std::clamp(extent.y(), 0, TFrameGraph::kMaxSurface) + 2);
    resize(std::clamp(PaintBox1->width() + 20, 200, 900), std::clamp(PaintBox1->height() + 20, 150, 700));
    // The next paint redraws the whole canvas rather than copying the damaged area.
    m_fullPaint = true;
    PaintBox1->update();
}

void TFormStencil::PaintBox1Paint(QPainter *painter, const QRect &area)
{
    // A full repaint happens when it is flagged or when the canvas no longer matches the paint
    // box. Notifications are off while every shape paints, so Updated does not queue area repaints
    // for a picture about to be drawn whole.
    if (m_fullPaint || m_canvas->Size() != PaintBox1->size()) {
        m_fullPaint = false;
        const qint32 color = SrColors::BtnFace;
        TNwCustomShape::SetSchemeColor(color);
        m_canvas->SetNotify(false);
        m_canvas->Resize(PaintBox1->size(), ColorFromTColor(color));
        m_shapes->PaintAllMarked();
        m_canvas->SetNotify(true);
        painter->drawImage(PaintBox1->rect(), m_canvas->Image());
        return;
    }
    // Otherwise only the damaged area is copied from the canvas image.
    painter->drawImage(area, m_canvas->Image(), area);
}

void TFormStencil::ChooseAt(const QPoint &point)
{
    // At most one shape is selected: the old one is cleared before the new one is looked up, and a
    // press on empty space leaves none.
    if (m_chosen)
        m_chosen->SetSelected(false);
    m_chosen = m_shapes->ShapeAt(point);
    if (m_chosen)
        m_chosen->SetSelected(true);
}

void TFormStencil::PaintBox1MouseDown(QMouseEvent *event)
{
    ChooseAt(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    // Any button chooses, but only a left press on a shape arms a drag.
    m_pressed = m_chosen && event->button() == Qt::LeftButton;
}

void TFormStencil::PaintBox1MouseMove(QMouseEvent *event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint moved = event->position().toPoint() - m_pressPoint;
    // Distance is the larger of the two moves. Example: a move of (15, −22) gives 22, which starts
    // a drag; a move of (19, 19) gives 19, which does not.
    if (std::max(std::abs(moved.x()), std::abs(moved.y())) < kDragDistance)
        return;
    // Disarmed before the drag, so further moves during the same press start no second drag.
    m_pressed = false;
    StartDrag();
}

void TFormStencil::StartDrag()
{
    if (!m_chosen)
        return;
    // The scheme takes the chosen shape itself; the data only names what travels.
    auto *data = new QMimeData;
    // The mime data carries only the chosen shape, written in the clipboard's format. The drag
    // image is the canvas cut to that shape's bounds, and exec returns when the drop or cancel
    // ends.
    data->setData(TShapeClipboard::MimeType(), TShapeClipboard::Write(*m_shapes, {m_chosen}));
    auto *drag = new QDrag(PaintBox1);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(m_canvas->Image().copy(m_chosen->Bounds())));
    drag->exec(Qt::CopyAction);
}
