#include "VesBus.h"

#include "AcqTiming.h"
#include "BusWakeTimer.h"
#include "VesPort.h"
#include "VesReq.h"

#include <algorithm>

VesBus::VesBus(VesPort *port) : m_port(port) {}

// The port keeps a handler that refers to this bus; it checks the bus's token, so a port that lives
// on after its bus calls nothing.
VesBus::~VesBus() = default;

bool VesBus::AddRequest(VesReq *request)
{
    for (auto &slot : m_table) {
        if (!slot) {
            slot = request;
            return true;
        }
    }
    return false;
}

int VesBus::requestCount() const
{
    return static_cast<int>(
        std::count_if(m_table.begin(), m_table.end(), [](VesReq *r) { return r != nullptr; }));
}

void VesBus::SetPause(int ms)
{
    m_pause = AcqTiming::MsToTicks(std::max(0, std::min(ms, AcqTiming::MaxPauseMs)));
}

void VesBus::Start()
{
    if (m_state != bsStopped || !m_port)
        return;
    m_current = 0;
    m_wait = 0;
    m_event = m_port->eventDriven();
    if (m_event) {
        if (!m_sendTimer) {
            m_sendTimer = std::make_unique<BusWakeTimer>([this] {
                if (m_state == bsSending && m_wait == 0)
                    proceed();
            });
        }
        std::weak_ptr<int> alive = m_alive;
        m_port->SetReadyHandler([this, alive] {
            if (!alive.expired())
                onReady();
        });
    } else {
        m_port->SetReadyHandler(nullptr);
    }
    if (m_table[0])
        m_state = bsOpening;
}

void VesBus::Stop()
{
    m_state = bsStopped;
    m_backoff.clear();
    if (m_sendTimer)
        m_sendTimer->stop();
    if (m_port)
        m_port->Close();
    notifyAll(VesReq::beBusDown);
    m_connected = false;
    m_lastSent = 0;
    m_lastAnswer = 0;
}

void VesBus::notifyAll(int code)
{
    for (VesReq *r : m_table) {
        if (!r)
            break;
        r->OnBusEvent(code);
    }
}

void VesBus::failPort()
{
    if (m_sendTimer)
        m_sendTimer->stop();
    m_port->Close();
    m_connected = false;
    m_lastSent = 0;
    m_lastAnswer = 0;
    notifyAll(VesReq::beBusDown);
    m_wait = AcqTiming::PortFailWaitTicks;
    m_state = bsOpening;
}

bool VesBus::heldBack(const VesReq *req) const
{
    return m_backoff.anyHeld() && req->isActive() && m_backoff.held(req->address(), Clock::now());
}

void VesBus::advance()
{
    // The next active request whose terminal is not held back; when every active one is held, the
    // first of them waits for its hold to end.
    int held = -1;
    for (int tries = 0; tries < TableSize; ++tries) {
        m_current = (m_current + 1) % TableSize;
        if (!m_table[m_current])
            m_current = 0;
        const VesReq *req = m_table[m_current];
        if (req && req->isActive()) {
            if (!heldBack(req))
                return;
            if (held < 0)
                held = m_current;
        }
    }
    m_current = held < 0 ? 0 : held;
}

void VesBus::Step()
{
    if (m_state == bsStopped || !m_port)
        return;
    if (m_wait > 0) {
        --m_wait;
        return;
    }
    proceed();
}

bool VesBus::sendDue(const VesReq *req)
{
    const Clock::time_point now = Clock::now();
    Clock::time_point due = m_answerEnd + std::chrono::microseconds(m_port->SilenceUs());
    if (const int spacing = m_port->SpacingUs(); spacing > 0)
        due = std::max(due, m_unitSent[static_cast<std::size_t>(req->address() & 0xFF)] +
                                std::chrono::microseconds(spacing));
    if (now >= due)
        return true;
    m_sendTimer->start(due - now);
    return false;
}

void VesBus::proceed()
{
    VesReq *req = m_table[m_current];
    if (!req)
        return;
    if (m_state != bsOpening && m_state != bsSending && m_state != bsExchanging)
        m_state = bsOpening;

    if (m_state == bsOpening) {
        if (!m_connected) {
            const int opened = m_port->Open();
            if (opened == vrPending)
                return;
            if (opened != vrDone) {
                notifyAll(VesReq::beBusDown);
                m_connected = false;
                m_lastSent = 0;
                m_lastAnswer = 0;
                m_wait = AcqTiming::PortFailWaitTicks;
                return;
            }
            m_connected = true;
        }
        m_state = bsSending;
        m_port->Reset();
        m_answerEnd = Clock::time_point{}; // a line just opened owes no silence
    }

    bool sentNow = false;
    if (m_state == bsSending) {
        if (heldBack(req)) {
            // Another terminal may have become active meanwhile; otherwise a later tick tries again.
            advance();
            req = m_table[m_current];
            if (!req || heldBack(req))
                return;
        }
        if (m_event && req->isActive() && !sendDue(req))
            return;
        const int length = req->isActive() ? req->MakeRequest(m_port->Buffer()) : 0;
        m_port->SetLength(length);
        m_lastSent = length;
        m_state = bsExchanging;
        sentNow = true;
        if (length > 0) {
            m_sentAt = Clock::now();
            if (m_event)
                m_unitSent[static_cast<std::size_t>(req->address() & 0xFF)] = m_sentAt;
        }
    }

    // Exchanging.
    int result = vrDone;
    if (req->isActive()) {
        result = m_port->Exchange();
    } else {
        // The request went inactive (or had nothing to send): whatever the port was doing for it is
        // abandoned, or the next request would find the port still waiting with this length set and
        // take its own request bytes for an answer.
        m_port->Reset();
    }
    if (result == vrPending)
        return;
    finish(req, result, !sentNow);
}

