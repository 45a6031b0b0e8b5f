/*
 * Draws the tab pictures at run time. Each picture has a function that paints on a transparent 20
 * by 20 pixmap in pixel coordinates. Icon picks one by TImage and wraps the pixmap in a QIcon, and
 * Icons builds them all in enum order, so a list index equals the enum value.
 */
#include "TTabImageList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {
// The common outline and accent colours of the pictures.
const QColor kInk(60, 60, 60);
const QColor kBlue(40, 110, 200);

void drawReport(QPainter &p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // Coordinates ending in .5 put a one-pixel line on the centre of a pixel row, so antialiased
    // outlines stay sharp instead of spreading over two rows.
    p.drawRect(QRectF(3.5, 1.5, 13, 17));
    p.setPen(QPen(kBlue, 1.2));
    // Four lines, at y 5, 8, 11 and 14.
    for (int y = 5; y <= 15; y += 3)
        p.drawLine(6, y, 14, y);
}

void drawChart(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(2, 18, 18, 18);
    const int heights[] = {6, 11, 8, 14};
    // Bars stand at x 3.5, 7.5, 11.5 and 15.5, each 3 wide with 1 between, and all end at 17.5 on
    // the base line at 18; the tallest, 14, starts at 3.5.
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(3.5 + i * 4, 17.5 - heights[i], 3, heights[i]), kBlue);
}

void drawConveyor(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(4.5, 13), 3.5, 3.5);
    p.drawEllipse(QPointF(15.5, 13), 3.5, 3.5);
    p.drawLine(QPointF(4.5, 9.5), QPointF(15.5, 9.5));
    p.drawLine(QPointF(4.5, 16.5), QPointF(15.5, 16.5));
    // The heap on the belt is a curve from x 5 to 15, raised by its control point at 10,0 and
    // closed along the belt top at y 9.
    QPainterPath heap;
    heap.moveTo(5, 9);
    heap.quadTo(10, 0, 15, 9);
    heap.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 110, 70));
    p.drawPath(heap);
}

void drawTable(QPainter &p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 3.5, 15, 13));
    p.fillRect(QRectF(3, 4, 14, 3), QColor(200, 215, 235));
    p.drawLine(QPointF(2.5, 7.5), QPointF(17.5, 7.5));
    p.drawLine(QPointF(2.5, 12), QPointF(17.5, 12));
    p.drawLine(QPointF(7.5, 3.5), QPointF(7.5, 16.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(12.5, 16.5));
}

void drawGauge(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    // Angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of a circle
    // centred at 10,12, the needle's pivot.
    p.drawPie(QRectF(2, 4, 16, 16), 0, 180 * 16);
    p.setPen(QPen(QColor(200, 40, 40), 1.6));
    p.drawLine(QPointF(10, 12), QPointF(14.5, 6.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(10, 12), 1.5, 1.5);
}

void drawWarning(QPainter &p)
{
    QPainterPath triangle;
    triangle.moveTo(10, 2);
    triangle.lineTo(18.5, 17.5);
    triangle.lineTo(1.5, 17.5);
    triangle.closeSubpath();
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(250, 200, 30));
    p.drawPath(triangle);
    p.setPen(QPen(Qt::black, 1.8));
    p.drawLine(QPointF(10, 7), QPointF(10, 12.5));
    // With the 1.8-wide pen this point shows as the dot of the exclamation mark.
    p.drawPoint(QPointF(10, 15.2));
}

void drawSettings(QPainter &p)
{
    QPainterPath gear;
    const QPointF c(10, 10);
    // Sixteen points 22.5 degrees apart alternate between radius 8.5 and 6.5, giving eight pointed
    // teeth.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 8.5 : 6.5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    // QPainterPath's default odd-even fill leaves this inner circle unpainted, so it shows as the
    // hole.
    gear.addEllipse(c, 2.5, 2.5);
    p.setPen(QPen(kInk, 1));
    p.setBrush(QColor(170, 170, 170));
    p.drawPath(gear);
}

void drawClock(QPainter &p)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 10), 8, 8);
    p.setPen(QPen(kBlue, 1.6));
    p.drawLine(QPointF(10, 10), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 10), QPointF(14, 12));
}

void drawStock(QPainter &p)
{
    QPainterPath heap;
    heap.moveTo(1.5, 17.5);
    heap.quadTo(10, 0, 18.5, 17.5);
    heap.closeSubpath();
    p.setPen(QPen(QColor(100, 70, 40), 1));
    p.setBrush(QColor(150, 110, 70));
    p.drawPath(heap);
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(1, 18, 19, 18);
}
} // namespace

QIcon TTabImageList::Icon(TImage image)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (image) {
    case tiReport:
        drawReport(p);
        break;
    case tiChart:
        drawChart(p);
        break;
    case tiConveyor:
        drawConveyor(p);
        break;
    case tiTable:
        drawTable(p);
        break;
    case tiGauge:
        drawGauge(p);
        break;
    case tiWarning:
        drawWarning(p);
        break;
    case tiSettings:
        drawSettings(p);
        break;
    case tiClock:
        drawClock(p);
        break;
    case tiStock:
        drawStock(p);
        break;
    // tiCount has no picture, so it returns the transparent pixmap.
    case tiCount:
        break;
    }
    // The painter ends before the pixmap is wrapped, so all painting is in it.
    p.end();
    return QIcon(pixmap);
}

QList<QIcon> TTabImageList::Icons()
{
    QList<QIcon> icons;
    for (int i = 0; i < tiCount; ++i)
        icons << Icon(static_cast<TImage>(i));
    return icons;
}
