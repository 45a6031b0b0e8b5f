/*
 * Makes two kinds of loopback TCP faults for the database tests. BlackholePort listens on a free
 * loopback port whose tiny backlog is filled at once, so later connection attempts get no answer.
 * CuttingProxy accepts clients on its own port, opens one blocking server connection per client
 * and relays bytes both ways on its own thread, polling every 20 ms. After arm, the first client
 * message containing the marker either is delivered to the server only after holdMs with the
 * client already dropped, or is forwarded while the server's answers are withheld until both sides
 * are closed 300 ms later.
 */
#include "NetFaults.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>

namespace DbTest {
namespace {
// Binding port 0 lets the kernel choose a free port, which getsockname then reports back through
// port.
int listenLoopback(int backlog, int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// A non-blocking connect that returns EINPROGRESS counts as success, so the descriptor may come
// back before its handshake completes; -1 on any other failure.
int connectLoopback(int port, bool blocking)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!blocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Loops over partial sends; MSG_NOSIGNAL turns a send to a closed peer into an error instead of
// SIGPIPE, and false is returned on error or a zero-byte write.
bool sendAll(int fd, const char *data, ssize_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}
} // namespace

BlackholePort::BlackholePort()
{
    m_listen = listenLoopback(0, &m_port);
    // Fill the backlog; the handshakes of these complete, every later SYN is dropped.
    for (int i = 0; i < 4; ++i)
        m_fillers.push_back(connectLoopback(m_port, false));
    ::usleep(100 * 1000);
}

BlackholePort::~BlackholePort()
{
    for (int fd : m_fillers)
        if (fd >= 0)
            ::close(fd);
    ::close(m_listen);
}

CuttingProxy::CuttingProxy(int serverPort) : m_serverPort(serverPort)
{
    m_listen = listenLoopback(16, &m_port);
    // If the pipe fails both ends are -1, so the destructor skips the wake write and the loop
    // notices m_stop within the 20 ms poll timeout.
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    m_thread = std::thread([this] { run(); });
}

CuttingProxy::~CuttingProxy()
{
    // m_stop is set before the wake byte, so a poll woken by the pipe sees it and leaves the loop
    // before join.
    m_stop = true;
    if (m_wake[1] >= 0)
        (void)!::write(m_wake[1], "x", 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// holdMs above 0 selects hold mode, otherwise cut mode; run clears m_armed at the marked message,
// so one arm affects one message.
void CuttingProxy::arm(const QByteArray &marker, int holdMs)
{
    m_marker = marker;
    m_holdMs = holdMs;
    m_armed = true;
}

void CuttingProxy::run()
{
    using Clock = std::chrono::steady_clock;
    struct Pair
    {
        int client, server;
        bool cutting = false;
        Clock::time_point cutAt;
        QByteArray held; // a message the server gets at releaseAt; the client is gone by then
        Clock::time_point releaseAt;
        bool releasing = false;
        Clock::time_point closeAt;
    };
    std::vector<Pair> pairs;
    char buf[65536];
    while (!m_stop) {
        // Rebuilt each round: index 0 is the listener, 1 the wake pipe, then pair i's client and
        // server at 2+2i and 3+2i.
        std::vector<pollfd> fds;
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({m_wake[0], POLLIN, 0});
        for (const Pair &p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 20);
        if (fds[0].revents & POLLIN) {
            const int c = ::accept(m_listen, nullptr, nullptr);
            // Each client gets its own server connection; if either side fails, both are closed
            // and nothing is kept.
            const int s = connectLoopback(m_serverPort, true);
            if (c >= 0 && s >= 0)
                pairs.push_back({c, s});
            else {
                if (c >= 0)
                    ::close(c);
                if (s >= 0)
                    ::close(s);
            }
        }
        const auto now = Clock::now();
        std::vector<Pair> alive;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Pairs are copied; survivors go to alive, which replaces pairs after the round.
            Pair p = pairs[i];
            bool closed = false;
            // A pair accepted in this round has no entries yet.
            const std::size_t at = 2 + 2 * i;
            const short cr = at < fds.size() ? fds[at].revents : 0;
            const short sr = at + 1 < fds.size() ? fds[at + 1].revents : 0;
            if (p.client >= 0 && (cr & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.client, buf, sizeof buf, 0);
                const bool marked =
                    n > 0 && m_armed && !p.cutting && QByteArray::fromRawData(buf, n).contains(m_marker);
                // With holdMs 4000, a marked message at time t drops the client at t, reaches the
                // server at t+4 s, and the server side closes at t+5 s.
                if (marked && m_holdMs.load() > 0) {
                    // The client loses the connection now; the server's session stays, waiting.
                    p.held = QByteArray(buf, n);
                    p.releaseAt = now + std::chrono::milliseconds(m_holdMs.load());
                    m_armed = false;
                    ++m_cuts;
                    ::shutdown(p.client, SHUT_RDWR);
                    ::close(p.client);
                    p.client = -1;
                } else if (n <= 0 || !sendAll(p.server, buf, n)) {
                    closed = true;
                } else if (marked) {
                    // The server has the message; its answer is held back until the cut.
                    p.cutting = true;
                    // Cut mode: the answer is never relayed because forwarding skips cutting
                    // pairs, and at cutAt both sides are closed and counted in m_cuts.
                    p.cutAt = now + std::chrono::milliseconds(300);
                    m_armed = false;
                }
            }
            if (!closed && (sr & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(p.server, buf, sizeof buf, 0);
                if (n <= 0)
                    closed = true;
                else if (!p.cutting && p.client >= 0 && !sendAll(p.client, buf, n))
                    closed = true;
            }
            // The held message goes out once releaseAt passes; the server connection then stays
            // open one more second before closing.
            if (!closed && !p.held.isEmpty() && now >= p.releaseAt) {
                closed = !sendAll(p.server, p.held.constData(), p.held.size());
                p.held.clear();
                p.releasing = true;
                p.closeAt = now + std::chrono::milliseconds(1000);
                ++m_released;
            }
            if (p.releasing && now >= p.closeAt)
                closed = true;
            if (p.cutting && now >= p.cutAt) {
                ++m_cuts;
                closed = true;
            }
            if (closed) {
                if (p.client >= 0) {
                    ::shutdown(p.client, SHUT_RDWR);
                    ::close(p.client);
                }
                ::close(p.server);
            } else {
                alive.push_back(p);
            }
        }
        pairs = std::move(alive);
    }
    // On stop, sockets of pairs still open are closed here.
    for (const Pair &p : pairs) {
        if (p.client >= 0)
            ::close(p.client);
        ::close(p.server);
    }
}

} // namespace DbTest
