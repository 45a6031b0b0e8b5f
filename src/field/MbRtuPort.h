#pragma once

#include "AcqTiming.h"
#include "ComPort.h"

// Modbus RTU master on a serial line: [address][PDU][CRC low][CRC high]. An answer is complete at the
// first tick without new bytes, or when the answer time-out runs out before the first byte.
class MbRtuPort : public ComPort
{
public:
    using ComPort::ComPort;

    int Exchange() override;
    void Reset() override;
    // ms != 0: the time-out becomes ms / 30 ticks (rounded down); 0 keeps the one in force.
    void SetAnswerTimeout(int ms);

    int answerTimeoutTicks() const { return m_answerTimeout; }
    bool waiting() const { return m_waiting; }

private:
    int m_answerTimeout = 10;
    int m_gap = 0; // ticks to wait after a chunk
    int m_remaining = 0;
    bool m_waiting = false;
    int m_received = 0;
};
