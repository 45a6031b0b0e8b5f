#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace DbTest {

// A loopback port whose connection attempts are never answered: the listening socket's backlog is
// full, so the kernel drops further SYNs as a firewall that blackholes a host would.
class BlackholePort
{
public:
    BlackholePort();
    ~BlackholePort();
    int port() const { return m_port; }

private:
    int m_listen = -1;
    std::vector<int> m_fillers;
    int m_port = 0;
};

// A loopback TCP proxy to a server port, on a thread of its own. Armed, it cuts the connection right
// after it passed on a client message containing `marker` (for example "COMMIT"): the server gets the
// message and acts on it, the client never hears the answer. With holdMs, the client is cut as soon
// as it sent the message, and the server gets the message only holdMs later, on the session that is
// still open there: a COMMIT in doubt that lands after the client has tried again. It disarms itself
// after one cut.
class CuttingProxy
{
public:
    explicit CuttingProxy(int serverPort);
    ~CuttingProxy();
    int port() const { return m_port; }
    void arm(const QByteArray &marker, int holdMs = 0);
    // Held messages handed to the server so far.
    int released() const { return m_released.load(); }
    int cuts() const { return m_cuts.load(); }

private:
    void run();

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_cuts{0};
    std::atomic<int> m_released{0};
    std::atomic<int> m_holdMs{0};
    QByteArray m_marker;
    std::thread m_thread;
};

} // namespace DbTest
