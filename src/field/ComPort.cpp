#include "ComPort.h"

#include "VesLog.h"

#include <QSerialPort>

namespace {
ComPort::DeviceNaming &naming()
{
    static ComPort::DeviceNaming n;
    return n;
}
} // namespace

ComPort::ComPort(int comNo, int baud, const QString &device) : m_comNo(comNo), m_device(device)
{
    if (baud > 0)
        m_baud = baud;
}

ComPort::~ComPort()
{
    // Freed by the field's clear: the handle is released quietly, the bus has reported its stop.
    dropSerial();
}

QString ComPort::DeviceOf(int comNo)
{
    if (naming())
        return naming()(comNo);
    return QStringLiteral("/dev/ttyS%1").arg(comNo - 1);
}

void ComPort::SetDeviceNaming(DeviceNaming n)
{
    naming() = std::move(n);
}

bool ComPort::isOpen() const
{
    return m_serial && m_serial->isOpen();
}

qint64 ComPort::bytesWaiting() const
{
    return isOpen() ? m_serial->bytesAvailable() : 0;
}

qint64 ComPort::bytesUnsent() const
{
    return isOpen() ? m_serial->bytesToWrite() : 0;
}

QString ComPort::label() const
{
    if (!m_device.isEmpty())
        return m_device;
    return QStringLiteral("COM%1").arg(m_comNo);
}

void ComPort::dropSerial()
{
    if (m_serial) {
        if (m_serial->isOpen())
            m_serial->close();
        m_serial.reset();
    }
}

bool ComPort::openDevice(const QString &path)
{
    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(path);
    if (!serial->open(QIODevice::ReadWrite))
        return false;
    if (m_eventDriven)
        QObject::connect(serial.get(), &QSerialPort::readyRead, serial.get(), [this] { notifyReady(); });
    m_serial = std::move(serial);
    return true;
}

int ComPort::Open()
{
    if (m_serial) {
        Close();
        return vrFailed;
    }
    bool opened = false;
    if (!m_device.isEmpty()) {
        opened = openDevice(m_device);
    } else if (m_comNo > 0) {
        opened = openDevice(DeviceOf(m_comNo));
    } else {
        for (int n = 1; n <= MaxComNo && !opened; ++n) {
            if (openDevice(DeviceOf(n))) {
                m_comNo = n;
                opened = true;
            }
        }
    }
    if (!opened) {
        VesLog(label() + QStringLiteral(" - порт не открывается"));
        return vrFailed;
    }
    // Raw 8N1 without any flow control or modem lines, so that nothing the driver does on its own can
    // hold up a frame.
    const bool set = m_serial->setBaudRate(m_baud) && m_serial->setDataBits(QSerialPort::Data8) &&
                     m_serial->setParity(QSerialPort::NoParity) &&
                     m_serial->setStopBits(QSerialPort::OneStop) &&
                     m_serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        VesLog(label() + QStringLiteral(" - ошибка настройки порта"));
        Close();
        return vrFailed;
    }
    // Pseudo-terminals and some adapters have no modem lines; their refusal is of no concern.
    m_serial->setDataTerminalReady(false);
    m_serial->setRequestToSend(false);
    m_serial->clearError();
    m_serial->setReadBufferSize(QueueBytes);
    m_serial->clear(QSerialPort::AllDirections);
    VesLog(label() + QStringLiteral(" открыт, %1 бод").arg(m_baud));
    return vrDone;
}

void ComPort::Close()
{
    dropSerial();
    VesLog(label() + QStringLiteral(" закрыт"));
}

void ComPort::SetParameters(int comNo, int baud)
{
    m_comNo = comNo;
    if (baud > 0)
        m_baud = baud;
}

bool ComPort::Write(const std::uint8_t *data, int size)
{
    if (size == 0)
        return true;
    if (!isOpen())
        return false;
    const qint64 written = m_serial->write(reinterpret_cast<const char *>(data), size);
    if (written < 0)
        return false;
    // Hands the bytes to the driver now instead of at the next turn of the event loop. The serial
    // object takes every byte into its own buffer, so a short write shows as bytes the driver did not
    // take: they are discarded, or they would go out later in the middle of another exchange and pile
    // up for as long as the line is stuck.
    m_serial->flush();
    if (written < size || m_serial->bytesToWrite() > 0)
        m_serial->clear(QSerialPort::Output);
    const auto error = m_serial->error();
    return error != QSerialPort::WriteError && error != QSerialPort::ResourceError;
}

bool ComPort::Read(std::uint8_t *place, int room, int *count)
{
    if (room == 0) {
        *count = 0;
        return true;
    }
    if (!isOpen() || m_serial->error() == QSerialPort::ResourceError ||
        m_serial->error() == QSerialPort::ReadError)
        return false;
    const qint64 n = m_serial->read(reinterpret_cast<char *>(place), room);
    if (n < 0)
        return false;
    if (n == room)
        m_serial->clear(QSerialPort::Input);
    *count = static_cast<int>(n);
    return true;
}
