#pragma once

// The last word of a shutdown. Once the program has decided to end (SIGTERM, the end of the desktop
// session, the window closed), it must end within the flush deadline whatever holds it: a driver call
// that a server never answers, a thread that cannot be called back. Arm starts a thread of its own
// that ends the process after ms unless it has ended by then; the queued records were given to the
// rejects file by the final flush before.
namespace TShutdownGuard {
void Arm(int ms);
bool Armed();
} // namespace TShutdownGuard
