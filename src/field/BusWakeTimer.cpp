#include "BusWakeTimer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

BusWakeTimer::BusWakeTimer(std::function<void()> fire) : m_fire(std::move(fire))
{
    m_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(m_fd), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { expired(); });
}

BusWakeTimer::~BusWakeTimer()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

void BusWakeTimer::start(std::chrono::nanoseconds delay)
{
    if (m_fd < 0)
        return; // without the system's timer the bus still goes on at the next acquisition tick
    // A zero value would disarm the timer instead of firing it.
    const long long ns = std::max<long long>(1000, delay.count());
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    ::timerfd_settime(m_fd, 0, &due, nullptr);
}

void BusWakeTimer::stop()
{
    if (m_fd < 0)
        return;
    const itimerspec off{};
    ::timerfd_settime(m_fd, 0, &off, nullptr);
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
}

void BusWakeTimer::expired()
{
    std::uint64_t expirations = 0;
    if (::read(m_fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations))
        return;
    if (m_fire)
        m_fire();
}
