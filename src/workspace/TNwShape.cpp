#include "TNwShape.h"

const TPropList &TNwShape::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddShape(l);
        AddText(l);
        AddTextAlign(l);
        AddPadding(l);
        AddRect(l);
        AddPen(l);
        AddBrush(l);
        AddFont(l);
        return l;
    }();
    return list;
}

TNwShape::TNwShape()
{
    SetShape(skRectangle);
}
