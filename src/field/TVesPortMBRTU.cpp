/*
 * Keeps a serial port's settings and passes each change to the running port only when that port is
 * an MbRtuPort. Line settings restart the bus; the time-out does not.
 */
#include "TVesPortMBRTU.h"

#include "MbRtuPort.h"
#include "VesBus.h"

#include <algorithm>

const TPropList &TVesPortMBRTU::staticProperties()
{
    using C = TVesPortMBRTU;
    static const TPropList list =
        TPropList(TVesPort::staticProperties())
            .integer<C>("ComNo", &C::ComNo, [](C &c, qint64 v) { c.SetComNo(static_cast<int>(v)); })
            .integer<C>("Baud", &C::Baud, [](C &c, qint64 v) { c.SetBaud(static_cast<int>(v)); })
            .integer<C>("Timeout", &C::Timeout, [](C &c, qint64 v) { c.SetTimeout(static_cast<int>(v)); })
            .string<C>("Device", &C::Device, &C::SetDevice);
    return list;
}

MbRtuPort *TVesPortMBRTU::rtu() const
{
    // Null when nothing is attached or the running port is of another kind; the setters then only
    // store.
    return dynamic_cast<MbRtuPort *>(runningPort());
}

void TVesPortMBRTU::SetComNo(int comNo)
{
    // Negative numbers become 0 before the comparison, so setting −3 while 0 is stored changes
    // nothing.
    comNo = std::max(0, comNo);
    if (comNo == m_comNo)
        return;
    m_comNo = comNo;
    if (rtu())
        restartBus([this] { rtu()->SetParameters(m_comNo, m_baud); });
}

void TVesPortMBRTU::SetBaud(int baud)
{
    baud = std::max(0, baud);
    if (baud == m_baud)
        return;
    m_baud = baud;
    if (rtu())
        restartBus([this] { rtu()->SetParameters(m_comNo, m_baud); });
}

void TVesPortMBRTU::SetDevice(const QString &device)
{
    if (device == m_device)
        return;
    m_device = device;
    if (rtu())
        restartBus([this] { rtu()->SetDevice(m_device); });
}

void TVesPortMBRTU::SetTimeout(int ms)
{
    // There is no equality check: every call passes the value on.
    m_timeout = std::max(0, ms);
    if (auto *port = rtu())
        port->SetAnswerTimeout(m_timeout);
}

std::unique_ptr<VesPort> TVesPortMBRTU::CreatePort() const
{
    // A new port takes every stored setting, with the time-out applied after construction.
    auto port = std::make_unique<MbRtuPort>(m_comNo, m_baud, m_device);
    port->SetAnswerTimeout(m_timeout);
    return port;
}
