/*
 * An offscreen RGB32 picture with a current pen, brush, font and position, on which shapes draw
 * with the classic primitives. A QPainter is opened lazily by the first primitive and ended before
 * anything reads, refills or copies the picture, so readers see finished pixels. Each primitive
 * reports the area it touched. The areas are collected, and one queued call per event-loop pass
 * hands them to Updated through Flush. Text is drawn from per-character pictures of a glyph cache
 * when the font is short enough, and otherwise by Qt with cached metrics.
 */
#include "TNwCanvas.h"

#include "SrColor.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdlib>

TNwCanvas::TNwCanvas(QObject *parent) : QObject(parent)
{
    // A 1×1 white picture, so the image is never null before the first Resize.
    m_image = QImage(1, 1, QImage::Format_RGB32);
    m_image.fill(Qt::white);
}

TNwCanvas::~TNwCanvas()
{
    endPainter();
}

QPainter &TNwCanvas::painter()
{
    if (!m_painter) {
        // Figures keep hard pixel edges, while text is antialiased.
        m_painter = std::make_unique<QPainter>(&m_image);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
        m_painter->setRenderHint(QPainter::TextAntialiasing, true);
    }
    return *m_painter;
}

void TNwCanvas::endPainter()
{
    if (m_painter) {
        // The painter must be ended before the image is read, resized or copied; the reset makes
        // the next primitive open a new one.
        m_painter->end();
        m_painter.reset();
    }
}

const QImage &TNwCanvas::Image()
{
    endPainter();
    return m_image;
}

void TNwCanvas::Resize(const QSize &size, const QColor &fill)
{
    endPainter();
    // A zero or negative size becomes at least one pixel, e.g. (0, 300) becomes (1, 300).
    const QSize s = size.expandedTo(QSize(1, 1));
    // Memory is reallocated only on a size change; either way the whole picture is refilled and
    // announced.
    if (m_image.size() != s)
        m_image = QImage(s, QImage::Format_RGB32);
    m_image.fill(fill);
    touched(m_image.rect());
}

void TNwCanvas::Fill(const QColor &color)
{
    endPainter();
    m_image.fill(color);
    touched(m_image.rect());
}

void TNwCanvas::touched(const QRect &r)
{
    // With notification off nothing is recorded, so areas drawn meanwhile are never announced;
    // empty rectangles are dropped.
    if (!m_notify || r.isEmpty())
        return;
    m_dirty.append(r);
    // Only the first touch of a pass queues Flush; later ones just append, so many primitives give
    // one Updated carrying all their rectangles, which may overlap.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &TNwCanvas::Flush, Qt::QueuedConnection);
    }
}

void TNwCanvas::Flush()
{
    // Cleared first, so a touch made by a receiver of Updated queues a new flush.
    m_flushQueued = false;
    endPainter();
    if (m_dirty.isEmpty())
        return;
    QVector<QRect> areas;
    // The swap leaves m_dirty empty before the signal, so areas touched during the emit go into
    // the next batch.
    areas.swap(m_dirty);
    Q_EMIT Updated(areas);
}

void TNwCanvas::SetPen(const TSrPen &pen)
{
    // m_penWidth is clamped to 0..1024 and the QPen's width is capped only for visible styles,
    // e.g. width 5000 draws as 1024.
    m_pen = pen.toQPen();
    // A pen wider than any picture (a hand-edited width) strokes nothing more but costs without end.
    m_penWidth = std::clamp(pen.Width(), 0, kMaxPenWidth);
    if (m_pen.style() != Qt::NoPen && m_pen.width() > kMaxPenWidth)
        m_pen.setWidth(kMaxPenWidth);
    m_penMode = pen.Mode();
}

void TNwCanvas::SetPen(const QColor &color, int width, Qt::PenStyle style)
{
    // A width below 1 becomes 1 (0 → 1), and the mode returns to plain copy.
    m_pen = QPen(color, std::max(1, width), style, Qt::FlatCap, Qt::MiterJoin);
    m_penWidth = std::max(1, width);
    m_penMode = TSrPen::pmCopy;
}

