#pragma once

#include "AcqTiming.h"
#include "FieldReactor.h"
#include "THostResolver.h"
#include "VesPort.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

// A TCP client connection to an IPv4 address or a host name on a non-blocking socket of the system.
// Connecting (after looking the name up, THostResolver) is split into one check per tick; sending and
// receiving never wait. Paced by ticks, the socket is polled by the bus itself, not watched by the
// event loop: with dozens of buses the loop would otherwise wake for every answer. An event-driven
// port has the field reactor watch the connected socket for reading, so that an answer is taken the
// moment it arrives.
class TcpPort : public VesPort
{
public:
    static constexpr int MaxConnectMs = 30000;

    TcpPort(const QString &address = QStringLiteral("127.0.0.1"), int port = 502, bool noDelay = false);
    ~TcpPort() override;

    int Open() override;
    void Close() override;

    // Take effect at the next connection: a non-empty text replaces the address; the port and the
    // no-delay switch are always taken. A text that is neither a dotted IPv4 address nor a host name,
    // or a port outside 1..65535, makes every connection fail (logged once) rather than reach some
    // other device or service.
    void SetParameters(const QString &address, int port, bool noDelay);
    // The limit becomes ms / 30 ticks for ms of at least 30 (at most 30000 ms counts); smaller values
    // keep it.
    void SetConnectLimit(int ms);

    QString endpoint() const;                       // "a.b.c.d:port" or "name:port" as the log texts show it
    QString hostName() const { return m_hostName; } // empty for a dotted address
    bool addressValid() const { return m_badAddress.isEmpty(); }
    bool portValid() const { return portInRange(m_port); }
    std::uint32_t ipv4() const { return m_ipv4; }
    int port() const { return m_port; }
    bool noDelay() const { return m_noDelay; }
    int connectLimitTicks() const { return m_connectLimit; }
    bool connecting() const { return m_connecting; }
    bool connected() const { return m_socket >= 0 && !m_connecting; }
    // Bytes received and not yet read (for the field monitor and tests).
    qint64 bytesWaiting() const;

protected:
    bool socketValid() const { return m_socket >= 0; }
    // Bytes handed to the system, or negative when the connection cannot take them.
    qint64 Send(const std::uint8_t *data, int size);
    // Bytes read; 0 when nothing has arrived or the peer has closed; negative on error. A closed
    // peer also stops the read notifications, which would otherwise fire without end.
    qint64 Receive(std::uint8_t *place, int room);

private:
    static bool portInRange(int port) { return port >= 1 && port <= 0xFFFF; }
    bool refused();
    void closeSocket();
    void watchSocket();
    int startConnect();
    int checkConnect();

    int m_socket = -1;
    QString m_hostName;
    QString m_badAddress;
    bool m_refusalLogged = false;
    bool m_resolving = false;
    std::unique_ptr<THostResolver> m_resolver;
    std::uint32_t m_ipv4 = 0x7F000001u;
    int m_port = 502;
    bool m_noDelay = false;
    int m_connectLimit = AcqTiming::MsToTicks(5000);
    int m_ticks = 0;
    bool m_connecting = false;
    QPointer<FieldReactor> m_reactor; // watching the socket
};
