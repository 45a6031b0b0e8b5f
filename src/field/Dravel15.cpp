/*
 * Sets up the terminal of the older register map: its live read covers input registers 0..20,
 * commands write one holding register, and the set value two.
 */
#include "Dravel15.h"

#include <bit>
#include <cstdint>

Dravel15::Dravel15(int address) : VesTerm(address)
{
    SetRead(4, 0, 21);
}

void Dravel15::SendCommand(int code)
{
    WriteRegister(2, code);
}

void Dravel15::SetParameter(float value)
{
    // These are the float's raw bits, so the set value keeps its exact IEEE encoding.
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t regs[2] = {static_cast<std::uint16_t>(bits & 0xFFFFu),
                                   static_cast<std::uint16_t>(bits >> 16)};
    WriteRegisters(regs, 0, 2);
}
