/*
 * Registers only boxed text over the base properties, and starts each plain shape as a rectangle.
 */
#include "TNwShape.h"

const TPropList &TNwShape::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddBoxedText(l);
        return l;
    }();
    return list;
}

TNwShape::TNwShape()
{
    SetShape(skRectangle);
}
