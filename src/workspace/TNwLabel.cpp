/*
 * Registers the label's properties and, at attach, replaces its text with the one its view gives
 * for the current Param.
 */
#include "TNwLabel.h"

#include "TPlantParam.h"
#include "TPlantView.h"

const TPropList &TNwLabel::staticProperties()
{
    static const TPropList list = [] {
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        AddBoxedText(l);
        return l;
    }();
    return list;
}

TNwLabel::TNwLabel()
{
    StoreText(QStringLiteral("Текст"));
}

void TNwLabel::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    // Without a view, or when LabelText gives nothing for this Param, the stored text stays, for
    // example the default set in the constructor.
    if (TPlantView *view = FindView())
        if (const auto text = TPlantParam::LabelText(*view, Param()))
            StoreText(*text);
}
