#pragma once

#include <array>
#include <chrono>

// Which terminals of one line are held back because they keep failing. A terminal that does not
// answer costs its line a whole answer time-out on every try, and every other terminal of the line
// waits that long (behind a gateway that serialises requests, the whole delay of the late answer).
// After FailuresToHold tries in a row without an answer, while another terminal of the line still
// answers, the terminal is tried again only after a hold that doubles with every further failed try,
// from FirstHoldMs up to MaxHoldMs, or longer when a single failed try is so costly that even the
// longest hold would leave the failing terminal more than a twentieth of its line. One answer of any
// kind ends the hold. A line where nobody answers holds nobody: there is no one to make room for.
class UnitBackoff
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int FailuresToHold = 3;
    static constexpr int FirstHoldMs = 1000;
    static constexpr int MaxHoldMs = 16000;
    static constexpr int CostShare = 20; // a held terminal takes at most 1/CostShare of its line

    // A try of unit that ended without an answer after taking cost of the line. True when the unit
    // has just become held (not when a held unit failed its next try).
    bool failed(int unit, Clock::duration cost, Clock::time_point now);
    void answered(int unit, Clock::time_point now);
    bool anyHeld() const { return m_held > 0; }
    bool held(int unit, Clock::time_point now) const;
    // Holds in a row of a unit; 0 when it is polled normally.
    int holds(int unit) const { return m_units[index(unit)].holds; }
    void clear();

private:
    struct Unit
    {
        int failures = 0;
        int holds = 0;
        Clock::time_point firstFailure{};
        Clock::time_point lastAnswer{};
        Clock::time_point until{};
    };
    static std::size_t index(int unit) { return static_cast<std::size_t>(unit & 0xFF); }
    bool othersAnsweredSince(int unit, Clock::time_point since) const;

    std::array<Unit, 256> m_units{};
    int m_held = 0;
};
