#pragma once

// Timing of the acquisition. The timer is asked for 20 ms, but every conversion of milliseconds into
// ticks divides by 30: the installations were tuned on systems whose timers fired about every 30 ms,
// and the configured time-outs and pauses keep the meaning they had there.
namespace AcqTiming {
constexpr int TimerPeriodMs = 20;                // period requested for the acquisition timer
constexpr int TickMs = 30;                       // length of one tick in every ms -> ticks conversion
constexpr int CycleTicks = 32;                   // a processing cycle runs every 32nd tick
constexpr int PortFailWaitTicks = 6000 / TickMs; // wait after a failed open or an I/O error (200)
constexpr int MaxPauseMs = 5000;                 // longest pause of a bus after a transaction

constexpr int MsToTicks(int ms)
{
    return ms / TickMs;
}
} // namespace AcqTiming
