#pragma once

#include "VesTerm.h"

// Terminal request of the older register map: input registers 0..20, a command register and a
// two-register set value.
class Dravel15 : public VesTerm
{
public:
    explicit Dravel15(int address);

    // The command code goes to holding register 2.
    void SendCommand(int code);
    // The set value as a 32-bit float in holding registers 0..1, register 0 the low half.
    void SetParameter(float value);
};
