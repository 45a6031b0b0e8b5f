/*
 * Registers only figure, text, pen, brush and font for one LED look, and starts it as a rectangle.
 */
#include "TNwLedShape.h"

const TPropList &TNwLedShape::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddShape(l);
        AddText(l);
        AddPen(l);
        AddBrush(l);
        AddFont(l);
        return l;
    }();
    return list;
}

TNwLedShape::TNwLedShape()
{
    SetShape(skRectangle);
}
