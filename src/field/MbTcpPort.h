#pragma once

#include "TcpPort.h"

// Modbus TCP master: [transaction 0 0][protocol 0 0][length high][length low][unit id][PDU]. Requests
// are built behind the 6 header bytes; the unit id is the request's address byte.
class MbTcpPort : public TcpPort
{
public:
    static constexpr int HeaderBytes = 6;
    static constexpr int MaxAnswerMs = 10000;

    using TcpPort::TcpPort;

    std::uint8_t *Buffer() override { return m_buffer.data() + HeaderBytes; }
    int Exchange() override;
    void Reset() override;
    // ms values of at least 30 become ms / 30 ticks (connect at most 30000 ms, answer at most
    // 10000 ms); smaller values keep the time-out in force.
    void SetTimeouts(int connectMs, int answerMs);

    int answerTimeoutTicks() const { return m_answerTimeout; }
    bool waiting() const { return m_waiting; }

private:
    int m_answerTimeout = 20;
    int m_remaining = 0;
    bool m_waiting = false;
    int m_received = 0;
};
