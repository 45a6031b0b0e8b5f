#pragma once

#include "TSrCollection.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class TNwCanvas;
class TPlantView;
class TShapeRect;
class TSrBrush;
class TSrFont;
class TSrPen;

// Common base of scheme shapes: a rectangle with an optional figure, a text placed inside or around
// it, border lines and a binding to one value of a plant view (Vid, Param). Shapes draw directly on the
// canvas they are attached to: a changed property repaints the shape over what is there, a changed text
// erases only its old text area. The base class stores no property; each kind publishes its own list.
class TNwCustomShape : public TSrObject
{
    SR_CLASS(TNwCustomShape)
public:
    enum TShapeKind { skNone, skRectangle, skFillRect, skFrameRect, skRoundRect, skEllipse };
    enum TTextAlign {
        taTopLeft,
        taTopCenter,
        taTopRight,
        taMidLeft,
        taMidCenter,
        taMidRight,
        taBotLeft,
        taBotCenter,
        taBotRight,
        taOverLeft,
        taOverCenter,
        taOverRight,
        taUnderLeft,
        taUnderCenter,
        taUnderRight,
        taAsideLeft,
        taAsideRight
    };

    TNwCustomShape();
    ~TNwCustomShape() override;

    int Vid() const { return m_vid; }
    void SetVid(int v) { m_vid = v; }
    int Param() const { return m_param; }
    void SetParam(int v) { m_param = v; }
    int Shape() const { return m_shape; }
    void SetShape(int v);
    QString Text() const { return m_text; }
    // An unchanged text does nothing; otherwise, when attached, the old text's area is filled with the
    // brush and the new text written: nothing else of the shape is redrawn.
    void SetText(const QString &text);
    int TextAlign() const { return m_textAlign; }
    void SetTextAlign(int v);
    int Padding() const { return m_padding; }
    void SetPadding(int v);
    bool Selected() const { return m_selected; }
    // Inverts the selection marks when the flag changes.
    void SetSelected(bool on);

    TShapeRect *Rect() const { return m_rect.get(); }
    TSrPen *Pen() const { return m_pen.get(); }
    TSrBrush *Brush() const { return m_brush.get(); }
    TSrFont *Font() const { return m_font.get(); }
    QRect Bounds() const;

    TNwCanvas *Canvas() const { return m_canvas; }
    QWidget *Owner() const { return m_owner; }
    bool ButtonsEnabled() const { return m_buttonsEnabled; }

    // Copies the other shape's common fields and its canvas; callers attach the copy afterwards.
    virtual void Assign(const TNwCustomShape &other);
    // Draws the shape on its canvas; nothing without one.
    virtual void Paint();
    // Inverts the selection marks: drawn a second time, they are gone.
    virtual void PaintSelection();
    // Takes the newest value of the bound view.
    virtual void UpdateValue();
    // Stores canvas, owner (the parent of button controls) and whether buttons take clicks.
    virtual void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled);

    // Where a text stands for the current placement, in the canvas's current font.
    QRect TextRect(const QString &text) const;

    // The background colour of the scheme being painted, a stored colour value: every scheme window
    // sets it to its own colour when it paints. Shapes clear text areas with it and take it as their
    // initial brush colour.
    static qint32 SchemeColor();
    static void SetSchemeColor(qint32 color);

protected:
    // The common drawing: figure, text, border lines.
    void PaintCommon();
    void DrawBorders();
    // The view named by Vid on the workspace plant, or none.
    TPlantView *FindView() const;
    // Repaints when attached (property changes).
    void Changed();

    // Entries of the common fields, for the kinds' property lists.
    static void AddVid(TPropList &list);
    static void AddParam(TPropList &list);
    static void AddShape(TPropList &list);
    static void AddText(TPropList &list);
    static void AddTextAlign(TPropList &list);
    static void AddPadding(TPropList &list);
    static void AddRect(TPropList &list);
    static void AddPen(TPropList &list);
    static void AddBrush(TPropList &list);
    static void AddFont(TPropList &list);
    // The boxed text kinds write these in this order: figure, text with its alignment and padding,
    // rectangle, pen, brush and font; a kind's own entries that belong before the rectangle come from
    // beforeRect.
    static void AddBoxedText(TPropList &list, void (*beforeRect)(TPropList &) = nullptr);

    // Text stored without drawing (kinds that compute their text while not painting).
    void StoreText(const QString &text) { m_text = text; }

private:
    int m_vid = 0;
    int m_param = 0;
    int m_shape = skNone;
    QString m_text;
    int m_textAlign = taTopLeft;
    int m_padding = 2;
    bool m_selected = false;
    std::unique_ptr<TShapeRect> m_rect;
    std::unique_ptr<TSrPen> m_pen;
    std::unique_ptr<TSrBrush> m_brush;
    std::unique_ptr<TSrFont> m_font;
    TNwCanvas *m_canvas = nullptr; // the scheme window's; detached before it goes
    QPointer<QWidget> m_owner;
    bool m_buttonsEnabled = false;
};
