/*
 * Base of scheme shapes: an owned rectangle, pen, brush and font, plus a figure kind, text,
 * alignment and padding, painted onto an attached TNwCanvas. A change to any owned object, or any
 * setter that changes a value, calls Changed, which paints again over the existing picture through
 * the virtual Paint. Nothing is drawn until Attach supplies a canvas. Static helpers add named
 * properties to a property list, so each derived shape composes its own list. A file-wide scheme
 * colour is the first brush colour of new shapes and the background of shapeless or outside-placed
 * text.
 */
#include "TNwCustomShape.h"

#include "SrColor.h"
#include "TNwCanvas.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"
#include "TWorkspace.h"

#include <QWidget>

#include <algorithm>

namespace {
// Shared by all shapes; a change reaches only shapes created or painted afterwards.
qint32 g_schemeColor = SrColors::BtnFace;

const QStringList kShapeKinds = {QStringLiteral("stNone"),      QStringLiteral("stRectangle"),
                                 QStringLiteral("stFillRect"),  QStringLiteral("stFrameRect"),
                                 QStringLiteral("stRoundRect"), QStringLiteral("stEllipse")};
// TextRect relies on the first fifteen entries running in rows of three (left, centre, right):
// top, middle, bottom, over and under.
const QStringList kTextAligns = {
    QStringLiteral("taTopLeft"),   QStringLiteral("taTopCenter"),   QStringLiteral("taTopRight"),
    QStringLiteral("taMidLeft"),   QStringLiteral("taMidCenter"),   QStringLiteral("taMidRight"),
    QStringLiteral("taBotLeft"),   QStringLiteral("taBotCenter"),   QStringLiteral("taBotRight"),
    QStringLiteral("taOverLeft"),  QStringLiteral("taOverCenter"),  QStringLiteral("taOverRight"),
    QStringLiteral("taUnderLeft"), QStringLiteral("taUnderCenter"), QStringLiteral("taUnderRight"),
    QStringLiteral("taAsideLeft"), QStringLiteral("taAsideRight")};
} // namespace

