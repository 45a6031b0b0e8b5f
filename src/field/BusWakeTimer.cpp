#include "BusWakeTimer.h"

BusWakeTimer::BusWakeTimer(std::function<void()> fire) : m_reactor(FieldReactor::current())
{
    if (m_reactor)
        m_id = m_reactor->addTimer(std::move(fire));
}

BusWakeTimer::~BusWakeTimer()
{
    if (m_reactor)
        m_reactor->removeTimer(m_id);
}

void BusWakeTimer::start(std::chrono::nanoseconds delay)
{
    // Without a reactor the bus still goes on at the next acquisition tick.
    if (m_reactor)
        m_reactor->arm(m_id, std::chrono::steady_clock::now() + delay);
}

void BusWakeTimer::stop()
{
    if (m_reactor)
        m_reactor->disarm(m_id);
}
