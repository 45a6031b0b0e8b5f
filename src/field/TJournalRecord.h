#pragma once

#include <cstdint>

// One hour of a terminal's own journal (24 bytes, machine byte order).
// Packed for its exact size; aligned as its widest member, so that every member is aligned wherever
// the record lies (inside a queue entry, a driver, a vector) and references to members are sound.
#pragma pack(push, 1)
struct alignas(4) TJournalRecord
{
    std::uint16_t Year = 0; // with century
    std::uint16_t Month = 0;
    std::uint16_t Day = 0;
    std::uint16_t Hour = 0;
    std::uint32_t Counter = 0; // kg
    std::uint32_t SummKg = 0;  // production of the hour, kg
    std::uint16_t Stopped = 0; // s
    std::uint16_t Worked = 0;  // s
    // "dravel-25": the terminal's flag word; "dravel-usd": the record's check value.
    std::uint32_t Flags = 0;

    // Counter 1..999 999 999 and a date that passes the hour records' rule (THourStat::IsValid).
    bool IsValid() const;
    void Clear() { *this = TJournalRecord(); }
};
#pragma pack(pop)
static_assert(sizeof(TJournalRecord) == 24, "TJournalRecord is the 24-byte journal record");

// Bytes of a record covered by a "dravel-usd" check value: everything before Flags.
constexpr int kJournalValueBytes = 20;
