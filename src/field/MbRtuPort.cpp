#include "MbRtuPort.h"

#include "ModbusCrc16.h"

int MbRtuPort::Exchange()
{
    if (!isOpen()) {
        m_length = 0;
        m_waiting = false;
        return vrFailed;
    }
    if (!m_waiting) {
        if (m_length == 0)
            return vrDone;
        if (m_length < 0 || m_length > BufferSize - 2) {
            // Cannot be framed in the buffer: nothing goes out and the poll counts as failed.
            m_length = 0;
            return vrDone;
        }
        const std::uint16_t crc = ModbusCrc16(m_buffer.data(), static_cast<std::size_t>(m_length));
        m_buffer[m_length] = static_cast<std::uint8_t>(crc & 0xFF);
        m_buffer[m_length + 1] = static_cast<std::uint8_t>(crc >> 8);
        const bool ok = Write(m_buffer.data(), m_length + 2);
        m_length = 0;
        if (!ok)
            return vrFailed;
        m_received = 0;
        m_remaining = m_answerTimeout;
        m_waiting = true;
        return vrPending;
    }
    int count = 0;
    if (!Read(m_buffer.data() + m_received, BufferSize - m_received, &count)) {
        m_received = 0;
        m_waiting = false;
        m_length = 0;
        return vrFailed;
    }
    if (count > 0) {
        m_remaining = m_gap;
        m_received += count;
        if (m_received < BufferSize)
            return vrPending;
        // Nothing this long is a Modbus answer: dropped, the poll counts as failed.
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
    if (m_received > 3 && ModbusCrc16(m_buffer.data(), static_cast<std::size_t>(m_received)) == 0)
        m_length = m_received - 2;
    m_waiting = false;
    return vrDone;
}

void MbRtuPort::Reset()
{
    m_remaining = 0;
    m_waiting = false;
    m_received = 0;
    m_length = 0;
}

void MbRtuPort::SetAnswerTimeout(int ms)
{
    if (ms != 0)
        m_answerTimeout = AcqTiming::MsToTicks(ms);
}
