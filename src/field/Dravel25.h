#pragma once

#include "Dravel15.h"

// Terminal request of the current register map: the live block is input registers 0..23.
class Dravel25 : public Dravel15
{
public:
    explicit Dravel25(int address);
};
