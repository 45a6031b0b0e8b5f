/*
 * Keeps a Modbus TCP endpoint's settings and hands changes to the running port when it is an
 * MbTcpPort. Address, port and no-delay go together through one bus restart; time-outs and spacing
 * are passed on without a restart.
 */
#include "TVesPortMBTCP.h"

#include "MbTcpPort.h"

#include <algorithm>

const TPropList &TVesPortMBTCP::staticProperties()
{
    using C = TVesPortMBTCP;
    static const TPropList list =
        TPropList(TVesPort::staticProperties())
            .string<C>("IpAddr", &C::IpAddr, &C::SetIpAddr)
            .integer<C>("IpPort", &C::IpPort, [](C &c, qint64 v) { c.SetIpPort(static_cast<int>(v)); })
            .integer<C>("TimeoutConnect", &C::TimeoutConnect,
                        [](C &c, qint64 v) { c.SetTimeoutConnect(static_cast<int>(v)); })
            .integer<C>("TimeoutReceive", &C::TimeoutReceive,
                        [](C &c, qint64 v) { c.SetTimeoutReceive(static_cast<int>(v)); })
            .boolean<C>("NoDelay", &C::NoDelay, [](C &c, qint64 v) { c.SetNoDelay(v != 0); })
            .integer<C>("RequestSpacing", &C::RequestSpacing,
                        [](C &c, qint64 v) { c.SetRequestSpacing(static_cast<int>(v)); });
    return list;
}

MbTcpPort *TVesPortMBTCP::tcp() const
{
    return dynamic_cast<MbTcpPort *>(runningPort());
}

void TVesPortMBTCP::applyEndpoint()
{
    // Each endpoint setter resends all three values, so changing the address keeps the stored port
    // and no-delay.
    if (tcp())
        restartBus([this] { tcp()->SetParameters(m_ipAddr, m_ipPort, m_noDelay); });
}

void TVesPortMBTCP::SetIpAddr(const QString &address)
{
    if (address == m_ipAddr)
        return;
    m_ipAddr = address;
    applyEndpoint();
}

void TVesPortMBTCP::SetIpPort(int port)
{
    // The port number is stored unchecked.
    if (port == m_ipPort)
        return;
    m_ipPort = port;
    applyEndpoint();
}

void TVesPortMBTCP::SetNoDelay(bool on)
{
    if (on == m_noDelay)
        return;
    m_noDelay = on;
    applyEndpoint();
}

void TVesPortMBTCP::SetTimeoutConnect(int ms)
{
    m_timeoutConnect = std::max(0, ms);
    // The two time-outs always travel as a pair, so setting one also resends the stored other.
    if (auto *port = tcp())
        port->SetTimeouts(m_timeoutConnect, m_timeoutReceive);
}

void TVesPortMBTCP::SetTimeoutReceive(int ms)
{
    m_timeoutReceive = std::max(0, ms);
    if (auto *port = tcp())
        port->SetTimeouts(m_timeoutConnect, m_timeoutReceive);
}

void TVesPortMBTCP::SetRequestSpacing(int ms)
{
    // Negative spacing becomes 0 here, before the running port sees it.
    m_requestSpacing = std::max(0, ms);
    if (auto *port = tcp())
        port->SetSpacing(m_requestSpacing);
}

std::unique_ptr<VesPort> TVesPortMBTCP::CreatePort() const
{
    // The new port gets the endpoint through its constructor and the time-outs and spacing through
    // setters, so it starts with every stored value.
    auto port = std::make_unique<MbTcpPort>(m_ipAddr, m_ipPort, m_noDelay);
    port->SetTimeouts(m_timeoutConnect, m_timeoutReceive);
    port->SetSpacing(m_requestSpacing);
    return port;
}
