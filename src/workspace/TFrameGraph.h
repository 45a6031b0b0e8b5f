#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class TNwCanvas;
class TNwCustomShape;
class TNwShapeCollection;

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

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int m_paintEvents = 0;
    QRegion m_lastRegion;
};

// The scheme window of a scheme frame in its viewing form: a scroll area holding the drawing surface,
// sized to the shapes. The frame hands it its shapes (not owned) and refreshes their values itself;
// the window attaches them, paints them and keeps the edit mode for the scheme editor.
class TFrameGraph : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameGraph(QWidget *parent = nullptr);
    ~TFrameGraph() override;

    QScrollArea *ScrollBox = nullptr;
    TNwPaintBox *PaintBox = nullptr;

    TNwShapeCollection *Shapes() const { return m_shapes; }
    // Hands the window a shape list, or none (the frame is going): then it paints nothing but, in edit
    // mode, its dot grid.
    void SetShapes(TNwShapeCollection *shapes);
    TNwCanvas *Canvas() const { return m_canvas; }

    bool EditMode() const { return m_editMode; }
    void SetEditMode(bool on) { m_editMode = on; }
    bool ButtonsEnabled() const { return m_buttonsEnabled; }
    void SetButtonsEnabled(bool on) { m_buttonsEnabled = on; }
    // The scheme's background, a stored colour value.
    qint32 Color() const { return m_color; }
    void SetColor(qint32 color);

    // Attaches every shape (resolving its Vid again) and sizes the drawing surface to them; in edit
    // mode twice as large, to leave room for placing shapes.
    void Rebuild();
    // The next paint cycle draws the whole scheme.
    void Repaint();

    // Largest drawing surface, whatever a shape's position: its picture stays within memory.
    static constexpr int kMaxSurface = 8192;

    // The shape under the last mouse press, for the scheme editor.
    TNwCustomShape *CurrentShape() const { return m_current; }

private:
    void CanvasUpdated(const QVector<QRect> &areas);
    void PaintBoxPaint(QPainter *painter, const QRect &area);
    void PaintBoxMouseDown(QMouseEvent *event);
    void PaintBoxMouseMove(QMouseEvent *event);
    void PaintBoxMouseUp(QMouseEvent *event);
    void PaintBoxDblClick(QMouseEvent *event);

    TNwShapeCollection *m_shapes = nullptr;
    TNwCanvas *m_canvas = nullptr; // child object
    bool m_editMode = false;
    bool m_buttonsEnabled = false;
    bool m_fullPaint = true;
    qint32 m_color;
    TNwCustomShape *m_current = nullptr;
};
