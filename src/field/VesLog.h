#pragma once

#include <QString>

#include <functional>

// Where the transports report opening, closing and failures. By default the texts go to the system log
// (AddLog), which drops them while no field monitor exists; tests and tools may divert them.
using VesLogSink = std::function<void(const QString &)>;

void VesLog(const QString &text);
// An empty sink restores the system log.
void SetVesLogSink(VesLogSink sink);
