#pragma once

#include <QByteArray>

// The readiness protocol of systemd (Type=notify) without its library: a datagram to the socket named
// by NOTIFY_SOCKET. Without that variable (not started by systemd) nothing is sent.
namespace TSdNotify {
// For example "READY=1" or "STOPPING=1"; true when the datagram went out.
bool Notify(const QByteArray &state);
} // namespace TSdNotify
