#include "MbTcpPort.h"

#include <algorithm>
#include <cstring>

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
        // 0 stays unused, so that an answer from a server that does not echo the id is never taken
        // for the one awaited.
        if (++m_transaction == 0)
            m_transaction = 1;
        m_buffer[0] = static_cast<std::uint8_t>(m_transaction >> 8);
        m_buffer[1] = static_cast<std::uint8_t>(m_transaction);
        m_buffer[2] = 0;
        m_buffer[3] = 0;
        m_buffer[4] = static_cast<std::uint8_t>(m_length >> 8);
        m_buffer[5] = static_cast<std::uint8_t>(m_length);
        const qint64 sent = Send(m_buffer.data(), m_length + HeaderBytes);
        m_length = 0;
        if (sent <= 0)
            return vrFailed;
        m_remaining = m_answerTimeout;
        m_waiting = true;
        m_arrived = false;
        return vrPending;
    }
    if (const int taken = take(); taken != vrPending)
        return taken;
    if (m_arrived) {
        m_arrived = false;
        m_remaining = 0;
        return vrPending;
    }
    if (m_remaining > 0) {
        --m_remaining;
        return vrPending;
    }
    // The answer has ended: it counts only when the awaited frame is all that came, or when what
    // follows it are whole answers of other requests (late answers that crossed it on the line).
    m_length = 0;
    int dropped = 0;
    const int frame = awaitedFrame(&dropped);
    if (frame > 0 && (frame == m_rxLength || onlyOtherFramesFollow(frame)))
        deliver(frame);
    m_rxLength = 0;
    m_waiting = false;
    return vrDone;
}

int MbTcpPort::Collect()
{
    if (!socketValid())
        return vrPending;
    return take();
}

int MbTcpPort::take()
{
    const qint64 n = Receive(m_rx.data() + m_rxLength, BufferSize - m_rxLength);
    if (n < 0) {
        m_waiting = false;
        m_rxLength = 0;
        return vrFailed;
    }
    if (n == 0)
        return vrPending;
    m_rxLength += static_cast<int>(n);
    int dropped = 0;
    const int frame = awaitedFrame(&dropped);
    if (!m_waiting) {
        // Nothing is awaited: whole frames are gone already; bytes that cannot start a frame are
        // dropped too, a frame still arriving is kept for the next exchange to drop.
        if (frame < 0)
            m_rxLength = 0;
        return vrPending;
    }
    // Only bytes that may belong to the awaited answer count as its progress; a late answer of
    // another request costs nothing but itself.
    if (m_rxLength > 0 && dropped < n)
        m_arrived = true;
    if (m_rxLength >= BufferSize) {
        // Nothing this long is a Modbus answer: dropped, the poll counts as failed.
        m_rxLength = 0;
        m_length = 0;
        m_waiting = false;
        m_arrived = false;
        return vrDone;
    }
    if (m_eventDriven && frame > 0 && frame == m_rxLength) {
        deliver(frame);
        m_rxLength = 0;
        m_waiting = false;
        m_arrived = false;
        return vrDone;
    }
    return vrPending;
}

int MbTcpPort::awaitedFrame(int *dropped)
{
    while (m_rxLength >= HeaderBytes) {
        const int length = (m_rx[4] << 8) | m_rx[5];
        if (length < 1 || length > BufferSize - HeaderBytes)
            return -1; // no frame header: the tick rules end the answer
        const int frame = HeaderBytes + length;
        if (m_rxLength < frame)
            return 0;
        const int transaction = (m_rx[0] << 8) | m_rx[1];
        if (m_waiting && transaction == m_transaction)
            return frame;
        std::memmove(m_rx.data(), m_rx.data() + frame, static_cast<std::size_t>(m_rxLength - frame));
        m_rxLength -= frame;
        *dropped += frame;
    }
    return 0;
}

bool MbTcpPort::onlyOtherFramesFollow(int frame) const
{
    int at = frame;
    while (m_rxLength - at >= HeaderBytes) {
        const int length = (m_rx[at + 4] << 8) | m_rx[at + 5];
        if (length < 1 || length > BufferSize - HeaderBytes)
            return false;
        const int next = at + HeaderBytes + length;
        if (next > m_rxLength)
            return false;
        if (((m_rx[at] << 8) | m_rx[at + 1]) == m_transaction)
            return false;
        at = next;
    }
    return at == m_rxLength;
}

void MbTcpPort::deliver(int frame)
{
    std::memcpy(m_buffer.data(), m_rx.data(), static_cast<std::size_t>(frame));
    m_length = frame - HeaderBytes;
}

void MbTcpPort::Reset()
{
    m_remaining = 0;
    m_waiting = false;
    m_arrived = false;
    m_rxLength = 0;
    m_length = 0;
}

void MbTcpPort::SetTimeouts(int connectMs, int answerMs)
{
    SetConnectLimit(connectMs);
    if (answerMs >= AcqTiming::TickMs)
        m_answerTimeout = AcqTiming::MsToTicks(std::min(answerMs, MaxAnswerMs));
}

void MbTcpPort::SetSpacing(int ms)
{
    m_spacingUs = std::clamp(ms, 0, MaxSpacingMs) * 1000;
}
