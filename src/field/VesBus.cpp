#include "VesBus.h"

#include "AcqTiming.h"
#include "VesPort.h"
#include "VesReq.h"

#include <algorithm>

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
    if (m_table[0])
        m_state = bsOpening;
}

void VesBus::Stop()
{
    m_state = bsStopped;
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
    m_port->Close();
    m_connected = false;
    m_lastSent = 0;
    m_lastAnswer = 0;
    notifyAll(VesReq::beBusDown);
    m_wait = AcqTiming::PortFailWaitTicks;
    m_state = bsOpening;
}

void VesBus::advance()
{
    for (int tries = 0; tries < TableSize; ++tries) {
        m_current = (m_current + 1) % TableSize;
        if (!m_table[m_current])
            m_current = 0;
        if (m_table[m_current] && m_table[m_current]->isActive())
            return;
    }
    m_current = 0;
}

void VesBus::Step()
{
    if (m_state == bsStopped || !m_port)
        return;
    if (m_wait > 0) {
        --m_wait;
        return;
    }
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
    }

    if (m_state == bsSending) {
        const int length = req->isActive() ? req->MakeRequest(m_port->Buffer()) : 0;
        m_port->SetLength(length);
        m_lastSent = length;
        m_state = bsExchanging;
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
    if (result == vrDone) {
        const int answer = req->isActive() ? m_port->Length() : 0;
        if (req->isActive())
            req->HandleResponse(m_port->Buffer(), m_port->Length());
        advance();
        m_lastAnswer = answer;
        m_state = bsSending;
        m_wait = m_pause;
        return;
    }
    failPort();
}
