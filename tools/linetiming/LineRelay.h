#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

// A serial line between two pseudo-terminals with the timing of a real one: every character takes
// 11 bit times at the given baud rate (start, 8 data, parity or second stop, stop), both directions
// share one half-duplex wire as on RS-485, and the slave's answer starts no earlier than its
// turnaround after the end of the request. A plain pseudo-terminal pair passes bytes at once, which
// makes every timing figure measured over it meaningless.
class LineRelay
{
public:
    using Clock = std::chrono::steady_clock;

    struct Settings
    {
        int baud = 19200;
        std::chrono::microseconds turnaround{0};
        std::string masterLink; // the workstation's end
        std::string slaveLink;  // the terminals' end
        std::string logPath;    // one line per burst of bytes, empty for none
        bool watchStdin = true; // the end of standard input stops the relay
    };

    explicit LineRelay(Settings settings);
    ~LineRelay();
    LineRelay(const LineRelay &) = delete;
    LineRelay &operator=(const LineRelay &) = delete;

    // Makes both pseudo-terminals and their links; false with a message on failure.
    bool open(std::string *error);
    // Relays until stopped by a signal or the end of standard input.
    int run();
    static void requestStop();

    std::chrono::nanoseconds characterTime() const { return m_charTime; }

private:
    struct Byte
    {
        std::uint8_t value;
        Clock::time_point due; // when its last bit has left the wire
    };
    struct End
    {
        int master = -1; // our side of the pseudo-terminal
        int slave = -1;  // kept open, so that reads do not fail while no client holds it
        std::string link;
        std::deque<Byte> queue;
    };

    bool makeEnd(End &end, std::string *error);
    void take(End &from, End &to, bool towardsSlave);
    void deliver(End &to, Clock::time_point now);
    void logBurst(bool towardsSlave, Clock::time_point first, Clock::time_point last, int bytes);
    void closeBurst();

    Settings m_settings;
    std::chrono::nanoseconds m_charTime;
    End m_toMaster; // the workstation's pseudo-terminal
    End m_toSlave;  // the terminals' pseudo-terminal
    Clock::time_point m_wireFree{};
    Clock::time_point m_requestEnd{};
    Clock::time_point m_start;
    std::FILE *m_log = nullptr;
    // The burst being logged: its direction, the arrival of its first byte and the delivery of its
    // last one.
    int m_burstDirection = -1;
    Clock::time_point m_burstFirst{};
    Clock::time_point m_burstLast{};
    int m_burstBytes = 0;
};
