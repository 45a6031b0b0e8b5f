/*
 * Draws a scrolling curve of one live value. Attach derives the nominal value, the scale maximum
 * and the plot size, and empties the history. UpdateValue turns each tick's value into a pixel row
 * and appends it through addSample, and drawSamples paints only the new segments. Paint redraws
 * the frame, labels, dotted nominal line and the whole history. Samples are rows counted from the
 * plot's top, so a larger value gives a smaller number.
 */
#include "TNwOscill.h"

#include "SrColor.h"
#include "TNumberPattern.h"
#include "TNwCanvas.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"

#include <algorithm>
#include <cmath>

namespace {
// A double that becomes a pixel count: clamped first, so that infinities and huge terminal values
// never reach an integer conversion.
int toPixels(double v)
{
    if (std::isnan(v))
        return 0;
    // NaN has no place in the clamp order, so it is handled first. Truncation goes toward zero:
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(std::trunc(std::clamp(v, -1.0e9, 1.0e9)));
}
} // namespace

const TPropList &TNwOscill::staticProperties()
{
    static const TPropList list = [] {
        using C = TNwOscill;
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        AddShape(l);
        AddText(l);
        AddTextAlign(l);
        AddPadding(l);
        l.real<C>(QStringLiteral("Nominal"), &C::Nominal, &C::SetNominal);
        l.integer<C>(QStringLiteral("Scale"), &C::Scale, &C::SetScale, 0);
        l.integer<C>(QStringLiteral("LineMode"), &C::LineMode, &C::SetLineMode, 0);
        l.color<C>(QStringLiteral("LineFill"), &C::LineFill, &C::SetLineFill, 0);
        l.boolean<C>(QStringLiteral("HideScale"), &C::HideScale, &C::SetHideScale, false);
        AddRect(l);
        AddPen(l);
        AddBrush(l);
        AddFont(l);
        l.object<C>(QStringLiteral("LinePen"), &C::LinePen);
        return l;
    }();
    return list;
}

TNwOscill::TNwOscill() : m_lineFill(SrColors::Lime), m_linePen(std::make_unique<TSrPen>())
{
    // A new curve shows Param 3, with its caption placed over the center.
    SetParam(3);
    SetShape(skRectangle);
    SetTextAlign(taOverCenter);
    Pen()->SetColor(SrColors::Gray);
    Brush()->SetColor(SrColors::White);
    m_linePen->SetColor(SrColors::Green);
    m_linePen->SetWidth(2);
}

TNwOscill::~TNwOscill() = default;

void TNwOscill::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    if (auto *o = dynamic_cast<const TNwOscill *>(&other)) {
        m_nominal = o->m_nominal;
        m_scale = o->m_scale;
        m_lineMode = o->m_lineMode;
        m_lineFill = o->m_lineFill;
        m_hideScale = o->m_hideScale;
        m_linePen->Assign(*o->m_linePen);
    }
}

void TNwOscill::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    m_view = FindView();
    if (Text().isEmpty())
        StoreText(TPlantParam::OscillCaption(Param()));

    double n = m_nominal;
    // A Nominal that is set wins; only 0 is derived from the view. Param 1 takes a fixed fraction
    // of the view's nominal, Param 2 a fixed 1.5 and Param 3 the view's nominal itself. Other
    // Params keep 0.
    if (m_view && m_nominal == 0.0) {
        switch (Param()) {
        case 1:
            n = m_view->Nominal() * 0.18518518518518517;
            break;
        case 2:
            n = 1.5;
            break;
        case 3:
            n = m_view->Nominal();
            break;
        default:
            break;
        }
    }
    // A nominal that is zero, infinite or NaN falls back to 100, which covers an unbound curve
    // with no Nominal set.
    if (n == 0.0 || !std::isfinite(n))
        n = 100.0;
    m_n = n;
    // One decimal below 10, none from 10 on.
    m_nominalLabel = TNumberPattern::format(n < 10 ? QStringLiteral("0.0") : QStringLiteral("0"), n);

    // A scale of at least 1, so that the pixels per unit never divide by zero.
    int top = toPixels(2.0 * n + 0.5);
    // The maximum is rounded down. n = 100 gives 200. n = 37 gives 74, rounded to 70. n = 1.5
    // gives 3, left as is. n = 0.1 gives 0, which is raised to 1 below.
    if (top > 100)
        top = (top / 50) * 50;
    else if (top > 10)
        top = (top / 10) * 10;
    m_top = std::max(1, top);

    // Plot height and width are the bounds less the frame pen width. The width is also capped at
    // kMaxSamples, one sample per column.
    const int p = std::clamp(Pen()->Width(), 0, TNwCanvas::kMaxPenWidth);
    m_h = std::max(0, Bounds().height() - p);
    m_w = std::clamp(Bounds().width() - p, 0, kMaxSamples);
    m_pixelsPerUnit = double(m_h) / m_top;
    // The nominal row is counted from the plot's top. With h = 100 and top = 200 there is 0.5
    // pixel per unit, so n = 100 lies 50 rows down.
    m_nominalOffset = m_h - toPixels(n * m_pixelsPerUnit);
    m_samples.assign(size_t(m_w), 0);
    m_count = 0;
    m_noData = 0;
}

