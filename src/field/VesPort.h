#pragma once

#include <array>
#include <cstdint>

// Results of Open and Exchange.
enum VesResult : int {
    vrDone = 0,    // opened / exchange finished (the length holds the answer, possibly 0)
    vrPending = 1, // still in progress: call again on the next tick
    vrFailed = 2,  // failed: the port is to be closed
};

// Base of every running port. The bus builds requests into the exchange buffer and reads answers from
// it; nothing here ever blocks. The base port is the inert port of a port item of unknown kind: it
// opens at once and answers every request with nothing.
class VesPort
{
public:
    static constexpr int BufferSize = 1024;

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
    virtual int Exchange();

    int Length() const { return m_length; }
    void SetLength(int length) { m_length = length; }

protected:
    std::array<std::uint8_t, BufferSize> m_buffer{};
    int m_length = 0;
};
