/*
 * Keeps a one-shot deadline: the first Arm starts a detached thread that sleeps ms and then ends
 * the process, whatever the rest of it is doing.
 */
#include "TShutdownGuard.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {
std::atomic<bool> g_armed{false};
} // namespace

namespace TShutdownGuard {

void Arm(int ms)
{
    // Only the first call arms. Later calls return at once, so their ms is ignored and the earlier
    // deadline stands.
    if (g_armed.exchange(true))
        return;
    std::thread([ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        static const char text[] = "quarvel: завершение не уложилось в срок, процесс остановлен\n";
        // write and _exit bypass streams, destructors and atexit handlers, so nothing that holds
        // the shutdown can delay the end. The size leaves out the terminating zero, and the exit
        // code is 0.
        [[maybe_unused]] const auto n = ::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(0);
    }).detach();
}

bool Armed()
{
    return g_armed.load();
}

} // namespace TShutdownGuard
