/*
 * Keeps one record per low address byte. failed counts tries and sets a hold end, answered resets
 * the count and the hold, and held compares the clock with that end.
 */
#include "UnitBackoff.h"

#include <algorithm>

bool UnitBackoff::failed(int unit, Clock::duration cost, Clock::time_point now)
{
    Unit &u = m_units[index(unit)];
    if (u.failures++ == 0)
        u.firstFailure = now;
    // No hold before FailuresToHold failures in a row, nor unless another unit answered since the
    // first of them.
    if (u.failures < FailuresToHold || !othersAnsweredSince(unit, u.firstFailure))
        return false;
    using std::chrono::milliseconds;
    const Clock::duration longest =
        std::max<Clock::duration>(milliseconds(MaxHoldMs), cost * (CostShare - 1));
    // Doubles with each hold, with the shift capped at 16: 1000, 2000, 4000 ms and on, then capped
    // by longest, which is 38 s for a 2 s try.
    const Clock::duration doubled = milliseconds(FirstHoldMs) * (1LL << std::min(u.holds, 16));
    u.until = now + std::min(doubled, longest);
    if (u.holds++ == 0) {
        ++m_held;
        return true;
    }
    return false;
}

void UnitBackoff::answered(int unit, Clock::time_point now)
{
    Unit &u = m_units[index(unit)];
    u.lastAnswer = now;
    u.failures = 0;
    if (u.holds > 0) {
        u.holds = 0;
        --m_held;
    }
}

bool UnitBackoff::held(int unit, Clock::time_point now) const
{
    const Unit &u = m_units[index(unit)];
    return u.holds > 0 && now < u.until;
}

bool UnitBackoff::othersAnsweredSince(int unit, Clock::time_point since) const
{
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        if (i != index(unit) && m_units[i].lastAnswer >= since &&
            m_units[i].lastAnswer != Clock::time_point{})
            return true;
    }
    return false;
}

void UnitBackoff::clear()
{
    m_units.fill(Unit{});
    m_held = 0;
}
