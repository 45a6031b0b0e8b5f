#pragma once

#include "AcqTiming.h"
#include "TcpPort.h"

// Modbus TCP master: [transaction id][protocol 0 0][length high][length low][unit id][PDU]. Requests
// are built behind the 6 header bytes; the unit id is the request's address byte.
//
// Requests are numbered, and what arrives is split into frames by the header's length: a frame whose
// transaction id is not the one awaited (the late answer of an earlier request) is dropped, so that it
// cannot spoil the answer of the next terminal on the same connection. Paced by ticks, an answer ends
// at the first tick without new bytes; event-driven, it ends as soon as the awaited frame is complete.
class MbTcpPort : public TcpPort
{
public:
    static constexpr int HeaderBytes = 6;
    static constexpr int MaxAnswerMs = 10000;
    static constexpr int DefaultSpacingMs = AcqTiming::TimerPeriodMs;
    static constexpr int MaxSpacingMs = 10000;

    using TcpPort::TcpPort;

    std::uint8_t *Buffer() override { return m_buffer.data() + HeaderBytes; }
    int Exchange() override;
    int Collect() override;
    void Reset() override;
    int SpacingUs() const override { return m_spacingUs; }
    // ms values of at least 30 become ms / 30 ticks (connect at most 30000 ms, answer at most
    // 10000 ms); smaller values keep the time-out in force.
    void SetTimeouts(int connectMs, int answerMs);
    // Least time between two requests to one unit id (event-driven pacing), 0 to 10000 ms.
    void SetSpacing(int ms);

    int answerTimeoutTicks() const { return m_answerTimeout; }
    bool waiting() const { return m_waiting; }
    // Transaction id of the last request sent.
    std::uint16_t transactionId() const { return m_transaction; }

private:
    int take();
    int awaitedFrame(int *dropped);
    bool onlyOtherFramesFollow(int frame) const;
    void deliver(int frame);

    int m_answerTimeout = 20;
    int m_remaining = 0;
    bool m_waiting = false;
    bool m_arrived = false; // bytes of the answer came since the last tick
    std::uint16_t m_transaction = 0;
    int m_spacingUs = DefaultSpacingMs * 1000;
    // What has arrived and is not yet handed on: the stream is split into frames here, apart from the
    // exchange buffer, where the next request is built while a late frame may still be incomplete.
    std::array<std::uint8_t, BufferSize> m_rx{};
    int m_rxLength = 0;
};
