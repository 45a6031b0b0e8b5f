#pragma once

#include "TNwCustomShape.h"
#include "TNwLedShape.h"
#include "TNwTwoState.h"

// An indicator ("led"): while the view has data it shows On when (value XOR Inv) AND Mask is not 0
// and Off otherwise; without data it shows its own look.
class TNwLed : public TNwTwoState<TNwCustomShape, TNwLedShape>
{
    SR_CLASS(TNwLed)
public:
    TNwLed();
    ~TNwLed() override;

    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

protected:
    void PaintWithoutData() override { PaintCommon(); }
};
