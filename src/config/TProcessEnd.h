#pragma once

// The end of the process when a thread had to be left running: a database worker held inside its
// driver by a server that never answers, or a web report still being laid out. Such a thread may
// still touch Qt's and the runtime's global objects, so the process must not destroy them under it:
// after the orderly shutdown (queues written out, log closed) it ends without running the static
// destructors, which is what exit() would do while the thread goes on.
namespace TProcessEnd {

// Called by the owner that gives up waiting for its thread.
void NoteThreadLeft();
bool ThreadLeft();
// Returns code when every thread ended; otherwise flushes the standard streams and ends the process
// with code at once.
int Finish(int code);

} // namespace TProcessEnd
