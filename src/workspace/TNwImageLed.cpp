/*
 * Registers the image LED's stored properties and attaches it together with its two picture looks,
 * so the look chosen later paints at the LED's own rectangle.
 */
#include "TNwImageLed.h"

#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"

const TPropList &TNwImageLed::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwImage::staticProperties());
        AddVid(l);
        AddParam(l);
        using C = TNwImageLed;
        l.integer<C>(QStringLiteral("Mask"), &C::Mask, &C::SetMask, 0);
        l.integer<C>(QStringLiteral("Inv"), &C::Inv, &C::SetInv, 0);
        l.object<C>(QStringLiteral("Off"), &C::Off);
        l.object<C>(QStringLiteral("On"), &C::On);
        return l;
    }();
    return list;
}

TNwImageLed::TNwImageLed() = default;

TNwImageLed::~TNwImageLed() = default;

void TNwImageLed::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwImage::Attach(canvas, owner, buttonsEnabled);
    // Each look gets a copy of the rectangle before its own attach. The view is looked up only
    // after the LED and both looks are attached.
    for (TNwImage *look : {Off(), On()}) {
        look->Rect()->CopyFrom(*Rect());
        look->Attach(canvas, owner, buttonsEnabled);
    }
    FindOwnView();
}
