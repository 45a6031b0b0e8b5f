#include "TVesPort.h"

#include "VesBus.h"
#include "VesPort.h"

#include <algorithm>

const TPropList &TVesPort::staticProperties()
{
    using C = TVesPort;
    static const TPropList list =
        TPropList(TSrObject::staticProperties()).integer<C>("SleepTime", &C::SleepTime, [](C &c, qint64 v) {
            c.SetSleepTime(static_cast<int>(v));
        });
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

std::unique_ptr<VesPort> TVesPort::CreatePort() const
{
    return std::make_unique<VesPort>();
}

void TVesPort::Attach(VesPort *port, VesBus *bus)
{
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
