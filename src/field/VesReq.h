#pragma once

#include <cstdint>

// Base of every request object a bus polls. A request writes its Modbus request (address byte and
// protocol data unit) into the port's buffer and interprets the answer; the port adds the frame.
class VesReq
{
public:
    // Bus events passed to OnBusEvent.
    enum : int {
        beBusDown = 1,    // the port failed or the bus stopped
        beUnitSilent = 2, // the terminal keeps failing and is held back for a while
    };

    explicit VesReq(int address = 0) : m_address(address) {}
    VesReq(const VesReq &) = delete;
    VesReq &operator=(const VesReq &) = delete;
    virtual ~VesReq();

    // Writes address byte and protocol data unit at place; returns the length, 0 for nothing to send.
    virtual int MakeRequest(std::uint8_t *place);
    // data starts with the answer's address byte, without CRC or MBAP header; length 0 means that no
    // usable answer came.
    virtual void HandleResponse(const std::uint8_t *data, int length);
    // Copies stored register values (machine byte order) for function/start/count into place.
    virtual bool GetData(void *place, int function, int start, int count) const;
    virtual void OnBusEvent(int code);

    int address() const { return m_address; }
    void setAddress(int address) { m_address = address; }
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat) { m_repeat = repeat; }

protected:
    std::uint8_t addressByte() const { return static_cast<std::uint8_t>(m_address & 0xFF); }

    int m_address = 0;
    bool m_active = false;
    bool m_repeat = false;
};
