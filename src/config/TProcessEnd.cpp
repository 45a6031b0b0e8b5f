/*
 * Keeps one process-wide flag that is set once a thread is abandoned, is never cleared, and
 * decides how Finish ends the process.
 */
#include "TProcessEnd.h"

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {
std::atomic<bool> g_left{false};
} // namespace

namespace TProcessEnd {

void NoteThreadLeft()
{
    g_left.store(true);
}

bool ThreadLeft()
{
    return g_left.load();
}

int Finish(int code)
{
    if (!g_left.load())
        return code;
    // _exit does not flush stdio buffers, so buffered output is written out here first.
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace TProcessEnd