void TNwCanvas::SetBrush(const TSrBrush &brush)
{
    m_brush = brush.toQBrush();
}

void TNwCanvas::SetBrushColor(const QColor &color)
{
    m_brush = QBrush(color);
}

void TNwCanvas::SetFont(const TSrFont &font)
{
    SetFont(font.cachedQFont(), ColorFromTColor(font.Color()));
}

void TNwCanvas::SetFont(const QFont &font, const QColor &color)
{
    // The same font and colour with metrics present leave everything, including the chosen glyph
    // set, as it is.
    if (m_metrics && color == m_fontColor && font == m_font)
        return;
    // Metrics are rebuilt only when the font changes; a colour change alone only picks another
    // glyph set.
    if (!m_metrics || !(font == m_font)) {
        m_font = font;
        m_metrics.emplace(m_font);
    }
    m_fontColor = color;
    // A picture per character pays off for figure sizes; a font as tall as a window (a hand-edited
    // height) would make each picture as large as the window, so such text is laid out by Qt.
    m_glyphs = m_metrics->height() <= kMaxGlyphHeight ? m_glyphCache.Set(m_font, m_fontColor) : nullptr;
}

bool TNwCanvas::glyphsFor(const QString &text)
{
    // Before any SetFont, metrics and glyphs are set up for the default font and colour.
    if (!m_metrics)
        SetFont(m_font, m_fontColor);
    return m_glyphs && TNwGlyphSet::Handles(text);
}

QSize TNwCanvas::TextExtent(const QString &text)
{
    if (glyphsFor(text))
        return QSize(m_glyphs->Width(text), m_glyphs->Height());
    return QSize(m_metrics->horizontalAdvance(text), m_metrics->height());
}

void TNwCanvas::applyMode(QPainter &p) const
{
    // Maps the pen mode to a raster operation; pmCopy and any unknown value draw normally. Every
    // primitive that applies a mode resets SourceOver afterwards, so the next one starts from
    // plain drawing.
    switch (m_penMode) {
    case TSrPen::pmNot:
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case TSrPen::pmXor:
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case TSrPen::pmNotXor:
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    case TSrPen::pmNotCopy:
        p.setCompositionMode(QPainter::RasterOp_NotSource);
        break;
    case TSrPen::pmMask:
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case TSrPen::pmMerge:
        p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    default:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
}

// The pen's outline of a rectangle, drawn inside it: solid pens as bands of the pen's width, so that
// the pixels are exactly those of the classic toolkit; other styles with Qt's dashes.
void TNwCanvas::outline(QPainter &p, const QRect &r)
{
    if (m_pen.style() == Qt::NoPen)
        return;
    // The band is at most half the rectangle, rounded up, so a thick pen fills a small rectangle
    // instead of spilling out: pen 10 on 7×20 gives w = 4, top rows 0–3, bottom rows 16–19.
    const int w = std::min({m_penWidth, (r.width() + 1) / 2, (r.height() + 1) / 2});
    applyMode(p);
    if (m_pen.style() == Qt::SolidLine) {
        const QColor c = m_pen.color();
        // The side bands run only between the top and bottom bands, so no corner pixel is painted
        // twice, which under XOR modes would cancel out.
        p.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
        p.fillRect(QRect(r.left(), r.top() + r.height() - w, r.width(), w), c);
        p.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), c);
        p.fillRect(QRect(r.left() + r.width() - w, r.top() + w, w, r.height() - 2 * w), c);
    } else {
        p.setPen(m_pen);
        p.setBrush(Qt::NoBrush);
        const double h = w / 2.0;
        // Qt strokes centred on the path, so the rectangle is inset by half the width to keep the
        // stroke inside; a one-pixel pen is pulled in one more pixel to honour exclusive right and
        // bottom edges.
        p.drawRect(QRectF(r).adjusted(h, h, -h - (w == 1 ? 1 : 0), -h - (w == 1 ? 1 : 0)));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TNwCanvas::Rectangle(const QRect &r)
{
    // A non-positive width or height draws and announces nothing.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter &p = painter();
    // A clear brush leaves the interior untouched, and only the outline is drawn.
    if (m_brush.style() != Qt::NoBrush)
        p.fillRect(r, m_brush);
    outline(p, r);
    touched(r);
}

void TNwCanvas::FillRect(const QRect &r)
{
    if (r.width() <= 0 || r.height() <= 0 || m_brush.style() == Qt::NoBrush)
        return;
    painter().fillRect(r, m_brush);
    touched(r);
}

void TNwCanvas::FrameRect(const QRect &r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter &p = painter();
    // The frame uses the brush colour and ignores the pen and its mode; right() and bottom() are
    // the last pixels inside.
    const QColor c = m_brush.color();
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    touched(r);
}

void TNwCanvas::RoundRect(const QRect &r, int rx, int ry)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter &p = painter();
    applyMode(p);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    // The shape is inset by half the pen width (none with no pen) plus half a pixel, to stay
    // inside r. rx and ry are halved into Qt radii, and negative values become 0.
    const double h = m_pen.style() == Qt::NoPen ? 0.0 : m_penWidth / 2.0;
    p.drawRoundedRect(QRectF(r).adjusted(h, h, -h - 0.5, -h - 0.5), std::max(0, rx) / 2.0,
                      std::max(0, ry) / 2.0);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    touched(r);
}

