/*
 * Holds the simulated slaves in a std::map keyed by address. When the update period is above 0, a
 * timer advances each unfrozen slave by the real milliseconds elapsed since the previous update.
 */
#include "SimFarm.h"

SimFarm::SimFarm(int updateMs, QObject *parent) : QObject(parent)
{
    m_clock.start();
    if (updateMs > 0) {
        connect(&m_timer, &QTimer::timeout, this, &SimFarm::update);
        m_timer.start(updateMs);
    }
}

bool SimFarm::addSlave(std::unique_ptr<SimSlave> slave)
{
    // Rejects a null slave, an address outside 0..255 or one already taken, and leaves the map
    // untouched.
    if (!slave || slave->address() < 0 || slave->address() > 255 || m_slaves.count(slave->address()))
        return false;
    const int address = slave->address();
    m_slaves[address] = std::move(slave);
    return true;
}

SimSlave *SimFarm::slave(int address) const
{
    auto it = m_slaves.find(address);
    return it == m_slaves.end() ? nullptr : it->second.get();
}

void SimFarm::update()
{
    const qint64 now = m_clock.elapsed();
    const qint64 elapsed = now - m_lastMs;
    m_lastMs = now;
    for (auto &[address, slave] : m_slaves)
        if (!slave->frozen())
            slave->tick(elapsed);
}
