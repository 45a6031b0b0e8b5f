/*
 * Builds the LED with its own look and two state looks. At attach it copies its rectangle, text
 * placement and padding into each look, so either look can be painted in its place by the
 * two-state base.
 */
#include "TNwLed.h"

#include "SrColor.h"
#include "TNwLedShape.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrPen.h"

const TPropList &TNwLed::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        // Mask and Inv default to 0, so an LED loaded without them shows Off while it has data.
        l.integer<TNwLed>(QStringLiteral("Mask"), &TNwLed::Mask, &TNwLed::SetMask, 0);
        l.integer<TNwLed>(QStringLiteral("Inv"), &TNwLed::Inv, &TNwLed::SetInv, 0);
        AddBoxedText(l);
        l.object<TNwLed>(QStringLiteral("Off"), &TNwLed::Off);
        l.object<TNwLed>(QStringLiteral("On"), &TNwLed::On);
        return l;
    }();
    return list;
}

TNwLed::TNwLed()
{
    // The own look and the Off look get the same gray frame and silver fill, so losing data and
    // going off look alike; On is green on lime.
    SetShape(skRectangle);
    Pen()->SetColor(SrColors::Gray);
    Brush()->SetColor(SrColors::Silver);
    Off()->Pen()->SetColor(SrColors::Gray);
    Off()->Brush()->SetColor(SrColors::Silver);
    On()->Pen()->SetColor(SrColors::Green);
    On()->Brush()->SetColor(SrColors::Lime);
}

TNwLed::~TNwLed() = default;

void TNwLed::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    for (TNwLedShape *look : {Off(), On()}) {
        // The looks take the LED's placement without painting themselves.
        look->Attach(nullptr, owner, buttonsEnabled);
        look->SetTextAlign(TextAlign());
        look->SetPadding(Padding());
        look->Rect()->CopyFrom(*Rect());
        // Only this second attach, made after the placement has been copied, gives the look the
        // canvas it later paints on.
        look->Attach(canvas, owner, buttonsEnabled);
    }
    FindOwnView();
}
