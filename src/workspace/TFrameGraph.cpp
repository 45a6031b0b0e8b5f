#include "TFrameGraph.h"

#include "SrColor.h"
#include "TNwCanvas.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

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
    connect(m_canvas, &TNwCanvas::Updated, this, [this](const QVector<QRect> &areas) {
        for (const QRect &r : areas)
            PaintBox->update(r);
    });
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
        extent *= 2;
    PaintBox->setGeometry(0, 0, std::max(0, extent.x()) + 2, std::max(0, extent.y()) + 2);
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
