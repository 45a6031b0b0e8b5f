#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

class QPaintDevice;
class QPainter;
class QRect;
class QTextLayout;

// The laid-out texts of a drawn grid's cells. A cell's text is shaped when it is first drawn and again
// only when its text, font or the device's resolution changed; every other repaint of the cell draws
// the glyphs laid out before, at the place and with the clipping TDrawGrid::DrawCellText gives them.
// A cell that is repainted again and again (a refresh tick repaints the current hour and the total of
// every column) is kept as a picture of its background, text and lines, copied instead of drawn while
// its text stays the same.
class TCellTextCache
{
public:
    TCellTextCache();
    ~TCellTextCache();
    TCellTextCache(const TCellTextCache &) = delete;
    TCellTextCache &operator=(const TCellTextCache &) = delete;

    // Draws what the owner draws over a cell's text (its lines), in the cell's rectangle.
    using Decoration = std::function<void(QPainter &painter, const QRect &cell)>;

    // Fills the cell with back, writes text into it as TDrawGrid::DrawCellText does, in the painter's
    // font and pen, and decorates it; the painter is already clipped to the cell. key names the cell;
    // keepPicture: the cell is one that is repainted often; decoration names what decorate draws.
    void Draw(QPainter &painter, quint64 key, const QRect &cell, const QColor &back, const QString &text,
              int alignment, bool keepPicture, const Decoration &decorate = {}, quint32 decoration = 0);
    // Copies the cell's kept picture when it shows text in font (as set on the painter before Draw),
    // back, pen, alignment and decoration at the cell's size: true when it did. The painter's pen,
    // brush, font and clip are neither needed nor changed.
    bool DrawKept(QPainter &painter, quint64 key, const QRect &cell, const QFont &font, const QColor &back,
                  const QColor &pen, const QString &text, int alignment, quint32 decoration) const;
    // Forgets every cell (a table laid out anew need not keep the texts of cells it no longer has).
    void Clear();
    // Texts laid out and pictures made since the cache was made, for the checks that unchanged cells
    // are neither shaped nor drawn again.
    int Layouts() const { return m_layouts; }
    int Pictures() const { return m_pictures; }

private:
    struct Entry
    {
        QString text;
        QFont font;
        int dpi = 0;
        int width = 0;     // the advance DrawCellText places the text by
        int height = 0;    // the font's line height
        bool clip = false; // whether the line overflows its rectangle, which drawText then clips to
        std::unique_ptr<QTextLayout> layout;
        // The cell as last drawn, whether it shows the text above, and what it was drawn with.
        QImage picture;
        bool drawn = false;
        QColor back;
        QColor pen;
        int alignment = 0;
        quint32 decoration = 0;
    };

    void layOut(Entry &e, QPainter &painter, const QString &text, int dpi);
    static void write(QPainter &painter, const Entry &e, const QRect &cell, int alignment);

    std::unordered_map<quint64, Entry> m_entries;
    // The font DrawKept was last asked with, and it resolved for the device.
    struct Asked
    {
        const QPaintDevice *device = nullptr;
        QFont font;
        QFont resolved;
    };
    mutable Asked m_asked;
    int m_layouts = 0;
    int m_pictures = 0;
};