void VesBus::onReady()
{
    if (m_state == bsStopped)
        return;
    VesReq *req = m_table[m_current];
    const bool awaited = m_state == bsExchanging && m_wait == 0 && req && req->isActive();
    // Bytes nobody awaits are still taken, so that the port can drop late answers.
    const int result = m_port->Collect();
    if (!awaited || result == vrPending)
        return;
    finish(req, result, true);
}

void VesBus::account(int answer, Clock::time_point now)
{
    ++m_transactions;
    // The request went over the line whether or not an answer came back. A line without a speed of
    // its own (TCP) is taken from the request until its answer or its timeout.
    const int wire = m_port->WireUs(m_lastSent, std::max(answer, 0));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(now - m_sentAt).count();
    if (wire > 0)
        m_wireUs += static_cast<std::uint64_t>(wire);
    else if (m_sentAt != Clock::time_point{})
        m_wireUs += static_cast<std::uint64_t>(std::max<std::int64_t>(took, 0));
    if (answer <= 0)
        return;
    ++m_answered;
    if (!m_event)
        return;
    const std::int64_t turn = std::max<std::int64_t>(0, took - wire);
    if (m_minTurnUs < 0 || turn < m_minTurnUs)
        m_minTurnUs = turn;
}

void VesBus::judgeUnit(const VesReq *req, int answer)
{
    const Clock::time_point now = Clock::now();
    const int unit = req->address();
    if (answer > 0) {
        m_backoff.answered(unit, now);
        return;
    }
    if (!m_backoff.failed(unit, now - m_sentAt, now))
        return;
    // Not polled for a while, the terminal's last values are no longer current.
    for (VesReq *r : m_table) {
        if (!r)
            break;
        if (((r->address() ^ unit) & 0xFF) == 0)
            r->OnBusEvent(VesReq::beUnitSilent);
    }
}

void VesBus::finish(VesReq *req, int result, bool chain)
{
    if (result != vrDone) {
        failPort();
        return;
    }
    const Clock::time_point now = m_event ? Clock::now() : Clock::time_point{};
    const int answer = req->isActive() ? m_port->Length() : 0;
    if (req->isActive()) {
        if (m_lastSent > 0) {
            account(answer, now);
            judgeUnit(req, answer);
        }
        req->HandleResponse(m_port->Buffer(), m_port->Length());
    }
    advance();
    m_lastAnswer = answer;
    m_state = bsSending;
    m_wait = m_pause;
    if (!m_event)
        return;
    m_answerEnd = now;
    // An exchange that went out and ended later (from the port's notification or on a tick) is
    // followed by the next request as soon as the line allows. One that ended in the call that
    // started it sent nothing worth waiting for: the next goes out on the next tick, as with ticks, so
    // that a bus of idle requests cannot spin.
    if (chain && m_lastSent > 0 && m_wait == 0)
        proceed();
}

void VesBus::SampleTraffic()
{
    const Clock::time_point now = Clock::now();
    if (m_sampleAt != Clock::time_point{}) {
        const double seconds = std::chrono::duration<double>(now - m_sampleAt).count();
        if (seconds > 0) {
            const auto n = m_transactions - m_sampleTransactions;
            const auto wire = m_wireUs - m_sampleWireUs;
            if (m_minTurnUs >= 0)
                m_lastTurnUs = m_minTurnUs;
            m_traffic.sampled = true;
            m_traffic.rate = static_cast<double>(n) / seconds;
            m_traffic.turnaround = m_event && m_lastTurnUs >= 0;
            // The time the line carried bytes over the time measured. A line faster than its nominal
            // rate (a pseudo-terminal, a converter that buffers) would give more than the whole time:
            // a share never exceeds it.
            m_traffic.lineShare = std::min(1.0, static_cast<double>(wire) / (seconds * 1e6));
        }
    }
    m_sampleAt = now;
    m_sampleTransactions = m_transactions;
    m_sampleAnswered = m_answered;
    m_sampleWireUs = m_wireUs;
    m_minTurnUs = -1;
}
