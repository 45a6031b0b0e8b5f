#include "TFrameGraph.h"

#include "SrColor.h"
#include "TNwCanvas.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TShapeRect.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

TNwPaintBox::TNwPaintBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaintBox"));
    // The picture covers every pixel: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNwPaintBox::paintEvent(QPaintEvent *event)
{
    ++m_paintEvents;
    m_lastRegion = event->region();
    QPainter painter(this);
    Q_EMIT Paint(&painter, event->rect());
}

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

TFrameGraph::TFrameGraph(QWidget *parent) : QWidget(parent), m_color(SrColors::BtnFace)
{
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    PaintBox = new TNwPaintBox;
    PaintBox->resize(2, 2);
    ScrollBox->setWidget(PaintBox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox);

    m_canvas = new TNwCanvas(this);
    connect(m_canvas, &TNwCanvas::Updated, this, &TFrameGraph::CanvasUpdated);
    connect(PaintBox, &TNwPaintBox::Paint, this, &TFrameGraph::PaintBoxPaint);
    connect(PaintBox, &TNwPaintBox::MousePressed, this, &TFrameGraph::PaintBoxMouseDown);
    connect(PaintBox, &TNwPaintBox::MouseMoved, this, &TFrameGraph::PaintBoxMouseMove);
    connect(PaintBox, &TNwPaintBox::MouseReleased, this, &TFrameGraph::PaintBoxMouseUp);
    connect(PaintBox, &TNwPaintBox::MouseDoubleClicked, this, &TFrameGraph::PaintBoxDblClick);
    SetColor(m_color);
}

TFrameGraph::~TFrameGraph()
{
    // Shapes outlive the window only when its frame is gone; they must not keep drawing on its canvas.
    if (m_shapes)
        m_shapes->AttachAll(nullptr, nullptr, false);
}

void TFrameGraph::CanvasUpdated(const QVector<QRect> &areas)
{
    // A few areas are repainted as they are. A tick that changed much of the scheme would make the
    // window merge hundreds of rectangles into one region, which costs more than the painting: the
    // areas are then gathered into tiles, and runs of tiles in a row become one rectangle each.
    constexpr int kFewAreas = 32;
    constexpr int kTile = 64;
    if (areas.size() <= kFewAreas) {
        for (const QRect &r : areas)
            PaintBox->update(r);
        return;
    }
    const QRect surface = PaintBox->rect();
    const int cols = (surface.width() + kTile - 1) / kTile, rows = (surface.height() + kTile - 1) / kTile;
    if (cols <= 0 || rows <= 0)
        return;
    std::vector<char> dirty(size_t(cols) * size_t(rows), 0);
    for (const QRect &area : areas) {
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
            PaintBox->update(QRect(tx * kTile, ty * kTile, (end - tx) * kTile, kTile).intersected(surface));
            tx = end;
        }
    }
}

void TFrameGraph::SetShapes(TNwShapeCollection *shapes)
{
    m_shapes = shapes;
    m_current = nullptr;
    Repaint();
}

void TFrameGraph::SetColor(qint32 color)
{
    m_color = color;
    QPalette pal = ScrollBox->viewport()->palette();
    pal.setColor(QPalette::Window, ColorFromTColor(color));
    ScrollBox->viewport()->setPalette(pal);
    ScrollBox->viewport()->setAutoFillBackground(true);
    Repaint();
}

void TFrameGraph::Rebuild()
{
    if (!m_shapes)
        return;
    m_current = nullptr;
    m_shapes->AttachAll(m_canvas, ScrollBox, m_buttonsEnabled);
    QPoint extent = m_shapes->Extent();
    if (m_editMode)
        extent = QPoint(TShapeRect::sum(extent.x(), extent.x()), TShapeRect::sum(extent.y(), extent.y()));
    PaintBox->setGeometry(0, 0, std::clamp(extent.x(), 0, kMaxSurface) + 2,
                          std::clamp(extent.y(), 0, kMaxSurface) + 2);
    Repaint();
}

void TFrameGraph::Repaint()
{
    m_fullPaint = true;
    PaintBox->update();
}

void TFrameGraph::PaintBoxPaint(QPainter *painter, const QRect &area)
{
    if (m_fullPaint || m_canvas->Size() != PaintBox->size()) {
        m_fullPaint = false;
        const QColor background = ColorFromTColor(m_color);
        TNwCustomShape::SetSchemeColor(m_color);
        // The whole picture is shown by this very paint cycle: nothing more to announce.
        m_canvas->SetNotify(false);
        m_canvas->Resize(PaintBox->size(), background);
        if (m_editMode) {
            const QColor grey(128, 128, 128);
            for (int x = 10; x < PaintBox->width(); x += 10)
                for (int y = 10; y < PaintBox->height(); y += 10)
                    m_canvas->SetPixel(x, y, grey);
        }
        if (m_shapes) {
            if (m_editMode)
                m_shapes->PaintAllMarked();
            else
                m_shapes->PaintAll();
        }
        m_canvas->SetNotify(true);
        painter->drawImage(PaintBox->rect(), m_canvas->Image());
        return;
    }
    painter->drawImage(area, m_canvas->Image(), area);
}

// Mouse editing belongs to edit mode; the viewing form only remembers the shape under the press.
void TFrameGraph::PaintBoxMouseDown(QMouseEvent *event)
{
    if (!m_editMode || !m_shapes)
        return;
    m_current = m_shapes->ShapeAt(event->position().toPoint());
}

void TFrameGraph::PaintBoxMouseMove(QMouseEvent *) {}

void TFrameGraph::PaintBoxMouseUp(QMouseEvent *) {}

void TFrameGraph::PaintBoxDblClick(QMouseEvent *) {}