void TNwCanvas::Ellipse(const QRect &r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter &p = painter();
    applyMode(p);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    const double h = m_pen.style() == Qt::NoPen ? 0.0 : m_penWidth / 2.0;
    // The same inset as RoundRect keeps the stroke inside r.
    p.drawEllipse(QRectF(r).adjusted(h, h, -h - 0.5, -h - 0.5));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    touched(r);
}

void TNwCanvas::TextOut(int x, int y, const QString &text)
{
    if (text.isEmpty())
        return;
    // The background box takes the brush's plain colour whatever its pattern, and it is filled
    // before the text.
    const QSize size = TextExtent(text);
    const QRect r(x, y, size.width(), size.height());
    QPainter &p = painter();
    if (m_brush.style() != Qt::NoBrush)
        p.fillRect(r, m_brush.color());
    if (glyphsFor(text)) {
        m_glyphs->Draw(p, x, y, text);
    } else {
        p.setFont(m_font);
        p.setPen(m_fontColor);
        // drawText takes the baseline, so the ascent turns the top y into it.
        p.drawText(x, y + m_metrics->ascent(), text);
    }
    touched(r);
}

void TNwCanvas::MoveTo(int x, int y)
{
    m_position = QPoint(x, y);
}

void TNwCanvas::LineTo(int x, int y)
{
    const QPoint from = m_position;
    m_position = QPoint(x, y);
    // The position moves even when nothing is drawn, so the next LineTo continues from here.
    if (m_pen.style() == Qt::NoPen || from == m_position)
        return;
    // What the line may touch, within the picture (computed wide, so that far points do not overflow).
    const qint64 grow = m_penWidth / 2 + 1;
    const QRect area(
        QPoint(int(std::clamp<qint64>(std::min<qint64>(from.x(), x) - grow, -1, m_image.width())),
               int(std::clamp<qint64>(std::min<qint64>(from.y(), y) - grow, -1, m_image.height()))),
        QPoint(int(std::clamp<qint64>(std::max<qint64>(from.x(), x) + grow, -1, m_image.width())),
               int(std::clamp<qint64>(std::max<qint64>(from.y(), y) + grow, -1, m_image.height()))));
    if (m_penWidth == 1 && m_pen.style() == Qt::SolidLine) {
        // Thin lines pixel by pixel, so that the end point is left out whatever the direction. Only the
        // part within the picture is walked, so that a line to a far point costs nothing.
        QPoint a = from, b = m_position;
        bool includeEnd = false;
        // A line wholly outside the grown picture draws and announces nothing.
        if (!clipToPicture(a, b, includeEnd))
            return;
        QVector<QPoint> points;
        int x0 = a.x(), y0 = a.y();
        const int x1 = b.x(), y1 = b.y();
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // Bresenham with a combined error. The loop stops on reaching (x1,y1), so the end point is
        // left out. For (0,0)→(3,1): dx=3, dy=-1, and the points are (0,0), (1,0), (2,1).
        int err = dx + dy;
        points.reserve(std::max(dx, -dy) + 1);
        while (x0 != x1 || y0 != y1) {
            points.append(QPoint(x0, y0));
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
        // A cut end lies beyond the picture edge and not at the line's true end, so it is drawn.
        if (includeEnd)
            points.append(QPoint(x1, y1));
        QPainter &p = painter();
        applyMode(p);
        p.setPen(m_pen);
        p.drawPoints(points.constData(), int(points.size()));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Wide and dashed lines: Qt's flat-capped stroke.
        QPainter &p = painter();
        applyMode(p);
        p.setPen(m_pen);
        // Qt's own stroke; its end points and caps follow the QPen set above.
        p.drawLine(QPointF(from), QPointF(m_position));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    touched(area);
}

bool TNwCanvas::clipToPicture(QPoint &a, QPoint &b, bool &includeEnd) const
{
    // Liang-Barsky against the picture grown by one pixel; a cut end lies outside the original line's
    // end, so it is drawn.
    const double x0 = a.x(), y0 = a.y(), dx = double(b.x()) - x0, dy = double(b.y()) - y0;
    // The clip region is the picture grown by one pixel on every side. t0 and t1 bound the visible
    // part of the segment, and each p/q pair tests one edge.
    const double xmin = -1, ymin = -1, xmax = m_image.width(), ymax = m_image.height();
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to an edge and outside it (q < 0) is rejected.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        // For example, (-10,5)→(10,5) in a 20-wide picture gives, for the left edge, t = -9 / -20
        // = 0.45, so a becomes (-1,5).
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // includeEnd is set only when the far end was cut.
    includeEnd = t1 < 1;
    if (t0 > 0)
        a = QPoint(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
    if (t1 < 1)
        b = QPoint(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
    return true;
}

void TNwCanvas::SetPixel(int x, int y, const QColor &color)
{
    QPainter &p = painter();
    // Ignores the pen, brush and pen mode.
    p.fillRect(QRect(x, y, 1, 1), color);
    touched(QRect(x, y, 1, 1));
}

void TNwCanvas::DrawFocusRect(const QRect &r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainter &p = painter();
    // XOR with white inverts every colour channel, so a second call restores the pixels.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // Every other pixel of the border, starting at the corner; inverting twice restores the pixels.
    const QColor white(Qt::white);
    auto dot = [&](int x, int y) { p.fillRect(QRect(x, y, 1, 1), white); };
    // For a rectangle one pixel high or wide, the bottom or right dots are skipped so that no
    // pixel is inverted twice.
    const int right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
    for (int x = r.left(); x <= right; x += 2) {
        dot(x, r.top());
        if (bottom != r.top())
            dot(x, bottom);
    }
    // The sides start two pixels below the top and stop before the bottom row, so the corners,
    // already dotted, are not inverted again.
    for (int y = r.top() + 2; y < bottom; y += 2) {
        dot(r.left(), y);
        if (right != r.left())
            dot(right, y);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    touched(r);
}

void TNwCanvas::StretchDraw(const QRect &dest, const QImage &picture)
{
    if (dest.isEmpty() || picture.isNull())
        return;
    // The picture is scaled to fill dest.
    painter().drawImage(dest, picture);
    touched(dest);
}

void TNwCanvas::CopyRect(const QRect &dest, const QRect &source)
{
    if (dest.isEmpty() || source.isEmpty())
        return;
    // Ending the painter makes the copy include everything drawn so far; copying first lets the
    // source and dest overlap, and a size difference scales the copied part.
    endPainter();
    const QImage part = m_image.copy(source);
    painter().drawImage(dest, part);
    touched(dest);
}
