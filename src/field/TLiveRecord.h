#pragma once

#include <cstdint>

// Image of a terminal's input registers 0..23 (48 bytes), each register in machine byte order, 32-bit
// values with the lower-numbered register as the low half.
// Packed for its exact size; aligned as its widest member, so that every member is aligned wherever
// the record lies (inside a queue entry, a driver, a vector) and references to members are sound.
#pragma pack(push, 1)
struct alignas(4) TLiveRecord
{
    float Load = 0;         // kg/m
    float Speed = 0;        // m/s
    float Productivity = 0; // t/h
    float Setpoint = 0;
    float Deviation = 0;
    float Accumulated = 0;
    std::uint32_t CounterLo = 0; // kg
    std::uint32_t CounterHi = 0;
    std::uint8_t Spare[8] = {};
    std::uint16_t Alarms = 0;
    std::uint16_t State = 0;
    std::uint16_t Inputs = 0;
    std::uint16_t Outputs = 0;

    bool IsValid() const { return CounterLo >= 1 && CounterLo <= 999999999u; }
    void Clear() { *this = TLiveRecord(); }
};
#pragma pack(pop)
static_assert(sizeof(TLiveRecord) == 48, "TLiveRecord is the 48-byte register image");
