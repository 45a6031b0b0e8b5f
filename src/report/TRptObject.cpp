/*
 * Registers the name and geometry shared by every band object, with defaults equal to the member
 * defaults (width 200, height 50). SetBounds goes through the setters, so width and height are
 * clamped at 0.
 */
#include "TRptObject.h"

const TPropList &TRptObject::staticProperties()
{
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<TRptObject>(QStringLiteral("Name"), &TRptObject::Name, &TRptObject::SetName)
            .integer<TRptObject>(QStringLiteral("Left"), &TRptObject::Left, &TRptObject::SetLeft, 0)
            .integer<TRptObject>(QStringLiteral("Top"), &TRptObject::Top, &TRptObject::SetTop, 0)
            .integer<TRptObject>(QStringLiteral("Width"), &TRptObject::Width, &TRptObject::SetWidth, 200, 0)
            .integer<TRptObject>(QStringLiteral("Height"), &TRptObject::Height, &TRptObject::SetHeight, 50,
                                 0);
    return list;
}

void TRptObject::SetBounds(int left, int top, int width, int height)
{
    SetLeft(left);
    SetTop(top);
    SetWidth(width);
    SetHeight(height);
}
