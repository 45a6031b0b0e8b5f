#include "FieldReactor.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdint>

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// The timer's descriptor is told apart from watched descriptors by its key.
constexpr std::uint64_t TimerKey = ~std::uint64_t{0};

std::uint64_t key(int fd, std::uint32_t generation)
{
    return (static_cast<std::uint64_t>(generation) << 32) | static_cast<std::uint32_t>(fd);
}
} // namespace

FieldReactor *FieldReactor::current()
{
    // The GUI thread's reactor goes with the application; another thread's goes with the thread.
    thread_local QPointer<FieldReactor> reactor;
    thread_local std::unique_ptr<FieldReactor> owned;
    if (reactor)
        return reactor;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (QThread::currentThread() == app->thread()) {
        reactor = new FieldReactor(app);
    } else {
        owned.reset(new FieldReactor(nullptr));
        reactor = owned.get();
    }
    return reactor->m_epoll >= 0 ? reactor.data() : nullptr;
}

FieldReactor::FieldReactor(QObject *parent) : QObject(parent)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(m_epoll), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { dispatch(); });
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = TimerKey;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_timerFd, &ev);
    }
}

FieldReactor::~FieldReactor()
{
    m_notifier.reset();
    if (m_timerFd >= 0)
        ::close(m_timerFd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

bool FieldReactor::watch(int fd, Handler handler)
{
    if (fd < 0)
        return false;
    if (static_cast<std::size_t>(fd) >= m_watches.size())
        m_watches.resize(static_cast<std::size_t>(fd) + 1);
    unwatch(fd);
    Watch &w = m_watches[static_cast<std::size_t>(fd)];
    w.handler = std::move(handler);
    w.generation = ++m_generation;
    w.watched = true;
    setEnabled(fd, true);
    if (!w.enabled) {
        w.watched = false;
        w.handler = nullptr;
    }
    return w.watched;
}

void FieldReactor::setEnabled(int fd, bool on)
{
    if (fd < 0 || static_cast<std::size_t>(fd) >= m_watches.size())
        return;
    Watch &w = m_watches[static_cast<std::size_t>(fd)];
    if (!w.watched || w.enabled == on)
        return;
    // Taken out of the set rather than left in it with no events: a hang-up is reported whatever
    // events are asked for, and a closed peer would wake the loop without end.
    if (on) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = key(fd, w.generation);
        w.enabled = ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
    } else {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        w.enabled = false;
    }
}

void FieldReactor::unwatch(int fd)
{
    if (fd < 0 || static_cast<std::size_t>(fd) >= m_watches.size())
        return;
    Watch &w = m_watches[static_cast<std::size_t>(fd)];
    if (!w.watched)
        return;
    setEnabled(fd, false);
    w.watched = false;
    w.handler = nullptr;
    ++w.generation; // events already taken for it are dropped
}

void FieldReactor::dispatch()
{
    std::array<epoll_event, 128> events{};
    const int n = ::epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 0);
    for (int i = 0; i < n; ++i) {
        const std::uint64_t k = events[static_cast<std::size_t>(i)].data.u64;
        if (k == TimerKey) {
            timerExpired();
            continue;
        }
        const auto fd = static_cast<std::size_t>(k & 0xFFFFFFFFu);
        if (fd >= m_watches.size())
            continue;
        const Watch &w = m_watches[fd];
        // A handler called before may have closed this descriptor or watched a new one under its number.
        if (!w.watched || w.generation != static_cast<std::uint32_t>(k >> 32) || !w.handler)
            continue;
        const Handler handler = w.handler; // the handler may unwatch itself
        handler();
    }
}

int FieldReactor::addTimer(Handler fire)
{
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        if (!m_timers[i].used) {
            m_timers[i] = Timer{std::move(fire), {}, false, true};
            return static_cast<int>(i);
        }
    }
    m_timers.push_back(Timer{std::move(fire), {}, false, true});
    return static_cast<int>(m_timers.size() - 1);
}

void FieldReactor::removeTimer(int id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= m_timers.size())
        return;
    m_timers[static_cast<std::size_t>(id)] = Timer{};
}

void FieldReactor::arm(int id, Clock::time_point due)
{
    if (id < 0 || static_cast<std::size_t>(id) >= m_timers.size() || m_timerFd < 0)
        return;
    Timer &t = m_timers[static_cast<std::size_t>(id)];
    t.due = due;
    t.armed = true;
    // The system timer is set again only when this wake-up comes before the one it is set for.
    if (m_armedFor == Clock::time_point{} || due < m_armedFor)
        setSystemTimer(due);
}

void FieldReactor::disarm(int id)
{
    if (id < 0 || static_cast<std::size_t>(id) >= m_timers.size())
        return;
    // Left for the system timer to find nothing due; it is set again at its expiry.
    m_timers[static_cast<std::size_t>(id)].armed = false;
}

void FieldReactor::timerExpired()
{
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t r = ::read(m_timerFd, &expirations, sizeof expirations);
    m_armedFor = Clock::time_point{};
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        Timer &t = m_timers[i];
        if (!t.armed || t.due > now)
            continue;
        t.armed = false;
        const Handler fire = t.fire; // the handler may arm this timer again or remove it
        if (fire)
            fire();
    }
    rearm();
}

void FieldReactor::rearm()
{
    Clock::time_point earliest{};
    for (const Timer &t : m_timers) {
        if (t.armed && (earliest == Clock::time_point{} || t.due < earliest))
            earliest = t.due;
    }
    if (earliest != m_armedFor)
        setSystemTimer(earliest);
}

void FieldReactor::setSystemTimer(Clock::time_point at)
{
    itimerspec wake{};
    if (at != Clock::time_point{}) {
        // Armed by the time left, not by the expiry: a preload that moves the wall clock (libfaketime,
        // which the tests run the workstation under) takes an absolute expiry for a wall-clock time
        // and disarms the timer. Zero would disarm it too, not fire it.
        const long long ns = std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(at - Clock::now()).count());
        wake.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        wake.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    }
    ::timerfd_settime(m_timerFd, 0, &wake, nullptr);
    m_armedFor = at;
}
