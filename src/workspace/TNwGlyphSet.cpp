#include "TNwGlyphSet.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

TNwGlyphSet::TNwGlyphSet(const QFont &font, const QColor &color)
    : m_font(font), m_color(color), m_metrics(font)
{
    const QFontMetrics fm(font);
    m_height = fm.height();
    m_ascent = fm.ascent();
}

bool TNwGlyphSet::Handles(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Latin (no combining marks before U+0300) and the Cyrillic letters need no shaping: the
        // figures, units and names of a scheme are tested without the look-ups below.
        if ((u >= 0x20 && u < 0x300) || (u >= 0x400 && u < 0x483))
            continue;
        if (c.isSurrogate() || c.isMark() || u < 0x20)
            return false;
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
            d == QChar::DirRLI)
            return false;
    }
    return true;
}

const TNwGlyphSet::Glyph &TNwGlyphSet::glyph(QChar c)
{
    const char16_t u = c.unicode();
    Glyph *slot = nullptr;
    if (u < kTableSize) {
        if (m_table.empty())
            m_table.resize(kTableSize);
        slot = &m_table[u];
        if (slot->made)
            return *slot;
    } else {
        auto it = m_glyphs.find(u);
        if (it != m_glyphs.end())
            return *it;
    }
    Glyph g;
    g.made = true;
    g.advance = m_metrics.horizontalAdvance(c);
    const int w = int(std::ceil(g.advance)) + 2 * kPad;
    QImage image(std::max(1, w), std::max(1, m_height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(m_font);
        p.setPen(m_color);
        p.drawText(kPad, m_ascent, QString(c));
    }
    // Only the pixels the character covers are kept: the transparent rest would change nothing where
    // it is copied, yet each of its pixels would be blended on every write.
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                ink |= QRect(x, y, 1, 1);
    }
    if (!ink.isEmpty()) {
        g.image = image.copy(ink);
        g.offset = ink.topLeft() - QPoint(kPad, 0);
    }
    if (slot) {
        *slot = std::move(g);
        return *slot;
    }
    return *m_glyphs.insert(u, std::move(g));
}

int TNwGlyphSet::Width(const QString &text)
{
    qreal w = 0;
    for (const QChar c : text)
        w += glyph(c).advance;
    return qRound(w);
}

void TNwGlyphSet::Draw(QPainter &painter, int x, int y, const QString &text)
{
    qreal at = 0;
    for (const QChar c : text) {
        const Glyph &g = glyph(c);
        if (!g.image.isNull())
            painter.drawImage(x + qRound(at) + g.offset.x(), y + g.offset.y(), g.image);
        at += g.advance;
    }
}

TNwGlyphSet *TNwGlyphCache::Set(const QFont &font, const QColor &color)
{
    const QString key = font.key() + QLatin1Char('|') + QString::number(color.rgba(), 16);
    auto it = m_sets.find(key);
    if (it != m_sets.end())
        return it->get();
    // A scheme uses a handful of fonts; anything far beyond that is a scheme being edited at length.
    if (m_sets.size() > 256)
        m_sets.clear();
    return m_sets.insert(key, std::make_shared<TNwGlyphSet>(font, color))->get();
}
