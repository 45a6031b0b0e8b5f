/*
 * Queues single-register writes (function 6) in fixed slots: Queue fills the first free slot,
 * MakeRequest takes the front slot, shifts the rest forward and builds the frame, and the request
 * stays active while slots remain.
 */
#include "RegWriter.h"

#include <algorithm>

void RegWriter::Queue(int reg, int value)
{
    // Register 65535 would need a 17th bit in the slot and turn into a free slot: it cannot be queued.
    if (reg < 0 || reg > 0xFFFE)
        return;
    // Example: register 5 with value 0x1234 gives 0x00061234; a value wider than 16 bits keeps
    // only its low half.
    const auto entry =
        (static_cast<std::uint32_t>(reg + 1) << 16) | (static_cast<std::uint32_t>(value) & 0xFFFFu);
    for (auto &slot : m_slots) {
        if (slot == 0) {
            slot = entry;
            m_active = true;
            return;
        }
    }
}

int RegWriter::MakeRequest(std::uint8_t *place)
{
    // An empty queue sends nothing and turns the request off.
    if (m_slots[0] == 0) {
        m_active = false;
        return 0;
    }
    m_register = static_cast<int>(m_slots[0] >> 16) - 1;
    m_value = static_cast<int>(m_slots[0] & 0xFFFFu);
    // The shift keeps occupied slots packed from slot 0, so Queue's first free slot always lies
    // behind the last write and the queue order holds.
    std::move(m_slots.begin() + 1, m_slots.end(), m_slots.begin());
    m_slots.back() = 0;
    place[0] = addressByte();
    place[1] = 6;
    place[2] = static_cast<std::uint8_t>(m_register >> 8);
    place[3] = static_cast<std::uint8_t>(m_register);
    place[4] = static_cast<std::uint8_t>(m_value >> 8);
    place[5] = static_cast<std::uint8_t>(m_value);
    return 6;
}

void RegWriter::HandleResponse(const std::uint8_t *, int)
{
    m_active = m_slots[0] != 0;
}

void RegWriter::OnBusEvent(int code)
{
    if (code == beBusDown)
        m_active = m_repeat;
}

int RegWriter::queued() const
{
    return static_cast<int>(
        std::count_if(m_slots.begin(), m_slots.end(), [](std::uint32_t s) { return s != 0; }));
}
