/*
 * Draws one prepared page by walking its items in order and painting each text box, line or
 * picture from the item's shared look. Item geometry is in millimetres and is turned into device
 * pixels by a single factor k; fonts come from the look. The painter's state is saved before the
 * page and restored after, so the caller gets its pen, font and render hints back.
 */
#include "TRptPainter.h"

#include "TRptText.h"

#include <QPainter>

namespace TRptPainter {

namespace {
// Every coordinate is multiplied by k: at 300 dpi k is 300 / 25.4 = 11.81, so a 10 mm box becomes
// about 118 px wide.
QRectF toPx(const QRectF &mm, double k)
{
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

int alignment(const TRptItem &item)
{
    int flags = 0;
    // Values other than right and centre align left; on the vertical axis, values other than top
    // and bottom centre the text.
    switch (item.look->hAlign) {
    case TRptText::haRight:
        flags |= Qt::AlignRight;
        break;
    case TRptText::haCenter:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    switch (item.look->vAlign) {
    case TRptText::vaTop:
        flags |= Qt::AlignTop;
        break;
    case TRptText::vaBottom:
        flags |= Qt::AlignBottom;
        break;
    default:
        flags |= Qt::AlignVCenter;
        break;
    }
    if (item.look->wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void paintText(QPainter &p, const TRptItem &item, double k)
{
    const QRectF r = toPx(item.rect, k);
    // The fill goes down first, so the text and the frame are drawn on top of it.
    if (item.look->fill)
        p.fillRect(r, *item.look->fill);
    if (!item.text.isEmpty()) {
        p.setFont(item.look->font());
        p.setPen(item.look->textColor);
        // Half a millimetre of air on the left and right, as forms are printed.
        const QRectF inner = r.adjusted(0.5 * k, 0, -0.5 * k, 0);
        p.drawText(inner, alignment(item), item.text);
    }
    // The frame is painted last, over the text.
    if (item.look->frame != 0) {
        QPen pen(item.look->frameColor);
        // A frameWidth of 0 still draws a one-pixel hairline.
        pen.setWidthF(std::max(item.look->frameWidth * k, 1.0));
        // Square caps extend each side by half the pen width, so sides that meet close the corner.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // Each side is one bit of the frame mask, so any mix of sides can be drawn.
        if (item.look->frame & (1u << TRptText::ftLeft))
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (item.look->frame & (1u << TRptText::ftRight))
            p.drawLine(r.topRight(), r.bottomRight());
        if (item.look->frame & (1u << TRptText::ftTop))
            p.drawLine(r.topLeft(), r.topRight());
        if (item.look->frame & (1u << TRptText::ftBottom))
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}
} // namespace

void PaintPage(QPainter &painter, const TRptPreparedPage &page, double pxPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TRptItem &item : page.items) {
        switch (item.kind) {
        case TRptItem::Text:
            paintText(painter, item, pxPerMm);
            break;
        case TRptItem::Line: {
            QPen pen(item.look->frameColor);
            pen.setWidthF(std::max(item.look->frameWidth * pxPerMm, 1.0));
            painter.setPen(pen);
            // The line runs from the rect's top left to its bottom right, so a horizontal line has
            // a zero-height rect.
            painter.drawLine(item.rect.topLeft() * pxPerMm, item.rect.bottomRight() * pxPerMm);
            break;
        }
        case TRptItem::Picture: {
            QRectF r = toPx(item.rect, pxPerMm);
            if (item.look->keepAspect && !item.look->image.isNull()) {
                // The image is fitted inside the box at its own proportions and anchored at the
                // top left: a 200 by 100 image in a 50 by 50 mm box takes 50 by 25 mm. Without
                // keepAspect it is stretched to fill the box.
                const QSizeF fitted = QSizeF(item.look->image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                r = QRectF(r.topLeft(), fitted);
            }
            painter.drawImage(r, item.look->image);
            break;
        }
        }
    }
    painter.restore();
}

} // namespace TRptPainter
