/*
 * Holds a port's common settings and the running port and bus it is attached to. The setters apply
 * to those at once; without an attachment, only the stored value changes.
 */
#include "TVesPort.h"

#include "VesBus.h"
#include "VesPort.h"

#include <algorithm>

const TPropList &TVesPort::staticProperties()
{
    using C = TVesPort;
    // The property setters receive a 64-bit value and narrow it; TickPacing treats any nonzero
    // value as on.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>("SleepTime", &C::SleepTime,
                        [](C &c, qint64 v) { c.SetSleepTime(static_cast<int>(v)); })
            .boolean<C>("TickPacing", &C::TickPacing, [](C &c, qint64 v) { c.SetTickPacing(v != 0); });
    return list;
}

TVesPort::TVesPort() = default;

TVesPort::~TVesPort() = default;

void TVesPort::SetSleepTime(int ms)
{
    m_sleepTime = std::max(0, ms);
    if (m_bus)
        m_bus->SetPause(m_sleepTime);
}

void TVesPort::SetTickPacing(bool on)
{
    if (on == m_tickPacing)
        return;
    m_tickPacing = on;
    // With tick pacing on, the running port is not event driven; the bus is stopped around the
    // change.
    restartBus([this] { m_port->SetEventDriven(!m_tickPacing); });
}

std::unique_ptr<VesPort> TVesPort::CreatePort() const
{
    return std::make_unique<VesPort>();
}

void TVesPort::Attach(VesPort *port, VesBus *bus)
{
    // Only the pointers are stored here; Detach clears both.
    m_port = port;
    m_bus = bus;
}

void TVesPort::stopBus()
{
    if (m_bus)
        m_bus->Stop();
}

void TVesPort::startBus()
{
    if (m_bus)
        m_bus->Start();
}
