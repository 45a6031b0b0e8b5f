#pragma once

// Building blocks of the driver, journal and statistics tests: request bytes, read answers and
// register images of the two terminal families.

#include "VesReq.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace DriverFrames {
using Bytes = std::vector<std::uint8_t>;
using Regs = std::vector<std::uint16_t>;

inline Bytes request(VesReq &r)
{
    std::uint8_t buf[300] = {};
    const int n = r.MakeRequest(buf);
    return Bytes(buf, buf + n);
}

// [address][function][byte count][registers high byte first]
inline Bytes readAnswer(int address, int function, const Regs &regs)
{
    Bytes b{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(function),
            static_cast<std::uint8_t>(regs.size() * 2)};
    for (auto r : regs) {
        b.push_back(static_cast<std::uint8_t>(r >> 8));
        b.push_back(static_cast<std::uint8_t>(r));
    }
    return b;
}

inline void answer(VesReq &r, const Bytes &b)
{
    r.HandleResponse(b.data(), static_cast<int>(b.size()));
}

// Start register and count of a read request (function 3 or 4).
struct ReadRange
{
    int function = 0, start = 0, count = 0;
};
inline ReadRange readRange(const Bytes &req)
{
    if (req.size() < 6)
        return {};
    return {req[1], (req[2] << 8) | req[3], (req[4] << 8) | req[5]};
}

inline void putU32(Regs &regs, int at, std::uint32_t v)
{
    regs[static_cast<std::size_t>(at)] = static_cast<std::uint16_t>(v & 0xFFFF);
    regs[static_cast<std::size_t>(at + 1)] = static_cast<std::uint16_t>(v >> 16);
}
inline void putFloat(Regs &regs, int at, float v)
{
    putU32(regs, at, std::bit_cast<std::uint32_t>(v));
}

// Registers as the workstation holds them in memory: each one low byte first.
inline Bytes memoryBytes(const Regs &regs, std::size_t from, std::size_t count)
{
    Bytes b;
    for (std::size_t i = from; i < from + count; ++i) {
        b.push_back(static_cast<std::uint8_t>(regs[i] & 0xFF));
        b.push_back(static_cast<std::uint8_t>(regs[i] >> 8));
    }
    return b;
}

// Live block, registers 0..23 of both families.
struct LiveImage
{
    float load = 41.5f, speed = 1.62f, productivity = 242.1f, setpoint = 230.0f, deviation = 12.1f,
          accumulated = 123456.5f;
    std::uint32_t counterLo = 123456789, counterHi = 3;
    std::uint16_t alarms = 0x8001, state = 0x0005, inputs = 0x00A5, outputs = 0x0003;

    Regs regs(std::size_t total) const
    {
        Regs r(total, 0);
        putFloat(r, 0, load);
        putFloat(r, 2, speed);
        putFloat(r, 4, productivity);
        putFloat(r, 6, setpoint);
        putFloat(r, 8, deviation);
        putFloat(r, 10, accumulated);
        putU32(r, 12, counterLo);
        putU32(r, 14, counterHi);
        r[16] = 0xDEAD; // spare registers the system does not use
        r[20] = alarms;
        r[21] = state;
        r[22] = inputs;
        r[23] = outputs;
        return r;
    }
};
} // namespace DriverFrames
