/*
 * Drives one terminal's turn on the bus. MakeRequest picks one sub-request and keeps it in
 * m_current, and HandleResponse passes the answer to that same sub-request, so the two calls must
 * alternate. Single-register writes go first, then the block write, then reads, which alternate
 * between the two readers.
 */
#include "VesTerm.h"

VesTerm::VesTerm(int address)
    : VesReq(address), m_reader1(address), m_reader2(address), m_regWriter(address), m_multiWriter(address)
{
    m_active = true;
    m_reader1.Configure(4, 0, 8, true);
    m_reader2.Configure(3, 0, 1, false);
}

// With both readers active, m_turn flips on each call: turn 0 gives reader 1 and turn 1 gives
// reader 2. With one reader active, that reader comes back on every call; with neither active, the
// result is nullptr.
VesReq *VesTerm::nextReader()
{
    // Alternate when both readers are active; otherwise the active one every time.
    if (m_turn == 0) {
        m_turn = 1;
        if (m_reader1.isActive())
            return &m_reader1;
        m_turn = 0;
        if (m_reader2.isActive())
            return &m_reader2;
        m_turn = 1;
        return m_reader1.isActive() ? &m_reader1 : nullptr;
    }
    m_turn = 0;
    if (m_reader2.isActive())
        return &m_reader2;
    m_turn = 1;
    return m_reader1.isActive() ? &m_reader1 : nullptr;
}

int VesTerm::MakeRequest(std::uint8_t *place)
{
    if (m_regWriter.isActive())
        m_current = &m_regWriter;
    else if (m_multiWriter.isActive())
        m_current = &m_multiWriter;
    else
        m_current = nextReader();
    if (!m_current)
        return 0;
    // Each turn copies the terminal's current address into the chosen sub-request before that
    // sub-request builds its frame.
    m_current->setAddress(m_address);
    return m_current->MakeRequest(place);
}

void VesTerm::HandleResponse(const std::uint8_t *data, int length)
{
    if (m_current)
        m_current->HandleResponse(data, length);
}

bool VesTerm::GetData(void *place, int function, int start, int count) const
{
    return m_reader1.GetData(place, function, start, count) ||
           m_reader2.GetData(place, function, start, count);
}

void VesTerm::OnBusEvent(int code)
{
    m_reader1.OnBusEvent(code);
}

void VesTerm::SetRead(int function, int start, int count)
{
    if (function == 4)
        m_reader1.Configure(4, start, count, true);
    else if (function == 3)
        m_reader2.Configure(3, start, count, true);
}

void VesTerm::WriteRegister(int reg, int value)
{
    if (m_active)
        m_regWriter.Queue(reg, value);
}

void VesTerm::WriteRegisters(const void *data, int start, int count)
{
    if (m_active)
        m_multiWriter.SetData(data, start, count);
}

void VesTerm::SetErrorLimit(int n)
{
    m_reader1.SetErrorLimit(n);
    m_reader2.SetErrorLimit(n);
}
