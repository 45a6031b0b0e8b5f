/*
 * Registers a line's colour (default 0) and width (default 3, range 0 to 100) on top of the common
 * object properties; a new line starts with zero height.
 */
#include "TRptLine.h"

const TPropList &TRptLine::staticProperties()
{
    static const TPropList list =
        TPropList(TRptObject::staticProperties())
            .color<TRptLine>(QStringLiteral("Color"), &TRptLine::Color, &TRptLine::SetColor, 0)
            .integer<TRptLine>(QStringLiteral("LineWidth"), &TRptLine::LineWidth, &TRptLine::SetLineWidth, 3,
                               0, 100);
    return list;
}

TRptLine::TRptLine()
{
    SetHeight(0);
}
