/*
 * Cancels a Firebird statement that outlives its limit, from a thread that exists for the object's
 * whole life. Attach copies the connection's attachment handle and the limit. Arm and Disarm set
 * and clear a deadline around each statement. Run sleeps on the condition variable until armed,
 * then until the deadline, and calls the client's cancel routine if the deadline passes while
 * still armed. All of this state is shared under m_lock. The handle is zero whenever watching is
 * off, which makes Arm do nothing.
 */
#include "TStatementWatchdog.h"

#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace {
// From the Firebird client's interface (ibase.h), which is not installed with the client library.
using IscStatus = std::intptr_t;
using CancelOperation = IscStatus (*)(IscStatus *status, unsigned int *db, unsigned short option);
constexpr unsigned short kCancelRaise = 3; // fb_cancel_raise

// Looks the symbol up once, in a client library already in the process (RTLD_NOLOAD), and caches
// the result in a static. If neither library name is loaded, the result is null and Attach leaves
// the watchdog inactive.
CancelOperation cancelFunction()
{
    // Qt's Firebird plugin has loaded the client library already; nothing is loaded here.
    static const CancelOperation f = [] {
        for (const char *name : {"libfbclient.so.2", "libfbclient.so"}) {
            if (void *lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD))
                return reinterpret_cast<CancelOperation>(dlsym(lib, "fb_cancel_operation"));
        }
        return static_cast<CancelOperation>(nullptr);
    }();
    return f;
}
} // namespace

TStatementWatchdog::TStatementWatchdog() : m_thread([this] { Run(); }) {}

TStatementWatchdog::~TStatementWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TStatementWatchdog::Attach(const QSqlDatabase &db, int limitSeconds)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Clears the previous state first, so every early return below leaves the watchdog detached.
    m_handle = 0;
    m_limitSeconds = 0;
    m_armed = false;
    if (limitSeconds <= 0 || db.driverName() != QLatin1String("QIBASE") || !db.driver() || !cancelFunction())
        return;
    const QVariant h = db.driver()->handle();
    // The handle is copied only when the driver's value has exactly the size of an unsigned int.
    if (!h.isValid() || h.metaType().sizeOf() != sizeof(unsigned int) || !h.constData())
        return;
    std::memcpy(&m_handle, h.constData(), sizeof m_handle);
    m_limitSeconds = limitSeconds;
}

void TStatementWatchdog::Detach()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_handle = 0;
    m_limitSeconds = 0;
    m_armed = false;
}

void TStatementWatchdog::Arm()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_handle == 0)
            return;
        m_armed = true;
        m_deadline = Clock::now() + std::chrono::seconds(m_limitSeconds);
    }
    m_wake.notify_all();
}

void TStatementWatchdog::Disarm()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_armed = false;
}

void TStatementWatchdog::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        if (!m_armed) {
            m_wake.wait(lock);
            continue;
        }
        // The wait may end early, either spuriously or because Arm set a new deadline. Cancelling
        // requires a real timeout, still armed, not stopping, and the clock past the current
        // deadline.
        if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed && !m_stop &&
            Clock::now() >= m_deadline) {
            m_armed = false;
            IscStatus status[20] = {};
            // A local copy goes to the call, which takes a non-const pointer, so m_handle cannot
            // be changed by it.
            unsigned int handle = m_handle;
            cancelFunction()(status, &handle, kCancelRaise);
            ++m_cancelled;
        }
    }
}
