#pragma once

#include "TNwImage.h"
#include "TNwTwoState.h"

// An image that switches between two pictures ("imageled"): On while (value XOR Inv) AND Mask is not
// 0, Off while it is 0, and its own picture while the view has no data.
class TNwImageLed : public TNwTwoState<TNwImage, TNwImage>
{
    SR_CLASS(TNwImageLed)
public:
    TNwImageLed();
    ~TNwImageLed() override;

    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;

protected:
    void PaintWithoutData() override { PaintImage(); }
};
