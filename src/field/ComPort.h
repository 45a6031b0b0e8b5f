#pragma once

#include "VesPort.h"

#include <QString>

#include <functional>
#include <memory>

class QSerialPort;

// A serial line, opened without blocking and read without waiting. A port is named by its COM number,
// which maps to a device of this system (COMn is /dev/ttyS<n-1>), or directly by a device path, as
// USB adapters and pseudo-terminals have no COM number. With neither, the first COM number from 1 to 99
// that opens is taken.
class ComPort : public VesPort
{
public:
    static constexpr int MaxComNo = 99;
    static constexpr int QueueBytes = 4096;

    ComPort(int comNo, int baud, const QString &device = QString());
    ~ComPort() override;

    int Open() override;
    void Close() override;

    // Takes effect at the next Open; a baud rate of 0 or less keeps the previous one.
    void SetParameters(int comNo, int baud);
    // A non-empty path names the device directly and takes precedence over the COM number.
    void SetDevice(const QString &path) { m_device = path; }

    int comNo() const { return m_comNo; }
    int baud() const { return m_baud; }
    QString device() const { return m_device; }
    bool isOpen() const;
    // Bytes received and not yet read (for the field monitor and tests).
    qint64 bytesWaiting() const;
    // Bytes of the last write that the line has not taken yet (0 after a short write).
    qint64 bytesUnsent() const;

    // Device of COM port n. Replaceable so that tests can lay out their own pseudo-terminals.
    using DeviceNaming = std::function<QString(int comNo)>;
    static QString DeviceOf(int comNo);
    static void SetDeviceNaming(DeviceNaming naming); // empty restores /dev/ttyS<n-1>

protected:
    // Returns whether the write call succeeded; a short write discards the output queue.
    bool Write(const std::uint8_t *data, int size);
    // Reads what has arrived, up to room bytes; count is set only on success.
    bool Read(std::uint8_t *place, int room, int *count);

private:
    bool openDevice(const QString &path);
    QString label() const;
    void dropSerial();

    std::unique_ptr<QSerialPort> m_serial;
    int m_comNo = 0;
    int m_baud = 19200;
    QString m_device;
};
