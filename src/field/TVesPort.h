#pragma once

#include "TSrCollection.h"

#include <memory>

class VesBus;
class VesPort;

// One configured port. The build gives it a running port and a bus (both owned by the field); the
// port setters act on them at once. An item of unknown kind runs the inert port.
class TVesPort : public TSrObject
{
    SR_CLASS(TVesPort)
public:
    TVesPort();
    ~TVesPort() override;

    int SleepTime() const { return m_sleepTime; }
    // Negative becomes 0; the running bus takes it at once (and caps it at 5000 ms).
    void SetSleepTime(int ms);
    // On: exchanges end and requests go out only on acquisition ticks (every answer waits for a tick
    // without new bytes). Off (the default): an exchange ends as soon as its answer is complete and
    // the next request follows after the line's silence. A change restarts the running bus.
    bool TickPacing() const { return m_tickPacing; }
    void SetTickPacing(bool on);

    // The running port this item's settings describe.
    virtual std::unique_ptr<VesPort> CreatePort() const;

    void Attach(VesPort *port, VesBus *bus);
    void Detach() { Attach(nullptr, nullptr); }
    VesPort *runningPort() const { return m_port; }
    VesBus *bus() const { return m_bus; }

protected:
    // Stops the running bus, lets apply change the running port, starts the bus again, which reopens
    // the port with the new settings. Without a running port nothing happens.
    template<class F> void restartBus(F apply)
    {
        if (!m_bus || !m_port)
            return;
        stopBus();
        apply();
        startBus();
    }

private:
    void stopBus();
    void startBus();

    int m_sleepTime = 0;
    bool m_tickPacing = false;
    VesPort *m_port = nullptr;
    VesBus *m_bus = nullptr;
};
