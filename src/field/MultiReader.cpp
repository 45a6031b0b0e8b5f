#include "MultiReader.h"

#include <algorithm>
#include <cstring>

MultiReader::MultiReader(int address) : VesReq(address)
{
    m_repeat = true;
}

void MultiReader::Configure(int function, int start, int count, bool active)
{
    m_function = function;
    m_start = start;
    m_count = count;
    m_active = active;
    m_valid = false;
}

int MultiReader::MakeRequest(std::uint8_t *place)
{
    place[0] = addressByte();
    place[1] = static_cast<std::uint8_t>(m_function);
    place[2] = static_cast<std::uint8_t>(m_start >> 8);
    place[3] = static_cast<std::uint8_t>(m_start);
    place[4] = static_cast<std::uint8_t>(m_count >> 8);
    place[5] = static_cast<std::uint8_t>(m_count);
    ++m_pending;
    return 6;
}

void MultiReader::HandleResponse(const std::uint8_t *data, int length)
{
    m_active = m_repeat;
    length = std::min(length, StoreBytes);
    // An exception answer carries the function with bit 7 set and so never matches.
    const bool usable =
        length >= 3 && data[0] == addressByte() && data[1] == static_cast<std::uint8_t>(m_function);
    const int payload = usable ? length - 3 : 0;
    const bool complete = usable && data[2] == payload;
    // The payload is stored even when its byte count disagrees: the registers that came are the
    // freshest there are, but such an answer neither refreshes validity nor resets the failure count.
    const int regs = payload / 2;
    for (int i = 0; i < regs; ++i)
        m_store[i] = static_cast<std::uint16_t>((data[3 + 2 * i] << 8) | data[4 + 2 * i]);
    if (complete) {
        m_pending = 0;
        m_valid = true;
        m_validBytes = 2 * regs;
    } else if (m_pending > m_errorLimit) {
        m_valid = false;
        m_validBytes = 0;
    }
}

bool MultiReader::GetData(void *place, int function, int start, int count) const
{
    if (function != m_function || count <= 0 || start < m_start || !m_valid)
        return false;
    const long long need = (static_cast<long long>(start) + count - m_start) * 2;
    if (m_validBytes < need)
        return false;
    std::memcpy(place, m_store.data() + (start - m_start), static_cast<std::size_t>(count) * 2);
    return true;
}

void MultiReader::OnBusEvent(int code)
{
    if (code == beBusDown) {
        m_valid = false;
        m_active = m_repeat;
    } else if (code == beUnitSilent) {
        m_valid = false;
        m_validBytes = 0;
    }
}
