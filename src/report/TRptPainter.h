#pragma once

#include "TRptPrepared.h"

class QPainter;

// Draws laid-out pages. The preview, the printer and the PDF file all go through here, so that what
// is printed is what was shown.
namespace TRptPainter {
// Paints one page with its top left corner at the painter's origin, at pxPerMm device pixels per
// millimetre (the device's resolution / 25.4). Fonts are sized by the device's own resolution.
void PaintPage(QPainter &painter, const TRptPreparedPage &page, double pxPerMm);
} // namespace TRptPainter
