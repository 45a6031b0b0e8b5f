#include "MbTcpPort.h"

#include <algorithm>

int MbTcpPort::Exchange()
{
    if (!socketValid()) {
        m_length = 0;
        m_waiting = false;
        return vrFailed;
    }
    if (!m_waiting) {
        if (m_length == 0)
            return vrDone;
        if (m_length < 0 || m_length > BufferSize - HeaderBytes) {
            m_length = 0;
            return vrDone;
        }
        m_buffer[0] = 0;
        m_buffer[1] = 0;
        m_buffer[2] = 0;
        m_buffer[3] = 0;
        m_buffer[4] = static_cast<std::uint8_t>(m_length >> 8);
        m_buffer[5] = static_cast<std::uint8_t>(m_length);
        const qint64 sent = Send(m_buffer.data(), m_length + HeaderBytes);
        m_length = 0;
        if (sent <= 0)
            return vrFailed;
        m_received = 0;
        m_remaining = m_answerTimeout;
        m_waiting = true;
        return vrPending;
    }
    const qint64 n = Receive(m_buffer.data() + m_received, BufferSize - m_received);
    if (n < 0) {
        m_waiting = false;
        return vrFailed;
    }
    if (n > 0) {
        m_remaining = 0;
        m_received += static_cast<int>(n);
        if (m_received < BufferSize)
            return vrPending;
        m_received = 0;
        m_length = 0;
        m_waiting = false;
        return vrDone;
    }
    if (m_remaining > 0) {
        --m_remaining;
        return vrPending;
    }
    m_length = 0;
    if (m_received > HeaderBytes && m_received == ((m_buffer[4] << 8) | m_buffer[5]) + HeaderBytes)
        m_length = m_received - HeaderBytes;
    m_waiting = false;
    return vrDone;
}

void MbTcpPort::Reset()
{
    m_remaining = 0;
    m_waiting = false;
    m_received = 0;
    m_length = 0;
}

void MbTcpPort::SetTimeouts(int connectMs, int answerMs)
{
    SetConnectLimit(connectMs);
    if (answerMs >= AcqTiming::TickMs)
        m_answerTimeout = AcqTiming::MsToTicks(std::min(answerMs, MaxAnswerMs));
}
