/*
 * Inert defaults: each exchange ends at once with an empty answer.
 */
#include "VesPort.h"

VesPort::~VesPort() = default;

int VesPort::Exchange()
{
    m_length = 0;
    return vrDone;
}

int VesPort::WireUs(int, int) const
{
    return 0;
}
