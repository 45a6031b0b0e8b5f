/*
 * Holds one function-16 write of consecutive holding registers: SetData copies the registers and
 * marks the request active, MakeRequest lays them out as a frame, and a response or a bus-down
 * event keeps it active only when m_repeat is set.
 */
#include "MultiWriter.h"

#include <algorithm>
#include <cstring>

void MultiWriter::SetData(const void *data, int start, int count)
{
    if (count <= 0 || !data)
        return;
    // Limited before doubling: a huge count would overflow into a negative size.
    const int bytes = std::min(count, MaxBytes / 2) * 2;
    // The bytes are copied in machine order; MakeRequest then writes each register high byte
    // first.
    std::memcpy(m_data.data(), data, static_cast<std::size_t>(bytes));
    m_start = start;
    m_count = bytes / 2;
    m_active = true;
}

int MultiWriter::MakeRequest(std::uint8_t *place)
{
    place[0] = addressByte();
    place[1] = 16;
    place[2] = static_cast<std::uint8_t>(m_start >> 8);
    place[3] = static_cast<std::uint8_t>(m_start);
    place[4] = static_cast<std::uint8_t>(m_count >> 8);
    place[5] = static_cast<std::uint8_t>(m_count);
    // Byte count field, 2 bytes per register: 3 registers give 6 here and a frame of 7 + 6 = 13
    // bytes.
    place[6] = static_cast<std::uint8_t>(2 * m_count);
    for (int i = 0; i < m_count; ++i) {
        place[7 + 2 * i] = static_cast<std::uint8_t>(m_data[i] >> 8);
        place[8 + 2 * i] = static_cast<std::uint8_t>(m_data[i]);
    }
    return 7 + 2 * m_count;
}

void MultiWriter::HandleResponse(const std::uint8_t *, int)
{
    m_active = m_repeat;
}

void MultiWriter::OnBusEvent(int code)
{
    if (code == beBusDown)
        m_active = m_repeat;
}
