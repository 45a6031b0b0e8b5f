/*
 * Frames Modbus RTU requests and builds up their answers in the port's buffer. Exchange is called
 * once per tick: when no answer is awaited, it adds the CRC and sends the m_length bytes; after
 * that, each call reads through take until the answer ends. Collect lets an event-driven caller
 * read between ticks. m_length holds the request length before sending and the answer length
 * without its CRC after. Reset drops any exchange in progress.
 */
#include "MbRtuPort.h"

#include "ModbusCrc16.h"

#include <algorithm>

int MbRtuPort::ExpectedLength(const std::uint8_t *frame, int received)
{
    if (received < 2)
        return 0;
    const int function = frame[1];
    if (function & 0x80)
        return 5; // address, function, exception code, CRC
    switch (function) {
    case 1:
    case 2:
    case 3:
    case 4:
        // A read answer is address, function, byte count, data and CRC; a byte count of 4 gives 9
        // bytes.
        return received < 3 ? 0 : 5 + frame[2];
    case 5:
    case 6:
    case 15:
    case 16:
        return 8;
    default:
        return -1;
    }
}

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
        // The CRC goes low byte first right after the frame, in the two bytes the length check
        // above kept free.
        const std::uint16_t crc = ModbusCrc16(m_buffer.data(), static_cast<std::size_t>(m_length));
        m_buffer[m_length] = static_cast<std::uint8_t>(crc & 0xFF);
        m_buffer[m_length + 1] = static_cast<std::uint8_t>(crc >> 8);
        const bool ok = Write(m_buffer.data(), m_length + 2);
        m_length = 0;
        if (!ok)
            return vrFailed;
        m_received = 0;
        // These ticks count only until the first byte arrives.
        m_remaining = m_answerTimeout;
        m_waiting = true;
        m_arrived = false;
        return vrPending;
    }
    if (const int taken = take(); taken != vrPending)
        return taken;
    if (m_arrived) {
        m_arrived = false;
        // After a chunk the wait drops to m_gap ticks; with m_gap at 0, the next tick without
        // bytes ends the answer.
        m_remaining = m_gap;
        return vrPending;
    }
    if (m_remaining > 0) {
        --m_remaining;
        return vrPending;
    }
    m_length = 0;
    // A whole frame run through the CRC gives 0. At least 4 bytes (address, function, CRC) are
    // needed; otherwise the answer length stays 0.
    if (m_received > 3 && ModbusCrc16(m_buffer.data(), static_cast<std::size_t>(m_received)) == 0)
        m_length = m_received - 2;
    m_waiting = false;
    return vrDone;
}

int MbRtuPort::Collect()
{
    // Bytes that come while no answer is awaited stay with the line, as they do between ticks.
    if (!m_waiting || !isOpen())
        return vrPending;
    return take();
}

int MbRtuPort::take()
{
    int count = 0;
    // A read failure abandons the exchange and clears both the received and the answer length.
    if (!Read(m_buffer.data() + m_received, BufferSize - m_received, &count)) {
        m_received = 0;
        m_waiting = false;
        m_length = 0;
        return vrFailed;
    }
    if (count == 0)
        return vrPending;
    m_arrived = true;
    m_received += count;
    if (m_received >= BufferSize) {
        // Nothing this long is a Modbus answer: dropped, the poll counts as failed.
        m_received = 0;
        m_length = 0;
        m_waiting = false;
        m_arrived = false;
        return vrDone;
    }
    // ExpectedLength's 0 or -1 never equals a positive count, so unknown functions wait for the
    // tick rules.
    if (m_eventDriven && ExpectedLength(m_buffer.data(), m_received) == m_received &&
        ModbusCrc16(m_buffer.data(), static_cast<std::size_t>(m_received)) == 0) {
        m_length = m_received - 2;
        m_waiting = false;
        m_arrived = false;
        return vrDone;
    }
    return vrPending;
}

void MbRtuPort::Reset()
{
    m_remaining = 0;
    m_waiting = false;
    m_arrived = false;
    m_received = 0;
    m_length = 0;
}

int MbRtuPort::SilenceUs() const
{
    const int b = std::max(1, baud());
    // The result is 3.5 characters of 11 bits in µs, rounded up: at 19200 baud, 38500000 / 19200
    // gives 2006; at 115200 it gives 335, which is raised to 1750.
    return std::max(MinSilenceUs, static_cast<int>((35LL * 11 * 100000 + b - 1) / b));
}

int MbRtuPort::WireUs(int requestBytes, int answerBytes) const
{
    // Each side adds 2 CRC bytes, and no answer adds nothing. For example, 6 request and 7 answer
    // bytes at 9600 baud make 17 bytes, which gives 17708 µs.
    const long long bytes =
        static_cast<long long>(requestBytes) + 2 + (answerBytes > 0 ? answerBytes + 2 : 0);
    // Characters of 10 bits: the line is opened 8N1 (start, eight data bits, stop).
    return static_cast<int>(bytes * 10 * 1000000 / std::max(1, baud()));
}

void MbRtuPort::SetAnswerTimeout(int ms)
{
    // Only 0 keeps the current time-out; negative values go to MsToTicks as well.
    if (ms != 0)
        m_answerTimeout = AcqTiming::MsToTicks(ms);
}
