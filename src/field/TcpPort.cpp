#include "TcpPort.h"

#include "SocketErrorText.h"
#include "VesLog.h"

#include <algorithm>
#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

TcpPort::TcpPort(const QString &address, int port, bool noDelay)
{
    SetParameters(address, port, noDelay);
}

TcpPort::~TcpPort()
{
    // Freed by the field's clear: the bus has reported its stop, the socket goes quietly.
    closeSocket();
}

QString TcpPort::endpoint() const
{
    if (!m_badAddress.isEmpty())
        return m_badAddress + QStringLiteral(":%1").arg(m_port);
    if (!m_hostName.isEmpty())
        return m_hostName + QStringLiteral(":%1").arg(m_port);
    return QString::asprintf("%u.%u.%u.%u:%d", (m_ipv4 >> 24) & 0xFFu, (m_ipv4 >> 16) & 0xFFu,
                             (m_ipv4 >> 8) & 0xFFu, m_ipv4 & 0xFFu, m_port);
}

void TcpPort::SetParameters(const QString &address, int port, bool noDelay)
{
    std::uint32_t ipv4 = 0;
    switch (THostResolver::Classify(address, &ipv4)) {
    case THostResolver::Kind::Empty:
        break;
    case THostResolver::Kind::Ipv4:
        m_ipv4 = ipv4;
        m_hostName.clear();
        m_badAddress.clear();
        break;
    case THostResolver::Kind::HostName:
        m_hostName = address.trimmed();
        m_badAddress.clear();
        break;
    case THostResolver::Kind::Invalid:
        // Polling the address in force instead would send another device's values to this line's
        // conveyors: nothing is polled until the address is corrected.
        m_badAddress = address.trimmed();
        m_hostName.clear();
        break;
    }
    // A number beyond 65535 would be cut to 16 bits on the wire and reach some other service, and
    // keeping the port in force instead would poll whatever listens there: both are refused.
    m_port = port;
    m_refusalLogged = false;
    m_noDelay = noDelay;
}

void TcpPort::SetConnectLimit(int ms)
{
    if (ms >= AcqTiming::TickMs)
        m_connectLimit = AcqTiming::MsToTicks(std::min(ms, MaxConnectMs));
}

qint64 TcpPort::bytesWaiting() const
{
    int n = 0;
    if (m_socket < 0 || ::ioctl(m_socket, FIONREAD, &n) != 0)
        return 0;
    return n;
}

void TcpPort::watchSocket()
{
    if (m_reactor)
        m_reactor->unwatch(m_socket);
    m_reactor = nullptr;
    if (!m_eventDriven || m_socket < 0)
        return;
    FieldReactor *reactor = FieldReactor::current();
    if (reactor && reactor->watch(m_socket, [this] { notifyReady(); }))
        m_reactor = reactor;
}

void TcpPort::closeSocket()
{
    if (m_reactor)
        m_reactor->unwatch(m_socket);
    m_reactor = nullptr;
    if (m_socket < 0)
        return;
    ::close(m_socket);
    m_socket = -1;
}

int TcpPort::Open()
{
    if (!m_connecting && !m_resolving) {
        closeSocket();
        if (refused())
            return vrFailed;
        if (m_hostName.isEmpty())
            return startConnect();
        // The name is looked up again at every connection; the look-up counts into the connect limit.
        if (!m_resolver)
            m_resolver = std::make_unique<THostResolver>();
        m_resolver->Start(m_hostName);
        m_resolving = true;
        m_ticks = 0;
        return vrPending;
    }
    if (m_resolving) {
        switch (m_resolver->state()) {
        case THostResolver::State::Resolved:
            m_resolving = false;
            m_ipv4 = m_resolver->address();
            return startConnect();
        case THostResolver::State::Failed:
        case THostResolver::State::Idle:
            m_resolving = false;
            VesLog(endpoint() + QStringLiteral(" - Адрес не найден: %1").arg(m_resolver->error()));
            return vrFailed;
        case THostResolver::State::Resolving:
            break;
        }
        if (++m_ticks < m_connectLimit)
            return vrPending;
        m_resolver->Abort();
        m_resolving = false;
        m_ticks = 0;
        VesLog(endpoint() + QStringLiteral(" - Адрес не найден за отведенное время"));
        return vrFailed;
    }
    return checkConnect();
}

