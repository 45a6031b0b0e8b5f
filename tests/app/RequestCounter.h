#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

// A loopback relay between the workstation and a Modbus TCP peer, on a thread of its own, that notes
// when each request passes. The workstation polls its terminals on the GUI thread, so the longest gap
// between two requests is the longest time the window was not served - measured from outside it.
class RequestCounter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit RequestCounter(int upstreamPort);
    ~RequestCounter();
    RequestCounter(const RequestCounter &) = delete;
    RequestCounter &operator=(const RequestCounter &) = delete;

    int port() const { return m_port; }
    int count() const;
    // The longest time in ms without a request within [from, to], the ends counting as the edges of
    // the first and last gap: a window that stopped polling shows the whole time it stood.
    double longestGapMs(Clock::time_point from, Clock::time_point to) const;
    // Requests that passed within [from, to].
    int countBetween(Clock::time_point from, Clock::time_point to) const;

private:
    void run();

    int m_upstreamPort;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::vector<Clock::time_point> m_requests;
    std::thread m_thread;
};
