#pragma once

#include "VesReq.h"

// Sets a terminal's clock to the computer's local time with the terminal-specific function 0x50.
// One attempt per activation: whatever comes back, or nothing, the request goes quiet until it is
// activated again (by a build or by the half-hour timetable).
class TTimeSync : public VesReq
{
public:
    static constexpr std::uint8_t FunctionCode = 0x50;
    static constexpr int FrameBytes = 9;

    explicit TTimeSync(int address) : VesReq(address) {}

    // [address][0x50][hour][minute][second][day][month][year mod 100][year div 100], "now" taken
    // from TClock when the request goes out.
    int MakeRequest(std::uint8_t *place) override;
    void HandleResponse(const std::uint8_t *data, int length) override;
    // A setting not yet sent stays pending through port failures.
    void OnBusEvent(int) override {}
};
