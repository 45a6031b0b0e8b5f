/*
 * Reassembles Modbus RTU request frames from a serial port's byte stream and routes each one by
 * its address byte to a farm slave. The slave's answer is written back with a CRC, which the
 * slave's faults can spoil or delay. Bytes collect in a buffer, and process() cuts out each frame
 * whose length is known and whose CRC checks. A 100 ms pause timer throws away whatever is left.
 */
#include "SimRtuLine.h"

#include "SimCrc.h"
#include "SimFarm.h"

#include <QPointer>

namespace {
// Length of a request frame from its first bytes (CRC included), 0 when not yet known, -1 for a
// function code whose length the line cannot tell.
qsizetype requestLength(const QByteArray &b)
{
    if (b.size() < 2)
        return 0;
    switch (static_cast<quint8>(b[1])) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return 8;
    case 15:
    case 16:
        // Functions 15 and 16 carry a byte count at offset 6, so writing two registers (count 4)
        // gives 9 + 4 = 13 bytes. Until that byte has arrived the length is unknown.
        return b.size() < 7 ? 0 : 9 + static_cast<quint8>(b[6]);
    default:
        return -1;
    }
}
} // namespace

SimRtuLine::SimRtuLine(SimFarm *farm, QObject *parent) : QObject(parent), m_farm(farm)
{
    m_gap.setSingleShot(true);
    m_gap.setInterval(100);
    // Partial or unframeable bytes still present 100 ms after the last read are discarded, so the
    // next request starts on an empty buffer.
    connect(&m_gap, &QTimer::timeout, this, [this] { m_buffer.clear(); });
    connect(&m_port, &QSerialPort::readyRead, this, &SimRtuLine::readAvailable);
}

bool SimRtuLine::open(const QString &device, int baud, QString *error)
{
    m_port.setPortName(device);
    m_port.setBaudRate(baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = m_port.errorString();
        return false;
    }
    return true;
}

void SimRtuLine::readAvailable()
{
    m_buffer += m_port.readAll();
    process();
    if (!m_buffer.isEmpty())
        m_gap.start();
}

void SimRtuLine::process()
{
    // Four bytes are the least worth examining: address, function code and two CRC bytes.
    while (m_buffer.size() >= 4) {
        qsizetype length = requestLength(m_buffer);
        if (length <= 0 || length > m_buffer.size()) {
            // An unknown function code ends with the bytes at hand when they check.
            if (length == -1 && simCrc16(m_buffer, m_buffer.size()) == 0)
                length = m_buffer.size();
            else
                return;
        }
        if (length < 0)
            return;
        // A frame of known length that fails its CRC takes the whole buffer with it, as nothing
        // marks where a following frame would start.
        if (simCrc16(m_buffer, length) != 0) {
            m_buffer.clear();
            return;
        }
        const QByteArray frame = m_buffer.left(length);
        m_buffer.remove(0, length);
        handleFrame(frame);
    }
}

void SimRtuLine::handleFrame(const QByteArray &frame)
{
    const int address = static_cast<quint8>(frame[0]);
    SimSlave *slave = m_farm->slave(address);
    if (!slave)
        return;
    // The PDU is the frame without the address byte and the two CRC bytes.
    const QModbusRequest request(QModbusPdu::FunctionCode(static_cast<quint8>(frame[1])),
                                 frame.mid(2, frame.size() - 4));
    const QModbusResponse response = slave->answer(request);
    if (!response.isValid())
        return;
    QByteArray adu;
    adu.append(static_cast<char>(address));
    adu.append(static_cast<char>(response.functionCode() | (response.isException() ? 0x80 : 0)));
    adu.append(response.data());
    quint16 crc = simCrc16(adu, adu.size());
    // XOR with a nonzero constant always changes the CRC, so the master sees a checksum error.
    if (slave->faults().badCrc)
        crc ^= 0x5A5A;
    // The CRC goes out low byte first.
    adu.append(static_cast<char>(crc & 0xFF));
    adu.append(static_cast<char>(crc >> 8));
    send(adu, slave->faults().lateMs);
}

void SimRtuLine::send(QByteArray adu, int lateMs)
{
    if (lateMs <= 0) {
        m_port.write(adu);
        m_port.flush();
        return;
    }
    // The delayed write holds a guarded pointer, so an answer that falls due after the line is
    // destroyed is dropped.
    QPointer<SimRtuLine> self(this);
    QTimer::singleShot(lateMs, this, [self, adu] {
        if (self) {
            self->m_port.write(adu);
            self->m_port.flush();
        }
    });
}
