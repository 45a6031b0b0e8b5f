/*
 * Sends each log text to the diverted sink when one is set, otherwise to AddLog.
 */
#include "VesLog.h"

#include "AddLog.h"

namespace {
VesLogSink &sink()
{
    static VesLogSink s;
    return s;
}
} // namespace

void VesLog(const QString &text)
{
    if (sink())
        sink()(text);
    else
        AddLog(text);
}

void SetVesLogSink(VesLogSink s)
{
    sink() = std::move(s);
}
