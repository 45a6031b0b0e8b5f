// The cell text cache draws exactly what TDrawGrid::DrawCellText draws, from a kept layout or a kept
// picture of the cell, and a changed text, font, colour or cell is drawn anew.

#include "TCellTextCache.h"
#include "TDrawGrid.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
const QColor kBack(250, 240, 200);
const QColor kPen(20, 40, 160);

void line(QPainter &p, const QRect &r)
{
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::darkGray);
}

// A white canvas with the cell's clip, font and pen set, as the table's painter stands for a cell.
template<typename Draw> QImage onCanvas(const QSize &canvas, const QRect &cell, const QFont &font, Draw draw)
{
    QImage img(canvas, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setClipRect(cell);
    p.setFont(font);
    p.setPen(kPen);
    draw(p);
    return img;
}

// A cell drawn the way the table drew it before it kept anything: background, text, line.
QImage reference(const QSize &canvas, const QRect &cell, const QFont &font, const QString &text,
                 int alignment)
{
    return onCanvas(canvas, cell, font, [&](QPainter &p) {
        p.fillRect(cell, kBack);
        TDrawGrid::DrawCellText(p, cell, text, alignment);
        line(p, cell);
    });
}

// The same cell through the cache.
QImage cached(TCellTextCache &cache, const QSize &canvas, const QRect &cell, const QFont &font,
              const QString &text, int alignment, bool keepPicture)
{
    return onCanvas(canvas, cell, font, [&](QPainter &p) {
        cache.Draw(p, 7, cell, kBack, text, alignment, keepPicture, line, 1);
    });
}
} // namespace

TEST(CellTextCache, DrawsWhatDrawCellTextDrawsFromLayoutAndPicture)
{
    QFont plain;
    plain.setPixelSize(13);
    QFont italic = plain;
    italic.setItalic(true);
    italic.setPixelSize(17);
    const QSize canvas(160, 40);
    struct Case
    {
        QRect cell;
        QString text;
        int alignment;
    };
    // Right, left and centred; figures, words with spaces, a text wider than its cell (clipped on the
    // left), a cell lower than the font, an empty text.
    const Case cases[] = {
        {QRect(10, 5, 90, 24), QStringLiteral("1 234,57"), 1},
        {QRect(10, 5, 90, 24), QStringLiteral("1д 1:01:01"), 0},
        {QRect(10, 5, 90, 24), QStringLiteral("Итого"), 2},
        {QRect(30, 3, 40, 24), QStringLiteral("98765,4321"), 1},
        {QRect(30, 3, 40, 24), QStringLiteral("fijW,f"), 2},
        {QRect(12, 8, 70, 9), QStringLiteral("0,125"), 1},
        {QRect(12, 8, 70, 24), QString(), 1},
    };
    for (const QFont &font : {plain, italic}) {
        for (const Case &c : cases) {
            for (bool keepPicture : {false, true}) {
                SCOPED_TRACE(c.text.toStdString() + (keepPicture ? " picture" : " layout") +
                             (font.italic() ? " italic" : ""));
                const QImage want = reference(canvas, c.cell, font, c.text, c.alignment);
                TCellTextCache cache;
                EXPECT_EQ(cached(cache, canvas, c.cell, font, c.text, c.alignment, keepPicture), want);
                // Again, from what was kept.
                EXPECT_EQ(cached(cache, canvas, c.cell, font, c.text, c.alignment, keepPicture), want);
                EXPECT_EQ(cache.Layouts(), 1);
                EXPECT_EQ(cache.Pictures(), keepPicture ? 1 : 0);
            }
        }
    }
}

TEST(CellTextCache, AChangeOfTextFontOrCellIsDrawnAnew)
{
    QFont font;
    font.setPixelSize(13);
    QFont bigger = font;
    bigger.setPixelSize(16);
    const QSize canvas(160, 40);
    const QRect cell(10, 5, 90, 24);
    TCellTextCache cache;
    for (bool keepPicture : {false, true}) {
        SCOPED_TRACE(keepPicture ? "picture" : "layout");
        EXPECT_EQ(cached(cache, canvas, cell, font, QStringLiteral("12,50"), 1, keepPicture),
                  reference(canvas, cell, font, QStringLiteral("12,50"), 1));
        // The value changes: the new text, not the kept one.
        EXPECT_EQ(cached(cache, canvas, cell, font, QStringLiteral("12,75"), 1, keepPicture),
                  reference(canvas, cell, font, QStringLiteral("12,75"), 1));
        // Another font, another place and size of the cell, another alignment.
        EXPECT_EQ(cached(cache, canvas, cell, bigger, QStringLiteral("12,75"), 1, keepPicture),
                  reference(canvas, cell, bigger, QStringLiteral("12,75"), 1));
        const QRect moved(40, 2, 100, 30);
        EXPECT_EQ(cached(cache, canvas, moved, bigger, QStringLiteral("12,75"), 1, keepPicture),
                  reference(canvas, moved, bigger, QStringLiteral("12,75"), 1));
        EXPECT_EQ(cached(cache, canvas, moved, bigger, QStringLiteral("12,75"), 0, keepPicture),
                  reference(canvas, moved, bigger, QStringLiteral("12,75"), 0));
    }
}
