#pragma once

#include "TNwCustomShape.h"

// A plain figure with a text ("shape"): belts, bins, frames of a scheme.
class TNwShape : public TNwCustomShape
{
    SR_CLASS(TNwShape)
public:
    TNwShape();
};
