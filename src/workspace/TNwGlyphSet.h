#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// Pictures of the single characters of one font in one colour, with their advances. Figures that change
// on every tick are written by copying these pictures side by side instead of laying the text out anew
// each time; texts that need shaping (surrogate pairs, combining marks, right-to-left scripts) are left
// to Qt's layout.
class TNwGlyphSet
{
public:
    TNwGlyphSet(const QFont &font, const QColor &color);

    static bool Handles(const QString &text);
    int Width(const QString &text);
    int Height() const { return m_height; }
    // Writes the text with the top of its line at y, without background.
    void Draw(QPainter &painter, int x, int y, const QString &text);

private:
    struct Glyph
    {
        // The pixels the character covers, drawn with its baseline at the ascent, and where they lie
        // from the top left of the character's advance; none for a blank.
        QImage image;
        QPoint offset;
        qreal advance = 0;
        bool made = false;
    };
    const Glyph &glyph(QChar c);

    static constexpr int kPad = 3; // room for bearings left and right of the advance
    // Latin and Cyrillic characters are found by their code, the others by a hash.
    static constexpr char16_t kTableSize = 0x500;

    QFont m_font;
    QColor m_color;
    QFontMetricsF m_metrics;
    int m_height = 0;
    int m_ascent = 0;
    std::vector<Glyph> m_table;
    QHash<char16_t, Glyph> m_glyphs;
};

// The glyph sets of every font and colour a canvas has written with.
class TNwGlyphCache
{
public:
    TNwGlyphSet *Set(const QFont &font, const QColor &color);

private:
    QHash<QString, std::shared_ptr<TNwGlyphSet>> m_sets;
};
