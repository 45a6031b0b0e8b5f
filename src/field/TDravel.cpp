/*
 * The base terminal driver. Its property list adds port, address, error limit and enabled to
 * TSrObject's, and each integer setter clamps negative values to zero. Its driver operations do
 * nothing and report no request and no journal, so a terminal of unknown kind can be configured
 * without being polled.
 */
#include "TDravel.h"

#include "VesReq.h"

#include <algorithm>

const TPropList &TDravel::staticProperties()
{
    using C = TDravel;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>("PortId", &C::PortId, [](C &c, qint64 v) { c.SetPortId(static_cast<int>(v)); })
            .integer<C>("Address", &C::Address, [](C &c, qint64 v) { c.SetAddress(static_cast<int>(v)); })
            .integer<C>("ErrorCount", &C::ErrorCount,
                        [](C &c, qint64 v) { c.SetErrorCount(static_cast<int>(v)); })
            .boolean<C>("Enabled", &C::Enabled, [](C &c, qint64 v) { c.SetEnabled(v != 0); });
    return list;
}

TDravel::TDravel() = default;

TDravel::~TDravel() = default;

// Clamped at zero: a stored value of -3 becomes 0. Port, address and error count are never
// negative.
void TDravel::SetPortId(int id)
{
    m_portId = std::max(0, id);
}

void TDravel::SetAddress(int address)
{
    m_address = std::max(0, address);
}

void TDravel::SetErrorCount(int n)
{
    m_errorCount = std::max(0, n);
}

void TDravel::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // Runs the driver's own ApplyEnabled, so a family driver passes the flag on to the requests it
    // keeps at once.
    ApplyEnabled();
}

void TDravel::ApplyEnabled() {}

VesReq *TDravel::GetRequest(int) const
{
    return nullptr;
}

void TDravel::BuildRequests() {}

void TDravel::ReadValues() {}

void TDravel::SendCommand(int) {}

void TDravel::SetParameter(float) {}

void TDravel::Trigger(int) {}

TJournal *TDravel::GetJournal() const
{
    return nullptr;
}

void TDravel::ForceJournal() {}

void TDravel::DropRequests() {}

std::vector<std::unique_ptr<VesReq>> TDravel::TakeNewRequests()
{
    // Hands over every kept request and leaves the vector empty, so a second call without a new
    // build returns nothing.
    return std::exchange(m_newRequests, {});
}
