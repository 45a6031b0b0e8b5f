#pragma once

#include "VesReq.h"

#include <array>

// A queue of single-register writes (function 6), sent one per turn in the order queued.
class RegWriter : public VesReq
{
public:
    static constexpr int Slots = 32;

    explicit RegWriter(int address = 0) : VesReq(address) {}

    // Drops the write when all slots are taken.
    void Queue(int reg, int value);

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    void OnBusEvent(int code) override;

    int queued() const;
    int lastRegister() const { return m_register; }
    int lastValue() const { return m_value; }

private:
    // Each slot holds (register + 1) in its upper 16 bits and the value in its lower 16 bits; 0 is free.
    std::array<std::uint32_t, Slots> m_slots{};
    int m_register = 0;
    int m_value = 0;
};