const TPropList &TNwCustomShape::staticProperties()
{
    // The base shape adds nothing of its own; derived shapes append through the helpers below.
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

TNwCustomShape::TNwCustomShape()
    : m_rect(std::make_unique<TShapeRect>()), m_pen(std::make_unique<TSrPen>()),
      m_brush(std::make_unique<TSrBrush>()), m_font(std::make_unique<TSrFont>())
{
    // Every new brush starts with the current scheme colour.
    m_brush->SetColor(g_schemeColor);
    // Each owned object's change repaints the shape; TNwButton wraps the rectangle's handler to
    // also move its control.
    m_rect->OnChange = [this] { Changed(); };
    m_pen->OnChange = [this] { Changed(); };
    m_brush->OnChange = [this] { Changed(); };
    m_font->OnChange = [this] { Changed(); };
}

TNwCustomShape::~TNwCustomShape() = default;

qint32 TNwCustomShape::SchemeColor()
{
    return g_schemeColor;
}

void TNwCustomShape::SetSchemeColor(qint32 color)
{
    g_schemeColor = color;
}

void TNwCustomShape::AddVid(TPropList &list)
{
    list.integer<TNwCustomShape>(QStringLiteral("Vid"), &TNwCustomShape::Vid, &TNwCustomShape::SetVid, 0);
}

void TNwCustomShape::AddParam(TPropList &list)
{
    list.integer<TNwCustomShape>(QStringLiteral("Param"), &TNwCustomShape::Param, &TNwCustomShape::SetParam,
                                 0);
}

void TNwCustomShape::AddShape(TPropList &list)
{
    list.enumeration<TNwCustomShape>(QStringLiteral("Shape"), QStringLiteral("TShapeKind"), kShapeKinds,
                                     &TNwCustomShape::Shape, &TNwCustomShape::SetShape, -1);
}

void TNwCustomShape::AddText(TPropList &list)
{
    list.string<TNwCustomShape>(QStringLiteral("Text"), &TNwCustomShape::Text, &TNwCustomShape::SetText);
}

void TNwCustomShape::AddTextAlign(TPropList &list)
{
    list.enumeration<TNwCustomShape>(QStringLiteral("TextAlign"), QStringLiteral("TTextAlign"), kTextAligns,
                                     &TNwCustomShape::TextAlign, &TNwCustomShape::SetTextAlign, -1);
}

void TNwCustomShape::AddPadding(TPropList &list)
{
    list.integer<TNwCustomShape>(QStringLiteral("Padding"), &TNwCustomShape::Padding,
                                 &TNwCustomShape::SetPadding, 0);
}

void TNwCustomShape::AddRect(TPropList &list)
{
    list.object<TNwCustomShape>(QStringLiteral("Rect"), &TNwCustomShape::Rect);
}

void TNwCustomShape::AddPen(TPropList &list)
{
    list.object<TNwCustomShape>(QStringLiteral("Pen"), &TNwCustomShape::Pen);
}

void TNwCustomShape::AddBrush(TPropList &list)
{
    list.object<TNwCustomShape>(QStringLiteral("Brush"), &TNwCustomShape::Brush);
}

void TNwCustomShape::AddFont(TPropList &list)
{
    list.object<TNwCustomShape>(QStringLiteral("Font"), &TNwCustomShape::Font);
}

void TNwCustomShape::AddBoxedText(TPropList &list, void (*beforeRect)(TPropList &))
{
    // The order is fixed: Shape, Text, TextAlign, Padding, an optional extra, then Rect, Pen,
    // Brush, Font. beforeRect lets a derived shape put its own properties before Rect.
    AddShape(list);
    AddText(list);
    AddTextAlign(list);
    AddPadding(list);
    if (beforeRect)
        beforeRect(list);
    AddRect(list);
    AddPen(list);
    AddBrush(list);
    AddFont(list);
}

QRect TNwCustomShape::Bounds() const
{
    return m_rect->Bounds();
}

void TNwCustomShape::Changed()
{
    // Paints again on top of the current picture; the old figure is not cleared first.
    Paint();
}

void TNwCustomShape::SetShape(int v)
{
    // An equal value returns early, so nothing is repainted.
    if (v == m_shape)
        return;
    m_shape = v;
    Changed();
}

void TNwCustomShape::SetTextAlign(int v)
{
    if (v == m_textAlign)
        return;
    m_textAlign = v;
    Changed();
}

void TNwCustomShape::SetPadding(int v)
{
    if (v == m_padding)
        return;
    m_padding = v;
    Changed();
}

void TNwCustomShape::SetSelected(bool on)
{
    // The selection is drawn by inversion, and drawing it again removes it, so the guard keeps on
    // and off calls from stacking.
    if (on == m_selected)
        return;
    m_selected = on;
    PaintSelection();
}

void TNwCustomShape::SetText(const QString &text)
{
    if (text == m_text)
        return;
    if (m_canvas) {
        // The canvas's current brush and font may belong to another shape, so they are set before
        // the old text is erased with the brush and the new text is written; the figure itself is
        // not repainted.
        m_canvas->SetBrush(*m_brush);
        m_canvas->SetFont(*m_font);
        if (!m_text.isEmpty())
            m_canvas->FillRect(TextRect(m_text));
    }
    m_text = text;
    if (m_canvas && !m_text.isEmpty()) {
        const QRect r = TextRect(m_text);
        m_canvas->TextOut(r.left(), r.top(), m_text);
    }
}

QRect TNwCustomShape::TextRect(const QString &text) const
{
    // Without a canvas the size is 0×0, and only the position is computed.
    const QSize size = m_canvas ? m_canvas->TextExtent(text) : QSize();
    // Computed wide: a hand-edited file may hold paddings and positions near the ends of int.
    const qint64 w = size.width(), h = size.height();
    const QRect b = Bounds();
    const qint64 L = b.left(), T = b.top(), R = qint64(b.left()) + b.width(),
                 B = qint64(b.top()) + b.height();
    // The margin is the pen width plus the padding; centred placement ignores it.
    const qint64 m = qint64(m_pen->Width()) + m_padding;
    const int a = m_textAlign;
    qint64 x = L + m, y = T + m;
    // Column is a % 3 and row is a / 3; row 3 lies above the shape and row 4 below it. For
    // TextAlign 4 in L=10, T=20, 100×40 with 30×12 text: x = 10 + 35 = 45, y = 20 + 14 = 34.
    if (a >= 0 && a <= 14) {
        switch (a % 3) {
        case 0:
            x = L + m;
            break;
        case 1:
            x = L + (R - L - w) / 2;
            break;
        default:
            x = R - w - m;
            break;
        }
        switch (a / 3) {
        case 0:
            y = T + m;
            break;
        case 1:
            y = T + (B - T - h) / 2;
            break;
        case 2:
            y = B - h - m;
            break;
        case 3:
            y = T - h - m;
            break;
        default:
            y = B + m;
            break;
        }
    } else if (a == taAsideLeft) {
        x = L - w - m;
        y = T + (B - T - h) / 2;
    } else if (a == taAsideRight) {
        x = R + m;
        y = T + (B - T - h) / 2;
    }
    // Far outside any picture the text is simply not seen; the position only has to stay an int.
    constexpr qint64 kFar = 1 << 28;
    return QRect(int(std::clamp(x, -kFar, kFar)), int(std::clamp(y, -kFar, kFar)), int(w), int(h));
}

void TNwCustomShape::PaintCommon()
{
    if (!m_canvas)
        return;
    TNwCanvas &c = *m_canvas;
    const QRect r = Bounds();
    // A shape of kind None draws no figure and only sets the scheme colour as the text background.
    if (m_shape != skNone) {
        c.SetPen(*m_pen);
        c.SetBrush(*m_brush);
        // Only a rectangle with both sides zero skips the figure; otherwise the canvas itself
        // rejects non-positive sizes.
        if (r.width() != 0 || r.height() != 0) {
            switch (m_shape) {
            case skRectangle:
                c.Rectangle(r);
                break;
            case skFillRect:
                c.FillRect(r);
                break;
            case skFrameRect:
                c.FrameRect(r);
                break;
            case skRoundRect:
                c.RoundRect(r, m_rect->Rx(), m_rect->Ry());
                break;
            case skEllipse:
                c.Ellipse(r);
                break;
            default:
                break;
            }
        }
    } else {
        c.SetBrushColor(ColorFromTColor(g_schemeColor));
    }
    if (!m_text.isEmpty()) {
        c.SetFont(*m_font);
        // Text placed outside the shape (Over, Under, Aside) is backed with the scheme colour
        // instead of the shape's brush.
        if (m_textAlign >= taOverLeft)
            c.SetBrushColor(ColorFromTColor(g_schemeColor));
        const QRect t = TextRect(m_text);
        c.TextOut(t.left(), t.top(), m_text);
    }
    // Borders are drawn last, over the figure and the text.
    if (m_rect->Borders() != 0)
        DrawBorders();
}

void TNwCustomShape::DrawBorders()
{
    TNwCanvas &c = *m_canvas;
    // Bits: 1 top, 2 right, 4 bottom, 8 left, 16 and 32 diagonals. R1 and B1 are the last pixel
    // column and row inside. The sides run clockwise, and LineTo leaves each end out, so each
    // corner is drawn by the side that starts there.
    const int b = m_rect->Borders();
    const QRect r = Bounds();
    const int L = r.left(), T = r.top();
    const int R1 = L + r.width() - 1, B1 = T + r.height() - 1;
    c.SetPen(*m_pen);
    auto line = [&c](int x1, int y1, int x2, int y2) {
        c.MoveTo(x1, y1);
        c.LineTo(x2, y2);
    };
    if (b & 1)
        line(L, T, R1, T);
    if (b & 2)
        line(R1, T, R1, B1);
    if (b & 4)
        line(R1, B1, L, B1);
    if (b & 8)
        line(L, B1, L, T);
    if (b & 16)
        line(L, T, R1, B1);
    if (b & 32)
        line(L, B1, R1, T);
}

void TNwCustomShape::Paint()
{
    PaintCommon();
}

void TNwCustomShape::PaintSelection()
{
    if (!m_canvas)
        return;
    const QRect r = Bounds();
    // The outer dotted rectangle lies the pen width plus one outside, e.g. pen 2 gives 3 pixels.
    // Both are inverted, so a second call restores the picture.
    const int g = std::clamp(m_pen->Width(), 0, TNwCanvas::kMaxPenWidth) + 1;
    m_canvas->DrawFocusRect(r);
    m_canvas->DrawFocusRect(r.adjusted(-g, -g, g, g));
}

// Does nothing for a plain shape.
void TNwCustomShape::UpdateValue() {}

void TNwCustomShape::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    // Only stores the canvas, owner and flag; nothing is painted here.
    m_canvas = canvas;
    m_owner = owner;
    m_buttonsEnabled = buttonsEnabled;
}

TPlantView *TNwCustomShape::FindView() const
{
    // The view is looked up in the workspace by this shape's Vid.
    return TWorkspace::ViewByVid(m_vid);
}

void TNwCustomShape::Assign(const TNwCustomShape &o)
{
    // Self-assignment returns early; without it the copies below would read from the target
    // itself.
    if (&o == this)
        return;
    m_vid = o.m_vid;
    m_param = o.m_param;
    m_shape = o.m_shape;
    m_text = o.m_text;
    m_textAlign = o.m_textAlign;
    m_padding = o.m_padding;
    // Copies land without painting: the caller attaches and paints the copy.
    m_canvas = nullptr;
    m_rect->CopyFrom(*o.m_rect);
    m_pen->Assign(*o.m_pen);
    m_brush->Assign(*o.m_brush);
    m_font->Assign(*o.m_font);
    m_canvas = o.m_canvas;
}
