#include "TcpPort.h"

#include "VesLog.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>

TcpPort::TcpPort(const QString &address, int port, bool noDelay)
{
    SetParameters(address, port, noDelay);
}

TcpPort::~TcpPort()
{
    // Freed by the field's clear: the bus has reported its stop, the socket goes quietly.
    dropSocket();
}

QString TcpPort::endpoint() const
{
    return QString::asprintf("%u.%u.%u.%u:%d", (m_ipv4 >> 24) & 0xFFu, (m_ipv4 >> 16) & 0xFFu,
                             (m_ipv4 >> 8) & 0xFFu, m_ipv4 & 0xFFu, m_port);
}

void TcpPort::SetParameters(const QString &address, int port, bool noDelay)
{
    if (!address.isEmpty()) {
        // Only a dotted IPv4 address is taken: a text that is none would make every attempt fail
        // with no hint why, so it keeps the address in force.
        QHostAddress parsed;
        if (parsed.setAddress(address.trimmed()) && parsed.protocol() == QAbstractSocket::IPv4Protocol)
            m_ipv4 = parsed.toIPv4Address();
    }
    if (port > 0)
        m_port = port;
    m_noDelay = noDelay;
}

void TcpPort::SetConnectLimit(int ms)
{
    if (ms >= AcqTiming::TickMs)
        m_connectLimit = AcqTiming::MsToTicks(std::min(ms, MaxConnectMs));
}

int TcpPort::socketErrorCode() const
{
    // Reported as the system's error numbers, which service staff can look up.
    switch (m_socket ? m_socket->error() : QAbstractSocket::UnknownSocketError) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return ECONNRESET;
    case QAbstractSocket::HostNotFoundError:
        return EHOSTUNREACH;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    default:
        return EIO;
    }
}

bool TcpPort::connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

qint64 TcpPort::bytesWaiting() const
{
    return m_socket ? m_socket->bytesAvailable() : 0;
}

void TcpPort::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->readAll();
    m_socket->abort();
    m_socket.reset();
}

int TcpPort::Open()
{
    if (!m_connecting) {
        dropSocket();
        m_socket = std::make_unique<QTcpSocket>();
        if (m_noDelay)
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->connectToHost(QHostAddress(m_ipv4), static_cast<quint16>(m_port));
        if (m_socket->state() == QAbstractSocket::UnconnectedState) {
            VesLog(endpoint() + QStringLiteral(" - Error %1 at connect()").arg(socketErrorCode()));
            m_socket.reset();
            return vrFailed;
        }
        VesLog(endpoint() + QStringLiteral(" connecting..."));
        m_connecting = true;
        m_ticks = 0;
        return vrPending;
    }
    switch (m_socket ? m_socket->state() : QAbstractSocket::UnconnectedState) {
    case QAbstractSocket::ConnectedState:
        VesLog(endpoint() + QStringLiteral(" connected"));
        m_connecting = false;
        return vrDone;
    case QAbstractSocket::UnconnectedState:
        VesLog(endpoint() + QStringLiteral(" - Failed to connect, error %1").arg(socketErrorCode()));
        m_socket.reset();
        m_connecting = false;
        return vrFailed;
    default:
        if (++m_ticks < m_connectLimit)
            return vrPending;
        m_ticks = 0;
        m_connecting = false;
        Close();
        return vrFailed;
    }
}

void TcpPort::Close()
{
    m_length = 0;
    m_connecting = false;
    if (m_socket) {
        m_socket->readAll();
        m_socket->disconnectFromHost();
        dropSocket();
    }
    VesLog(endpoint() + QStringLiteral(" closed"));
}

qint64 TcpPort::Send(const std::uint8_t *data, int size)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    const qint64 n = m_socket->write(reinterpret_cast<const char *>(data), size);
    // Hands the bytes to the system now instead of at the next turn of the event loop.
    m_socket->flush();
    return n;
}

qint64 TcpPort::Receive(std::uint8_t *place, int room)
{
    if (!m_socket)
        return -1;
    if (m_socket->bytesAvailable() <= 0)
        return 0;
    return m_socket->read(reinterpret_cast<char *>(place), room);
}
