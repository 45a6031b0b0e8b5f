#pragma once

#include "FieldReactor.h"

#include <QPointer>

#include <chrono>
#include <functional>

// A single-shot wake-up of the event loop with microsecond resolution. A QTimer counts whole
// milliseconds and rounds up twice on its way to the system, which on a fast serial line is as long
// again as the silence between frames that the bus waits for. All of a thread's wake-ups share the
// field reactor's one system timer.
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
    QPointer<FieldReactor> m_reactor;
    int m_id = -1;
};
