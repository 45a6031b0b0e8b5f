#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>

#include "UnitBackoff.h"

class BusWakeTimer;
class VesPort;
class VesReq;

// Drives one running port and the requests registered with it, one short step per tick: opens the
// port, gives every active request its turn, sends, collects the answer, pauses, and reopens the port
// after a failure. Neither port nor requests are owned.
//
// On an event-driven port the bus also acts between ticks: an answer that the port reports complete
// ends the exchange at once, and the next request goes out as soon as the line's silence, the pause
// and the port's spacing per unit allow, instead of on a later tick. Everything that does not end that
// way (no answer, a damaged or short one, a port failure) still follows the tick rules.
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

    // Requests per second over the last sampling period, and the share of that period in which the
    // line carried bytes (requests and answers at the port's baud rate and character size; on a line
    // without a speed of its own, TCP, the time from each request to its answer).
    struct Traffic
    {
        bool sampled = false;
        double rate = 0;         // completed requests per second
        double lineShare = 0;    // 0..1
        bool turnaround = false; // the share includes a measured turnaround (event-driven ports)
    };

    explicit VesBus(VesPort *port);
    ~VesBus();
    VesBus(const VesBus &) = delete;
    VesBus &operator=(const VesBus &) = delete;

    // Into the first empty slot; dropped when the table is full.
    bool AddRequest(VesReq *request);
    // Pause after every transaction: min(ms, 5000) / 30 ticks.
    void SetPause(int ms);
    // Takes the port's pacing (event-driven or by ticks) as it is at the start.
    void Start();
    void Stop();
    void Step();
    Status GetStatus() const { return {m_connected, m_lastSent, m_lastAnswer}; }

    // Closes the sampling period: the rate since the previous call. The field calls it once per
    // processing cycle.
    void SampleTraffic();
    Traffic traffic() const { return m_traffic; }
    // Exchanges that sent a request and ended (answered or not) since the bus was made.
    std::uint64_t transactions() const { return m_transactions; }
    // Of those, the exchanges that got an answer; the rest failed (no answer, damaged, port down).
    std::uint64_t answered() const { return m_answered; }
    const UnitBackoff &backoff() const { return m_backoff; }

    VesPort *port() const { return m_port; }
    bool eventDriven() const { return m_event; }
    int state() const { return m_state; }
    int currentIndex() const { return m_current; }
    int pauseTicks() const { return m_pause; }
    int waitTicks() const { return m_wait; }
    int requestCount() const;
    VesReq *request(int index) const { return (index >= 0 && index < TableSize) ? m_table[index] : nullptr; }

private:
    using Clock = std::chrono::steady_clock;

    void proceed();
    void finish(VesReq *req, int result, bool chain);
    void onReady();
    bool sendDue(const VesReq *req);
    void failPort();
    void notifyAll(int code);
    void advance();
    void account(int answer, Clock::time_point now);
    void judgeUnit(const VesReq *req, int answer);
    bool heldBack(const VesReq *req) const;

    VesPort *m_port = nullptr;
    bool m_connected = false;
    int m_lastSent = 0;
    int m_lastAnswer = 0;
    int m_state = bsStopped;
    std::array<VesReq *, TableSize> m_table{};
    int m_current = 0;
    int m_pause = 0;
    int m_wait = 0;

    // Event-driven pacing.
    bool m_event = false;
    std::unique_ptr<BusWakeTimer> m_sendTimer;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // the port's handler outlives no bus
    Clock::time_point m_answerEnd{};
    Clock::time_point m_sentAt{};
    std::array<Clock::time_point, 256> m_unitSent{};

    // Traffic counters and the last sample.
    std::uint64_t m_transactions = 0;
    std::uint64_t m_answered = 0;
    std::uint64_t m_wireUs = 0;
    std::int64_t m_minTurnUs = -1;
    Clock::time_point m_sampleAt{};
    std::uint64_t m_sampleTransactions = 0;
    std::uint64_t m_sampleAnswered = 0;
    std::uint64_t m_sampleWireUs = 0;
    std::int64_t m_lastTurnUs = -1;
    Traffic m_traffic;

    UnitBackoff m_backoff;
};