bool TcpPort::refused()
{
    QString why;
    if (!m_badAddress.isEmpty())
        why = QStringLiteral("Неверный адрес \"%1\"").arg(m_badAddress);
    else if (!portInRange(m_port))
        why = QStringLiteral("Неверный порт %1").arg(m_port);
    else
        return false;
    if (!m_refusalLogged)
        VesLog(endpoint() + QStringLiteral(" - %1: опрос не ведется").arg(why));
    m_refusalLogged = true;
    return true;
}

int TcpPort::startConnect()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_socket < 0) {
        VesLog(endpoint() +
               QStringLiteral(" - ошибка %1 при создании сокета: %2").arg(errno).arg(SocketErrorText(errno)));
        return vrFailed;
    }
    if (m_noDelay) {
        const int on = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m_ipv4);
    to.sin_port = htons(static_cast<std::uint16_t>(m_port));
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 &&
        errno != EINPROGRESS) {
        VesLog(endpoint() +
               QStringLiteral(" - ошибка %1 при подключении: %2").arg(errno).arg(SocketErrorText(errno)));
        closeSocket();
        return vrFailed;
    }
    VesLog(endpoint() + QStringLiteral(" подключение..."));
    m_connecting = true;
    m_ticks = 0;
    return vrPending;
}

int TcpPort::checkConnect()
{
    // The pending error of the socket is read along with its writability, so a refused connection is
    // reported with its error at once instead of being waited out to the connect limit as if nobody
    // answered; the bus waits its usual 200 ticks either way.
    pollfd p{m_socket, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 0);
    int error = 0;
    if (ready > 0) {
        socklen_t len = sizeof error;
        if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
        if (error == 0 && (p.revents & POLLOUT)) {
            VesLog(endpoint() + QStringLiteral(" подключен"));
            m_connecting = false;
            watchSocket();
            return vrDone;
        }
    } else if (ready < 0) {
        error = errno;
    }
    if (error != 0) {
        VesLog(endpoint() + QStringLiteral(" - не удалось подключиться, ошибка %1: %2")
                                .arg(error)
                                .arg(SocketErrorText(error)));
        closeSocket();
        m_connecting = false;
        return vrFailed;
    }
    if (++m_ticks < m_connectLimit)
        return vrPending;
    m_ticks = 0;
    m_connecting = false;
    Close();
    return vrFailed;
}

void TcpPort::Close()
{
    m_length = 0;
    m_connecting = false;
    if (m_resolving) {
        m_resolver->Abort();
        m_resolving = false;
    }
    if (m_socket >= 0) {
        // Whatever is still waiting is dropped so that the close is orderly, then both directions go.
        char drop[BufferSize];
        ::recv(m_socket, drop, sizeof drop, MSG_DONTWAIT);
        ::shutdown(m_socket, SHUT_RDWR);
        closeSocket();
    }
    VesLog(endpoint() + QStringLiteral(" закрыт"));
}

qint64 TcpPort::Send(const std::uint8_t *data, int size)
{
    if (m_socket < 0)
        return -1;
    return ::send(m_socket, data, static_cast<std::size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
}

qint64 TcpPort::Receive(std::uint8_t *place, int room)
{
    if (m_socket < 0)
        return -1;
    const ssize_t n = ::recv(m_socket, place, static_cast<std::size_t>(room), MSG_DONTWAIT);
    if (n == 0 && room > 0 && m_reactor)
        m_reactor->setEnabled(m_socket, false);
    if (n >= 0)
        return n; // 0: the peer has closed, which looks like an empty poll
    return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}
