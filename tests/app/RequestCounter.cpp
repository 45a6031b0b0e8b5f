/*
 * Implements the loopback relay declared in RequestCounter.h. The constructor opens a listening
 * socket on a free loopback port and a wake pipe, then starts run on its own thread. run accepts
 * each client, opens a matching connection to the upstream port and copies bytes both ways. It
 * cuts the client-to-upstream stream into Modbus TCP requests and stamps each one into m_requests
 * under m_lock, which the query methods also take when reading from other threads. The destructor
 * stops the thread through m_stop and the pipe before closing the sockets.
 */
#include "RequestCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace {
int listenLoopback(int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // On a failed connect the socket is closed and -1 returned; the caller treats a negative
    // result as no upstream.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    // TCP_NODELAY keeps small frames from being held back and coalesced.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a closed peer return an
// error instead of raising SIGPIPE, and any error or zero-byte write returns false.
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

RequestCounter::RequestCounter(int upstreamPort) : m_upstreamPort(upstreamPort)
{
    m_listen = listenLoopback(&m_port);
    // If the pipe fails, both ends are -1. poll ignores a negative descriptor, so the thread then
    // notices m_stop only when its 1 s poll times out.
    if (::pipe(m_wake) != 0)
        m_wake[0] = m_wake[1] = -1;
    // Started last, so run sees m_listen, m_port and m_wake already set.
    m_thread = std::thread([this] { run(); });
}

RequestCounter::~RequestCounter()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        // m_stop alone would be seen only after poll's 1 s timeout; the byte on the pipe wakes
        // poll at once, and run breaks out.
        [[maybe_unused]] auto n = ::write(m_wake[1], &c, 1);
    }
    // Join before closing m_listen and the pipe, so the thread never polls a closed descriptor.
    m_thread.join();
    ::close(m_listen);
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

int RequestCounter::count() const
{
    // Locked because run appends to m_requests from its own thread.
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_requests.size());
}

int RequestCounter::countBetween(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                          [&](Clock::time_point t) { return t >= from && t <= to; }));
}

double RequestCounter::longestGapMs(Clock::time_point from, Clock::time_point to) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Times are in arrival order, since only run appends them from a steady clock. Example: from =
    // 0, requests at 100 and 400 ms, to = 1000 ms gives gaps of 100, 300 and 600, so the result is
    // 600. With no request in range, the result is to - from.
    Clock::time_point last = from;
    Clock::duration longest{0};
    for (Clock::time_point t : m_requests) {
        if (t < from || t > to)
            continue;
        longest = std::max(longest, t - last);
        last = t;
    }
    longest = std::max(longest, to - last);
    return std::chrono::duration<double, std::milli>(longest).count();
}

void RequestCounter::run()
{
    // client fd -> (upstream fd, bytes of a request not yet complete)
    struct Pair
    {
        int upstream;
        std::vector<unsigned char> pending;
    };
    // Keyed by client descriptor; each pair's two descriptors are closed together by closePair.
    std::map<int, Pair> pairs;
    auto closePair = [&pairs](int client) {
        auto it = pairs.find(client);
        if (it == pairs.end())
            return;
        ::close(it->second.upstream);
        ::close(client);
        pairs.erase(it);
    };
    char buffer[4096];
    while (!m_stop) {
        // Rebuilt on every pass, since pairs change. Slot 0 is the listener and slot 1 the wake
        // pipe; after that, client and upstream alternate, so fds[i] and fds[i+1] belong to one
        // pair.
        std::vector<pollfd> fds;
        fds.push_back({m_listen, POLLIN, 0});
        fds.push_back({m_wake[0], POLLIN, 0});
        for (const auto &[client, pair] : pairs) {
            fds.push_back({client, POLLIN, 0});
            fds.push_back({pair.upstream, POLLIN, 0});
        }
        // The 1 s timeout lets the loop recheck m_stop; errors and timeouts simply start the next
        // pass.
        if (::poll(fds.data(), fds.size(), 1000) <= 0)
            continue;
        // Any event on the wake pipe, including hang-up, ends the loop.
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                const int upstream = connectLoopback(m_upstreamPort);
                // A client with no upstream connection is dropped at once.
                if (upstream < 0) {
                    ::close(client);
                } else {
                    const int one = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    pairs[client] = Pair{upstream, {}};
                }
            }
        }
        // Failed pairs are closed only after the scan, so no descriptor still listed in fds is
        // closed while later slots are being read.
        std::vector<int> broken;
        for (std::size_t i = 2; i + 1 < fds.size(); i += 2) {
            const int client = fds[i].fd;
            auto it = pairs.find(client);
            if (it == pairs.end())
                continue;
            Pair &pair = it->second;
            // POLLHUP and POLLERR also lead to recv, whose zero or negative result marks the pair
            // broken.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                // Bytes are forwarded before they are counted, so the relay never waits for a
                // whole frame.
                if (n <= 0 || !sendAll(pair.upstream, buffer, n)) {
                    broken.push_back(client);
                    continue;
                }
                // Modbus TCP: a 7-byte header whose bytes 4-5 give the length of the rest after byte 6.
                pair.pending.insert(pair.pending.end(), buffer, buffer + n);
                const auto now = Clock::now();
                // Example: bytes 4-5 of 0 and 6 give a 12-byte frame; with 15 bytes pending, one
                // request is counted and 3 bytes wait for the next read. Every request completed
                // by one recv gets the same time now.
                while (pair.pending.size() >= 6) {
                    const std::size_t length = (std::size_t(pair.pending[4]) << 8) | pair.pending[5];
                    if (pair.pending.size() < 6 + length)
                        break;
                    pair.pending.erase(pair.pending.begin(),
                                       pair.pending.begin() + static_cast<std::ptrdiff_t>(6 + length));
                    std::lock_guard<std::mutex> lock(m_lock);
                    m_requests.push_back(now);
                }
            }
            // Replies are copied back to the client unchanged and are never counted.
            if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(pair.upstream, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(client, buffer, n))
                    broken.push_back(client);
            }
        }
        for (int client : broken)
            closePair(client);
    }
    // On exit every remaining pair is closed; the listener and the pipe are left to the
    // destructor.
    while (!pairs.empty())
        closePair(pairs.begin()->first);
}
