#pragma once

#include "TNwCustomShape.h"

// One look of an LED (off or on): figure, text, pen, brush and font. Its rectangle, text placement and
// padding always come from the LED; it has no label and is never an item of a shape list.
class TNwLedShape : public TNwCustomShape
{
    SR_CLASS(TNwLedShape)
public:
    TNwLedShape();
};
