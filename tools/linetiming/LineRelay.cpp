/*
 * Relays bytes between two pseudo-terminals at the pace of a real half-duplex line. After open has
 * made both ends, run loops on one thread. take reads what either master side offers, stamps each
 * byte with the moment its last bit would leave the shared wire, and queues it for the other end.
 * deliver then writes out the bytes whose moment has passed. m_wireFree and m_requestEnd are
 * shared by both directions, so a request and its answer never overlap. Bytes of one direction
 * form a burst, logged when the direction changes or the line falls quiet.
 */
#include "LineRelay.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_stop{false};

// Only stores the flag; a signal arriving during ppoll makes it fail with EINTR, which leads
// straight back to run's check of the flag.
void onSignal(int)
{
    g_stop = true;
}

// A due time already passed gives a negative span, clamped to zero so that ppoll returns at once;
// 1,500,000,123 ns becomes 1 s and 500,000,123 ns.
timespec toTimespec(std::chrono::nanoseconds d)
{
    if (d.count() < 0)
        d = std::chrono::nanoseconds(0);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(d.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(d.count() % 1000000000);
    return ts;
}
} // namespace

// At 19200 baud a character takes 11e9 / 19200 = 572,916 ns after integer division, about 0.57 ms;
// a baud below 1 is taken as 1 so the division cannot fail.
LineRelay::LineRelay(Settings settings)
    : m_settings(std::move(settings)),
      m_charTime(std::chrono::nanoseconds(11LL * 1000000000 / std::max(1, m_settings.baud))),
      m_start(Clock::now())
{
    m_toMaster.link = m_settings.masterLink;
    m_toSlave.link = m_settings.slaveLink;
}

LineRelay::~LineRelay()
{
    closeBurst();
    for (End *end : {&m_toMaster, &m_toSlave}) {
        if (!end->link.empty())
            ::unlink(end->link.c_str());
        if (end->master >= 0)
            ::close(end->master);
        if (end->slave >= 0)
            ::close(end->slave);
    }
    if (m_log)
        std::fclose(m_log);
}

void LineRelay::requestStop()
{
    g_stop = true;
}

