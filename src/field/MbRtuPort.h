#pragma once

#include "AcqTiming.h"
#include "ComPort.h"

// Modbus RTU master on a serial line: [address][PDU][CRC low][CRC high]. Paced by ticks, an answer is
// complete at the first tick without new bytes, or when the answer time-out runs out before the first
// byte. Event-driven, it is also complete as soon as it has the length its function and byte count
// call for (5 bytes for an exception) and a good CRC.
class MbRtuPort : public ComPort
{
public:
    static constexpr int MinSilenceUs = 1750;

    using ComPort::ComPort;

    int Exchange() override;
    int Collect() override;
    void Reset() override;
    // 3.5 characters of 11 bits at the line's baud rate, at least 1.75 ms.
    int SilenceUs() const override;
    int WireUs(int requestBytes, int answerBytes) const override;
    // ms != 0: the time-out becomes ms / 30 ticks (rounded down); 0 keeps the one in force.
    void SetAnswerTimeout(int ms);

    int answerTimeoutTicks() const { return m_answerTimeout; }
    bool waiting() const { return m_waiting; }

    // Length of the RTU frame that starts with these bytes (CRC included): 0 while it cannot be told
    // yet, -1 for a function whose answer length is not known here.
    static int ExpectedLength(const std::uint8_t *frame, int received);

private:
    int take();

    int m_answerTimeout = 10;
    int m_gap = 0; // ticks to wait after a chunk
    int m_remaining = 0;
    bool m_waiting = false;
    bool m_arrived = false; // bytes came since the last tick
    int m_received = 0;
};
