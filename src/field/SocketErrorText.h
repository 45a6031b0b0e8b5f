#pragma once

#include <QString>

// The reason of a failed socket call for the system log, in Russian: the C library's texts follow
// the desktop's locale, which on a plant's computer is often English. Unknown codes are named by
// number only.
QString SocketErrorText(int error);
