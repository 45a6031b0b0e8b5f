#pragma once

#include "TNwCustomShape.h"

// A text ("label"); bound to a view, Param 1 shows the view's title and 2 its product, taken at attach.
class TNwLabel : public TNwCustomShape
{
    SR_CLASS(TNwLabel)
public:
    TNwLabel();

    void Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled) override;
};
