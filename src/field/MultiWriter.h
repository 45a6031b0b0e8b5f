#pragma once

#include "VesReq.h"

#include <array>

// One write of consecutive holding registers (function 16) per SetData, answered or not.
class MultiWriter : public VesReq
{
public:
    static constexpr int MaxBytes = 256;

    explicit MultiWriter(int address = 0) : VesReq(address) {}

    // data holds count registers in machine byte order; at most 128 registers are taken.
    void SetData(const void *data, int start, int count);

    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    void OnBusEvent(int code) override;

    int start() const { return m_start; }
    int count() const { return m_count; }

private:
    int m_start = 0;
    int m_count = 0;
    std::array<std::uint16_t, MaxBytes / 2> m_data{};
};
