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
        if (c.isSurrogate() || c.isMark() || c.unicode() < 0x20)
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
    auto it = m_glyphs.find(c.unicode());
    if (it != m_glyphs.end())
        return *it;
    Glyph g;
    g.advance = m_metrics.horizontalAdvance(c);
    const int w = int(std::ceil(g.advance)) + 2 * kPad;
    g.image = QImage(std::max(1, w), std::max(1, m_height), QImage::Format_ARGB32_Premultiplied);
    g.image.fill(Qt::transparent);
    {
        QPainter p(&g.image);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(m_font);
        p.setPen(m_color);
        p.drawText(kPad, m_ascent, QString(c));
    }
    return *m_glyphs.insert(c.unicode(), std::move(g));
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
        if (!c.isSpace())
            painter.drawImage(x + qRound(at) - kPad, y, g.image);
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