void TNwOscill::UpdateValue()
{
    // Only the tenth missing tick in a row clears the history and paints the no-data message;
    // later missing ticks just count.
    if (!m_view || !m_view->Live.IsValid()) {
        ++m_noData;
        if (m_noData == 10) {
            m_count = 0;
            Paint();
        }
        return;
    }
    // The first good tick after any gap repaints once, which removes the message.
    if (m_noData != 0) {
        m_noData = 0;
        Paint();
    }
    const auto value = TPlantParam::OscillValue(m_view->Live, Param());
    if (!value || std::isnan(*value))
        return;
    if (int(m_samples.size()) != m_w)
        m_samples.assign(size_t(m_w), 0);
    int d = toPixels(*value * m_pixelsPerUnit);
    // A value at or below zero still draws at the line pen's width above the bottom. A value above
    // the scale maximum is held at the top row by the clamp below.
    if (d < m_linePen->Width())
        d = m_linePen->Width();
    const int y = std::max(0, m_h - d);
    // More columns than the plot holds would only shift the same value through it.
    const int times = std::min(m_scale, std::max(m_w, 1));
    // Each tick records Scale columns, so a Scale of 0 or less records nothing.
    for (int i = 0; i < times; ++i)
        addSample(y);
}

void TNwOscill::addSample(int y)
{
    if (m_w <= 0)
        return;
    // For example, with w = 100 the shift is 25: count drops to 75, columns 25 to 99 move to 0 to
    // 74, and the rest is zeroed before the full repaint.
    if (m_count >= m_w) {
        // The oldest quarter goes; with a plot narrower than four columns, the whole history.
        const int shift = std::max(1, m_w / 4);
        m_count = std::max(0, m_count - shift);
        for (int i = 0; i < m_w; ++i)
            m_samples[size_t(i)] = i < m_count ? m_samples[size_t(i + shift)] : 0;
        Paint();
    }
    // After a shift the count is below w, so this index stays in range.
    m_samples[size_t(m_count)] = y;
    drawSamples(m_count, 1);
    ++m_count;
}

void TNwOscill::drawSamples(int from, int n)
{
    TNwCanvas *c = Canvas();
    // Returns when there is no canvas, the plot is empty, there is nothing to draw, or the range
    // runs past the history.
    if (!c || m_w == 0 || n <= 0 || int(m_samples.size()) < from + n)
        return;
    const int p = std::clamp(Pen()->Width(), 0, TNwCanvas::kMaxPenWidth);
    // Samples are inset by half the frame pen width, at least 1, so the curve stays inside the
    // frame.
    const int m = p / 2 == 0 ? 1 : p / 2;
    const int x0 = Bounds().left() + m;
    const int origin = Bounds().top() + m;
    const int bottom = Bounds().top() + Bounds().height();
    // The pen starts at the previous sample so the new segment joins the curve; the first sample
    // starts at itself.
    if (from > 0)
        c->MoveTo(x0 + from - 1, origin + m_samples[size_t(from - 1)]);
    else
        c->MoveTo(x0, origin + m_samples[0]);
    const QColor fill = ColorFromTColor(m_lineFill);
    const QColor nominal = Pen()->qColor();
    for (int i = 0; i < n; ++i) {
        const int x = x0 + from + i;
        const int y = origin + m_samples[size_t(from + i)];
        c->SetPen(*m_linePen);
        c->LineTo(x, y);
        // With a line mode, each column is filled from just above the bottom up to the curve.
        // Where the curve is above the nominal line, columns with x & 4 set, four of every eight,
        // get the nominal pixel redrawn in the frame color so the dotted line shows through the
        // fill.
        if (m_lineMode != 0) {
            c->SetPen(fill, 1);
            c->MoveTo(x, bottom - m - 1);
            c->LineTo(x, y);
            if (y < origin + m_nominalOffset && (x & 4) != 0)
                c->SetPixel(x, origin + m_nominalOffset, nominal);
            // Moving back to the curve point makes the next LineTo continue the curve, not the
            // fill.
            c->MoveTo(x, y);
        }
    }
}

void TNwOscill::Paint()
{
    TNwCanvas *c = Canvas();
    if (!c)
        return;
    // The figure is painted first, so the scale, nominal line and curve draw over it.
    PaintCommon();
    const int p = std::clamp(Pen()->Width(), 0, TNwCanvas::kMaxPenWidth);
    const int m = p / 2 == 0 ? 1 : p / 2;
    const int L = Bounds().left(), T = Bounds().top(), R = Bounds().left() + Bounds().width();
    c->SetPen(*Pen());
    c->SetBrushColor(ColorFromTColor(SchemeColor()));
    c->SetFont(*Font());
    // Half a digit's height plus one, used to center each label on its row.
    const int h = c->TextExtent(QStringLiteral("0")).height() / 2 + 1;
    if (!m_hideScale) {
        const QString label = ScaleLabel();
        // The label is right-aligned against the left edge, p + 2 pixels outside the frame, and
        // level with the plot's top.
        c->TextOut(L - p - 2 - c->TextExtent(label).width(), T - h, label);
    }
    // The nominal line and its label appear only when their row is more than 5 below the top and
    // within the plot height.
    if (m_nominalOffset > 5 && m_nominalOffset < m_h) {
        if (!m_hideScale)
            c->TextOut(L - p - 2 - c->TextExtent(m_nominalLabel).width(), T + m_nominalOffset - h,
                       m_nominalLabel);
        const int y = T + m_nominalOffset + m;
        c->SetPen(Pen()->qColor(), 1, Qt::DotLine);
        c->SetBrushColor(Brush()->qColor());
        c->MoveTo(L + 1, y);
        c->LineTo(R, y);
    }
    // The no-data message is painted last, over the curve. Since the history is cleared at ten
    // missing ticks, only the frame remains beneath it.
    drawSamples(0, m_count);
    if (m_noData >= 10) {
        QFont bold = Font()->cachedQFont();
        bold.setPixelSize(19); // 14 points at 96 pixels per inch
        bold.setBold(true);
        c->SetFont(bold, QColor(Qt::red));
        c->SetBrushColor(Brush()->qColor());
        c->TextOut(L + 20, T + 20, QStringLiteral("Нет связи"));
    }
}