// Raw mode keeps the line discipline from echoing or rewriting bytes. The master side is
// non-blocking so that reads and writes never stall the loop. An old file at the link path is
// removed first because symlink fails on an existing name. On failure, descriptors already opened
// are left for the destructor.
bool LineRelay::makeEnd(End &end, std::string *error)
{
    termios raw{};
    ::cfmakeraw(&raw);
    char name[256] = {};
    if (::openpty(&end.master, &end.slave, name, &raw, nullptr) != 0) {
        *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(end.master, F_SETFL, ::fcntl(end.master, F_GETFL) | O_NONBLOCK);
    ::fcntl(end.master, F_SETFD, FD_CLOEXEC);
    ::fcntl(end.slave, F_SETFD, FD_CLOEXEC);
    ::unlink(end.link.c_str());
    if (::symlink(name, end.link.c_str()) != 0) {
        *error = "symlink " + end.link + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool LineRelay::open(std::string *error)
{
    if (!m_settings.logPath.empty()) {
        m_log = std::fopen(m_settings.logPath.c_str(), "w");
        if (!m_log) {
            *error = "log " + m_settings.logPath + ": " + std::strerror(errno);
            return false;
        }
    }
    return makeEnd(m_toMaster, error) && makeEnd(m_toSlave, error);
}

void LineRelay::logBurst(bool towardsSlave, Clock::time_point first, Clock::time_point last, int bytes)
{
    if (!m_log)
        return;
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    // One flushed line per burst, e.g. 8 bytes arriving at 1200 µs on an idle wire at 19200 baud:
    // "M>S 1200 5783 8".
    std::fprintf(m_log, "%s %lld %lld %d\n", towardsSlave ? "M>S" : "S>M",
                 static_cast<long long>(duration_cast<microseconds>(first - m_start).count()),
                 static_cast<long long>(duration_cast<microseconds>(last - m_start).count()), bytes);
    std::fflush(m_log);
}

void LineRelay::closeBurst()
{
    if (m_burstDirection >= 0 && m_burstBytes > 0)
        logBurst(m_burstDirection == 1, m_burstFirst, m_burstLast, m_burstBytes);
    m_burstDirection = -1;
    m_burstBytes = 0;
}

// Each byte starts when it arrives or when the wire frees, whichever is later, and is due one
// character time on; answers also wait for the request's end plus the turnaround. At 5 ms
// turnaround, a request whose last byte is due at 10 ms lets the answer's first byte start at 15
// ms.
void LineRelay::take(End &from, End &to, bool towardsSlave)
{
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(from.master, chunk, sizeof chunk);
    if (n <= 0)
        return; // nothing, or no client holds the other side yet
    const Clock::time_point now = Clock::now();
    const int direction = towardsSlave ? 1 : 0;
    if (direction != m_burstDirection) {
        closeBurst();
        m_burstDirection = direction;
        m_burstFirst = now;
    }
    for (ssize_t i = 0; i < n; ++i) {
        // One wire for both directions; an answer starts no earlier than the slave's turnaround after
        // the end of the request it answers.
        Clock::time_point start = std::max(now, m_wireFree);
        if (!towardsSlave)
            start = std::max(start, m_requestEnd + m_settings.turnaround);
        const Clock::time_point due = start + m_charTime;
        m_wireFree = due;
        if (towardsSlave)
            m_requestEnd = due;
        to.queue.push_back({chunk[i], due});
        m_burstLast = due;
        ++m_burstBytes;
    }
}

// Queue order is due order, since every due time is later than the shared m_wireFree it follows;
// at most 4096 bytes go out per call and the rest waits for the next pass.
void LineRelay::deliver(End &to, Clock::time_point now)
{
    std::uint8_t chunk[4096];
    int count = 0;
    while (!to.queue.empty() && to.queue.front().due <= now && count < static_cast<int>(sizeof chunk)) {
        chunk[count++] = to.queue.front().value;
        to.queue.pop_front();
    }
    if (count > 0 && ::write(to.master, chunk, static_cast<std::size_t>(count)) < 0) {
        // Nobody holds the other end: the bytes are lost, as on a line without a listener.
    }
}

int LineRelay::run()
{
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    while (!g_stop) {
        const Clock::time_point now = Clock::now();
        deliver(m_toSlave, now);
        deliver(m_toMaster, now);
        Clock::time_point next = now + std::chrono::milliseconds(100);
        for (End *end : {&m_toSlave, &m_toMaster})
            if (!end->queue.empty())
                next = std::min(next, end->queue.front().due);
        // m_burstLast is the last byte's due time, so a burst ends 50 ms after its final byte has
        // left the wire and both queues are empty.
        if (m_toSlave.queue.empty() && m_toMaster.queue.empty() &&
            now - m_burstLast > std::chrono::milliseconds(50))
            closeBurst();

        pollfd fds[3] = {
            {m_toMaster.master, POLLIN, 0}, {m_toSlave.master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const nfds_t count = m_settings.watchStdin ? 3 : 2;
        const timespec timeout = toTimespec(next - Clock::now());
        const int ready = ::ppoll(fds, count, &timeout, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents & POLLIN)
            take(m_toMaster, m_toSlave, true);
        if (fds[1].revents & POLLIN)
            take(m_toSlave, m_toMaster, false);
        // A read of 0 (end of input) or an error stops the relay; other input is read and
        // discarded.
        if (count == 3 && (fds[2].revents & (POLLIN | POLLHUP))) {
            char drop[256];
            if (::read(STDIN_FILENO, drop, sizeof drop) <= 0)
                break;
        }
        // A pseudo-terminal without a client reports a hang-up on every poll: wait a little instead
        // of spinning until one opens it.
        if ((fds[0].revents & POLLHUP) || (fds[1].revents & POLLHUP)) {
            const timespec pause = toTimespec(std::chrono::milliseconds(2));
            ::nanosleep(&pause, nullptr);
        }
    }
    return 0;
}
