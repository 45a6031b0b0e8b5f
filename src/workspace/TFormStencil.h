#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>

class QScrollArea;
class TNwCanvas;
class TNwCustomShape;
class TNwPaintBox;
class TNwShapeCollection;

// The stencil ("Фигуры"): the shapes of stencil.xml in the working folder, from which the operator
// drags new shapes onto a scheme in edit mode. One window per process, made on first use and kept;
// closing it only hides it. Its buttons take no clicks: a stencil shape is a pattern, not a control.
class TFormStencil : public QWidget
{
    Q_OBJECT
public:
    explicit TFormStencil(QWidget *parent = nullptr);
    ~TFormStencil() override;

    // The window of the process, or none before its first use.
    static TFormStencil *instance();
    // The window of the process, made now on first use.
    static TFormStencil *Instance();
    // Makes the stencil a tool window of the given window (the one whose scheme it serves).
    void SetOwnerWindow(QWidget *owner);

    QScrollArea *ScrollBox1 = nullptr;
    TNwPaintBox *PaintBox1 = nullptr;

    TNwShapeCollection *Shapes() const { return m_shapes.get(); }
    // The shape of the last press, the one a drop copies; or none.
    TNwCustomShape *ChosenShape() const { return m_chosen; }
    TNwCanvas *Canvas() const { return m_canvas; }

    // Reads the shapes again from the file (the working folder's stencil.xml unless given).
    void LoadStencil(const QString &path = QString());
    // Chooses the shape under the point, as a press there does.
    void ChooseAt(const QPoint &point);

    // A drag starts after the mouse has moved this far with the button down.
    static constexpr int kDragDistance = 20;

private:
    void FormCreate();
    void PaintBox1Paint(QPainter *painter, const QRect &area);
    void PaintBox1MouseDown(QMouseEvent *event);
    void PaintBox1MouseMove(QMouseEvent *event);
    void StartDrag();

    std::unique_ptr<TNwShapeCollection> m_shapes;
    TNwCanvas *m_canvas = nullptr; // child object
    TNwCustomShape *m_chosen = nullptr;
    QPoint m_pressPoint;
    bool m_pressed = false;
    bool m_fullPaint = true;
};
