#pragma once

#include "TSrObject.h"

#include <memory>
#include <vector>

class TVesPortCollection;
class VesBus;
class VesPort;
class VesReq;

// The configured ports and, after a build, the running acquisition objects: one running port and one
// bus per port item, and every request object of every terminal. The field owns all of them; buses
// only refer to requests, port items only to their port and bus.
class TBusField : public TSrObject
{
    SR_OBJECT(TBusField)
public:
    TBusField();
    ~TBusField() override;

    TVesPortCollection *Ports() const { return m_ports.get(); }

    virtual void Build();
    virtual void Clear();
    void Rebuild();
    void Start();
    void Stop();

    int PortCount() const { return static_cast<int>(m_runningPorts.size()); }
    // Throws std::out_of_range("Invalid bus index") outside 0..PortCount()-1.
    VesBus *GetBus(int index) const;
    VesPort *GetPort(int index) const;
    // Keeps the request (an empty one is ignored) and registers it with the bus at busIndex when
    // there is one; a request without a bus is kept but never polled.
    void AddRequest(std::unique_ptr<VesReq> request, int busIndex);
    int RequestCount() const { return static_cast<int>(m_requests.size()); }
    VesReq *GetRequest(int index) const;

private:
    std::unique_ptr<TVesPortCollection> m_ports;
    std::vector<std::unique_ptr<VesPort>> m_runningPorts;
    std::vector<std::unique_ptr<VesBus>> m_buses;
    std::vector<std::unique_ptr<VesReq>> m_requests;
};
