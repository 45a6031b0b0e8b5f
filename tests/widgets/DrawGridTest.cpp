#include "TDrawGrid.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRedFill = qRgb(255, 0, 0);
const QRgb kRedLine = qRgb(128, 0, 0);
const QRgb kSilver = qRgb(192, 192, 192);
const QRgb kGrey = qRgb(128, 128, 128);

QImage drawBits(const QRect &cell, quint32 value, int count, QSize size = QSize(200, 20))
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setBrush(QColor(kWhite));
    TDrawGrid::DrawBits(p, cell, value, 255, 128, count);
    return img;
}

// Left edges of the squares on row y, found by their outline colour after background.
std::vector<int> squareLefts(const QImage &img, int y)
{
    std::vector<int> out;
    for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        const QRgb prev = x > 0 ? img.pixel(x - 1, y) : kWhite;
        const bool prevIsBackground = prev == kWhite || prev == qRgb(0, 0, 0);
        if ((c == kRedLine || c == kGrey) && prevIsBackground)
            out.push_back(x);
    }
    return out;
}
} // namespace

TEST(DrawGridTest, SixteenBitsFormFourGroupsBitZeroRight)
{
    const QRect cell(0, 0, 200, 20);
    const QImage img = drawBits(cell, 0x0001, 16);
    const int y = (20 - 8) / 2 + 4; // a row through the middle of the squares
    const std::vector<int> lefts = squareLefts(img, y);
    ASSERT_EQ(lefts.size(), 16u);
    // Bit 0 at the right: its left edge 10 px from the cell's right edge.
    EXPECT_EQ(lefts.back(), 190);
    for (size_t i = 1; i < lefts.size(); ++i) {
        const int gap = lefts[i] - lefts[i - 1] - 8;
        const size_t bitOfRight = lefts.size() - 1 - i; // bit drawn at lefts[i]
        EXPECT_EQ(gap, (bitOfRight % 4 == 3) ? 6 : 2) << "between squares " << i - 1 << " and " << i;
    }
    // Bit 0 set: red outline and fill; bit 1 clear: grey and silver.
    EXPECT_EQ(img.pixel(190, y), kRedLine);
    EXPECT_EQ(img.pixel(193, y), kRedFill);
    EXPECT_EQ(img.pixel(180, y), kGrey);
    EXPECT_EQ(img.pixel(183, y), kSilver);
    // The cell is filled with the painter's brush around the squares.
    EXPECT_EQ(img.pixel(0, 0), kWhite);
}

TEST(DrawGridTest, NarrowCellShowsOnlyBitZero)
{
    const QRect cell(50, 0, 15, 20);
    const QImage img = drawBits(cell, 0xFFFF, 16);
    EXPECT_EQ(squareLefts(img, 10), std::vector<int>({55}));
    EXPECT_EQ(img.pixel(49, 10), qRgb(0, 0, 0)) << "nothing drawn left of the cell";
}

TEST(DrawGridTest, RightAlignedTextWiderThanCellIsClippedOnTheLeft)
{
    QImage img(100, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    const QRect cell(40, 5, 20, 20);
    TDrawGrid::DrawCellText(p, cell, QStringLiteral("WWWWWWWWWW"), 1);
    p.end();
    bool inside = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool ink = img.pixel(x, y) != qRgb(255, 255, 255);
            if (ink && !cell.contains(x, y))
                FAIL() << "ink outside the cell at " << x << "," << y;
            inside = inside || ink;
        }
    EXPECT_TRUE(inside);
}
