#pragma once

#include <array>

class VesPort;
class VesReq;

// Drives one running port and the requests registered with it, one short step per tick: opens the
// port, gives every active request its turn, sends, collects the answer, pauses, and reopens the port
// after a failure. Neither port nor requests are owned.
class VesBus
{
public:
    static constexpr int TableSize = 256;

    enum State : int { bsStopped = 0, bsOpening = 1, bsSending = 2, bsExchanging = 3 };

    struct Status
    {
        bool connected = false;
        int lastSent = 0;
        int lastAnswer = 0;
    };

    explicit VesBus(VesPort *port) : m_port(port) {}
    VesBus(const VesBus &) = delete;
    VesBus &operator=(const VesBus &) = delete;

    // Into the first empty slot; dropped when the table is full.
    bool AddRequest(VesReq *request);
    // Pause after every transaction: min(ms, 5000) / 30 ticks.
    void SetPause(int ms);
    void Start();
    void Stop();
    void Step();
    Status GetStatus() const { return {m_connected, m_lastSent, m_lastAnswer}; }

    VesPort *port() const { return m_port; }
    int state() const { return m_state; }
    int currentIndex() const { return m_current; }
    int pauseTicks() const { return m_pause; }
    int waitTicks() const { return m_wait; }
    int requestCount() const;
    VesReq *request(int index) const { return (index >= 0 && index < TableSize) ? m_table[index] : nullptr; }

private:
    void failPort();
    void notifyAll(int code);
    void advance();

    VesPort *m_port = nullptr;
    bool m_connected = false;
    int m_lastSent = 0;
    int m_lastAnswer = 0;
    int m_state = bsStopped;
    std::array<VesReq *, TableSize> m_table{};
    int m_current = 0;
    int m_pause = 0;
    int m_wait = 0;
};
