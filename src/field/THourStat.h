#pragma once

#include <cstdint>

// Production of one conveyor in one hour (32 bytes).
// Packed for its exact size; aligned as its widest member, so that every member is aligned wherever
// the record lies (inside a queue entry, a driver, a vector) and references to members are sound.
#pragma pack(push, 1)
struct alignas(8) THourStat
{
    double Summ = 0;             // t
    std::uint32_t FCounter = 0;  // kg at the end of the hour
    std::uint32_t Stopped = 0;   // s
    std::uint32_t Worked = 0;    // s
    std::uint16_t Year = 0;      // with century
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint8_t Spare[4] = {};

    // FCounter 1..999 999 999 and a plausible date. 29 February passes in every year: the record is
    // as the terminal dated it. Whether such a day exists is checked where records enter the hour
    // queue (ExistsAsDate).
    bool IsValid() const;
    // Whether the record's day exists in its year's calendar.
    bool ExistsAsDate() const;
    // Adds a valid b: sums Summ, Stopped and Worked, takes b's FCounter and date. An invalid b
    // changes nothing.
    void Add(const THourStat &b);
    void Clear() { *this = THourStat(); }
};
#pragma pack(pop)
static_assert(sizeof(THourStat) == 32, "THourStat is the 32-byte hour record");

// Number of value bytes covered by the hour check value: Summ, FCounter, Stopped, Worked and the date.
constexpr int kHourStatValueBytes = 28;
