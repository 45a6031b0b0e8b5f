#include "TCellTextCache.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {
// The line width QPainter::drawText gives a line that is not wrapped.
constexpr qreal kUnwrapped = 0x01000000;

// A picture copied to the painter's device lands on whole pixels of it exactly as drawn: no scaling,
// no fractional offset, no blending.
bool copiesExactly(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const QTransform &t = painter.deviceTransform();
    return device && device->devicePixelRatio() == 1.0 && t.type() <= QTransform::TxTranslate &&
           t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) && painter.opacity() == 1.0 &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}
} // namespace

TCellTextCache::TCellTextCache() = default;
TCellTextCache::~TCellTextCache() = default;

void TCellTextCache::Clear()
{
    m_entries.clear();
}

void TCellTextCache::layOut(Entry &e, QPainter &painter, const QString &text, int dpi)
{
    // Laid out as drawText lays out a single unwrapped line: the same options, width and place, so
    // that drawing the line later puts every glyph where drawText would.
    const QFontMetrics fm = painter.fontMetrics();
    e.text = text;
    e.font = painter.font();
    e.dpi = dpi;
    e.height = fm.height();
    e.layout = std::make_unique<QTextLayout>(text, e.font, painter.device());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(painter.layoutDirection());
    e.layout->setTextOption(option);
    e.layout->setCacheEnabled(true);
    e.layout->beginLayout();
    QTextLine line = e.layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnwrapped);
        line.setPosition(QPointF(0, 0));
    }
    e.layout->endLayout();
    // The advance QFontMetrics measures is the rounded advance of the same shaped line; a trailing
    // space is measured there but not in the line.
    e.width = line.isValid() && !text.endsWith(QLatin1Char(' ')) ? qRound(line.horizontalAdvance())
                                                                 : fm.horizontalAdvance(text);
    e.clip = line.isValid() && (line.naturalTextWidth() > e.width || line.height() > e.height);
    e.drawn = false;
    ++m_layouts;
}

void TCellTextCache::write(QPainter &painter, const Entry &e, const QRect &cell, int alignment)
{
    if (e.layout->lineCount() == 0)
        return;
    // The place DrawCellText computes.
    const int W = cell.width();
    const int H = cell.height();
    int d = H - e.height;
    if (d <= 1)
        d = 2;
    const int v = d / 2;
    int x = v;
    if (alignment == 1)
        x = W - e.width - v;
    else if (alignment == 2)
        x = (W - e.width > 3) ? (W - e.width) / 2 : 2;
    const QPoint at(cell.left() + x, cell.top() + v);
    const QTextLine line = e.layout->lineAt(0);
    if (e.clip) {
        painter.save();
        painter.setClipRect(QRect(at, QSize(e.width, e.height)), Qt::IntersectClip);
        line.draw(&painter, at);
        painter.restore();
    } else {
        line.draw(&painter, at);
    }
}

void TCellTextCache::Draw(QPainter &painter, quint64 key, const QRect &cell, const QColor &back,
                          const QString &text, int alignment, bool keepPicture, const Decoration &decorate,
                          quint32 decoration)
{
    Entry &e = m_entries[key];
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!e.layout || e.text != text || e.dpi != dpi || e.font != painter.font())
        layOut(e, painter, text, dpi);
    if (!keepPicture || !copiesExactly(painter) || painter.pen().style() != Qt::SolidLine) {
        e.picture = QImage();
        e.drawn = false;
        painter.fillRect(cell, back);
        write(painter, e, cell, alignment);
        if (decorate)
            decorate(painter, cell);
        return;
    }
    const QColor pen = painter.pen().color();
    if (!e.drawn || e.picture.size() != cell.size() || e.back != back || e.pen != pen ||
        e.alignment != alignment || e.decoration != decoration) {
        // Drawn on its own picture the same way as on the device: a background of one colour, the
        // glyphs over it, clipped to the cell and to the text's rectangle as there, then the lines. A changed
        // text is written there too: clipped to a picture of the cell's height, a glyph costs the raster
        // engine a scan-line table of that height instead of one of the whole window.
        if (e.picture.size() != cell.size()) {
            e.picture = QImage(cell.size(), QImage::Format_RGB32);
            e.picture.setDotsPerMeterX(qRound(painter.device()->logicalDpiX() / 0.0254));
            e.picture.setDotsPerMeterY(qRound(dpi / 0.0254));
        }
        e.picture.fill(back);
        QPainter p(&e.picture);
        p.setRenderHints(painter.renderHints());
        p.setFont(e.font);
        p.setPen(painter.pen());
        p.setClipRect(e.picture.rect());
        write(p, e, e.picture.rect(), alignment);
        if (decorate)
            decorate(p, e.picture.rect());
        p.end();
        e.drawn = true;
        e.back = back;
        e.pen = pen;
        e.alignment = alignment;
        e.decoration = decoration;
        ++m_pictures;
    }
    painter.drawImage(cell.topLeft(), e.picture);
}

bool TCellTextCache::DrawKept(QPainter &painter, quint64 key, const QRect &cell, const QFont &font,
                              const QColor &back, const QColor &pen, const QString &text, int alignment,
                              quint32 decoration) const
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    const Entry &e = it->second;
    if (!e.drawn || e.text != text || e.picture.size() != cell.size() || e.back != back || e.pen != pen ||
        e.alignment != alignment || e.decoration != decoration || !copiesExactly(painter) ||
        e.dpi != painter.device()->logicalDpiY())
        return false;
    // The font as the painter would hold it once set: resolved for the device, as Draw saw it. Every
    // cell of a table asks with the same font, so it is resolved once.
    if (m_asked.device != painter.device() || !(m_asked.font == font)) {
        m_asked.device = painter.device();
        m_asked.font = font;
        m_asked.resolved = QFont(font, painter.device());
    }
    if (e.font != m_asked.resolved)
        return false;
    painter.drawImage(cell.topLeft(), e.picture);
    return true;
}
