/*
 * Turns the port collection into running objects: Build makes, for each port item, one running
 * port and one bus on it, kept at the item's index in two parallel vectors, and AddRequest keeps
 * each request object while handing the bus only a plain pointer. Clear detaches the items, then
 * frees buses before requests and ports; Start and Stop reach every bus.
 */
#include "TBusField.h"

#include "TVesPort.h"
#include "TVesPortCollection.h"
#include "VesBus.h"
#include "VesPort.h"
#include "VesReq.h"

#include <stdexcept>

const TPropList &TBusField::staticProperties()
{
    using C = TBusField;
    static const TPropList list =
        TPropList(TSrObject::staticProperties()).object<C>("Ports", [](C &c) -> TSrObject * {
            return c.Ports();
        });
    return list;
}

TBusField::TBusField() : m_ports(std::make_unique<TVesPortCollection>()) {}

TBusField::~TBusField()
{
    // Qualified call: in a destructor only this class's clearing can run, so a derived class
    // clears its own part first.
    TBusField::Clear();
}

void TBusField::Build()
{
    // A second build on top of a first would put two buses on one line.
    if (PortCount() > 0 || RequestCount() > 0)
        Clear();
    for (int i = 0; i < m_ports->Count(); ++i) {
        TVesPort *item = m_ports->port(i);
        // An empty item slot still gets a default port and a bus, so bus and port indices match
        // item indices; such a bus is event-driven and keeps its default pause.
        std::unique_ptr<VesPort> port = item ? item->CreatePort() : std::make_unique<VesPort>();
        port->SetEventDriven(!item || !item->TickPacing());
        auto bus = std::make_unique<VesBus>(port.get());
        if (item) {
            bus->SetPause(item->SleepTime());
            item->Attach(port.get(), bus.get());
        }
        m_runningPorts.push_back(std::move(port));
        m_buses.push_back(std::move(bus));
    }
}

void TBusField::Clear()
{
    for (int i = 0; i < m_ports->Count(); ++i)
        if (TVesPort *item = m_ports->port(i))
            item->Detach();
    m_buses.clear();
    m_requests.clear();
    m_runningPorts.clear();
}

void TBusField::Rebuild()
{
    Clear();
    Build();
}

void TBusField::Start()
{
    for (auto &bus : m_buses)
        bus->Start();
}

void TBusField::Stop()
{
    for (auto &bus : m_buses)
        bus->Stop();
}

VesBus *TBusField::GetBus(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buses.size()))
        throw std::out_of_range("Invalid bus index");
    return m_buses[index].get();
}

VesPort *TBusField::GetPort(int index) const
{
    if (index < 0 || index >= PortCount())
        return nullptr;
    return m_runningPorts[index].get();
}

void TBusField::AddRequest(std::unique_ptr<VesReq> request, int busIndex)
{
    if (!request)
        return;
    // A busIndex out of range, such as -1 for a terminal without a port, still keeps the request
    // alive.
    if (busIndex >= 0 && busIndex < static_cast<int>(m_buses.size()))
        m_buses[busIndex]->AddRequest(request.get());
    m_requests.push_back(std::move(request));
}

VesReq *TBusField::GetRequest(int index) const
{
    if (index < 0 || index >= RequestCount())
        return nullptr;
    return m_requests[index].get();
}
