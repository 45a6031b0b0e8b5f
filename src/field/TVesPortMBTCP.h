#pragma once

#include "AcqTiming.h"
#include "TVesPort.h"

#include <QString>

class MbTcpPort;

// Modbus TCP client of one server; the terminals behind it are told apart by unit identifier.
class TVesPortMBTCP : public TVesPort
{
    SR_CLASS(TVesPortMBTCP)
public:
    QString IpAddr() const { return m_ipAddr; }
    int IpPort() const { return m_ipPort; }
    int TimeoutConnect() const { return m_timeoutConnect; }
    int TimeoutReceive() const { return m_timeoutReceive; }
    bool NoDelay() const { return m_noDelay; }
    int RequestSpacing() const { return m_requestSpacing; }

    // Address, port and no-delay restart the bus on a change (an empty address keeps the running
    // port's address). A port outside 1..65535 is kept as written and refused by the running port,
    // which then polls nothing on this line, as for a mistyped address.
    void SetIpAddr(const QString &address);
    void SetIpPort(int port);
    void SetNoDelay(bool on);
    // Both time-outs go to the running port at once; below one tick (30 ms) it keeps its value.
    void SetTimeoutConnect(int ms);
    void SetTimeoutReceive(int ms);
    // Least time between two requests to one terminal (unit id), so that a fast network does not
    // flood a device; negative becomes 0, the running port takes it at once (at most 10000 ms).
    void SetRequestSpacing(int ms);

    std::unique_ptr<VesPort> CreatePort() const override;

private:
    MbTcpPort *tcp() const;
    void applyEndpoint();

    QString m_ipAddr = QStringLiteral("127.0.0.1");
    int m_ipPort = 502;
    int m_timeoutConnect = 3000;
    int m_timeoutReceive = 1000;
    bool m_noDelay = false;
    int m_requestSpacing = AcqTiming::TimerPeriodMs; // one tick
};
