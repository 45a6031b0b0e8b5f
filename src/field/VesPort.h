#pragma once

#include <array>
#include <cstdint>
#include <functional>

// Results of Open and Exchange.
enum VesResult : int {
    vrDone = 0,    // opened / exchange finished (the length holds the answer, possibly 0)
    vrPending = 1, // still in progress: call again on the next tick
    vrFailed = 2,  // failed: the port is to be closed
};

// Base of every running port. The bus builds requests into the exchange buffer and reads answers from
// it; nothing here ever blocks. The base port is the inert port of a port item of unknown kind: it
// opens at once and answers every request with nothing.
//
// A port paced by ticks learns that an answer has ended only from a tick without new bytes. An
// event-driven port also reads as soon as bytes arrive (it calls its ready handler, and the bus then
// calls Collect) and ends the exchange the moment its frame says the answer is complete; answers that
// never complete still end by the tick rules.
class VesPort
{
public:
    static constexpr int BufferSize = 1024;

    using ReadyHandler = std::function<void()>;

    VesPort() = default;
    VesPort(const VesPort &) = delete;
    VesPort &operator=(const VesPort &) = delete;
    virtual ~VesPort();

    // Where a request's address byte and protocol data unit go.
    virtual std::uint8_t *Buffer() { return m_buffer.data(); }
    virtual int Open() { return vrDone; }
    virtual void Close() {}
    // Forgets any half-done exchange.
    virtual void Reset() { m_length = 0; }
    // One step on a tick: sends the request, or collects the answer by the tick rules.
    virtual int Exchange();
    // Takes what has arrived when bytes are announced: vrDone when the answer is complete, vrPending
    // when it is not (yet), vrFailed on an I/O error. Only meaningful for an event-driven port.
    virtual int Collect() { return vrPending; }

    // Least silence on the line between the end of an answer and the next request, in microseconds.
    virtual int SilenceUs() const { return 0; }
    // Least time between two requests to one unit, in microseconds (0: no limit).
    virtual int SpacingUs() const { return 0; }
    // Time the bytes of a request and its answer (address byte and protocol data unit, without the
    // frame) take on the line, in microseconds; 0 where the line's own speed does not matter.
    virtual int WireUs(int requestBytes, int answerBytes) const;

    // Switched while the port is closed; takes effect at the next Open.
    void SetEventDriven(bool on) { m_eventDriven = on; }
    bool eventDriven() const { return m_eventDriven; }
    // Called when bytes arrive on an open event-driven port.
    void SetReadyHandler(ReadyHandler handler) { m_ready = std::move(handler); }

    int Length() const { return m_length; }
    void SetLength(int length) { m_length = length; }

protected:
    void notifyReady()
    {
        if (m_ready)
            m_ready();
    }

    std::array<std::uint8_t, BufferSize> m_buffer{};
    int m_length = 0;
    bool m_eventDriven = false;
    ReadyHandler m_ready;
};
