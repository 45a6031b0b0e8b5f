#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// The field's descriptors and wake-ups on one epoll set, which the event loop watches as a single
// descriptor. With every connection and every bus timer handed to the loop on its own, each wake-up
// of a plant's field scanned them all (64 lines: some 130 descriptors per wake-up, whatever woke it)
// and every bus kept a timer descriptor of its own. Here a wake-up asks the kernel only for what is
// ready, and all the buses' wake-ups share one timer, armed for the earliest of them.
//
// One reactor per thread, made on first use; the GUI thread's is a child of the application.
class FieldReactor : public QObject
{
public:
    using Clock = std::chrono::steady_clock;
    using Handler = std::function<void()>;

    // The calling thread's reactor, or none when the thread has no event loop to serve it.
    static FieldReactor *current();

    ~FieldReactor() override;

    // Calls handler whenever fd has bytes to read (or its peer has closed), until unwatched.
    bool watch(int fd, Handler handler);
    void setEnabled(int fd, bool on);
    void unwatch(int fd);

    // Wake-ups: a timer is a number handed out by addTimer; arming replaces its due time.
    int addTimer(Handler fire);
    void removeTimer(int id);
    void arm(int id, Clock::time_point due);
    void disarm(int id);

private:
    explicit FieldReactor(QObject *parent);
    void dispatch();
    void timerExpired();
    void rearm();
    void setSystemTimer(Clock::time_point at);

    struct Watch
    {
        Handler handler;
        std::uint32_t generation = 0;
        bool watched = false;
        bool enabled = false; // in the epoll set
    };
    struct Timer
    {
        Handler fire;
        Clock::time_point due{};
        bool armed = false;
        bool used = false;
    };

    int m_epoll = -1;
    int m_timerFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<Watch> m_watches; // by descriptor
    std::uint32_t m_generation = 0;
    std::vector<Timer> m_timers;
    Clock::time_point m_armedFor{}; // of the system timer; none when it is off
};
