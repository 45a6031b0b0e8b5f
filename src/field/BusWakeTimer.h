#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

// A single-shot wake-up of the event loop with microsecond resolution. A QTimer counts whole
// milliseconds and rounds up twice on its way to the system, which on a fast serial line is as long
// again as the silence between frames that the bus waits for.
class BusWakeTimer
{
public:
    explicit BusWakeTimer(std::function<void()> fire);
    ~BusWakeTimer();
    BusWakeTimer(const BusWakeTimer &) = delete;
    BusWakeTimer &operator=(const BusWakeTimer &) = delete;

    // Fires once after delay (at once for a delay of 0 or less, on the next turn of the loop);
    // a second start replaces the first.
    void start(std::chrono::nanoseconds delay);
    void stop();

private:
    void expired();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_fire;
};
