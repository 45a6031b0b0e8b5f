#pragma once

#include "TVesPort.h"

#include <QString>

class MbRtuPort;

// Modbus RTU over a serial line, named by COM number or by a device path (Device, for USB adapters and
// pseudo-terminals, which have no COM number; it takes precedence when set).
class TVesPortMBRTU : public TVesPort
{
    SR_CLASS(TVesPortMBRTU)
public:
    int ComNo() const { return m_comNo; }
    int Baud() const { return m_baud; }
    int Timeout() const { return m_timeout; }
    QString Device() const { return m_device; }

    // The three line setters restart the bus on a change, which reopens the line.
    void SetComNo(int comNo);
    void SetBaud(int baud);
    void SetDevice(const QString &device);
    // Passed to the running port at once; 0 keeps its time-out, 1..29 ms give zero ticks.
    void SetTimeout(int ms);

    std::unique_ptr<VesPort> CreatePort() const override;

private:
    MbRtuPort *rtu() const;

    int m_comNo = 0;
    int m_baud = 19200;
    int m_timeout = 600;
    QString m_device;
};
