#pragma once

#include <QByteArray>

// CRC-16 of Modbus RTU frames (polynomial 0xA001 reflected, start 0xFFFF), low byte sent first.
inline quint16 simCrc16(const QByteArray &bytes, qsizetype size)
{
    quint16 crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<quint8>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return crc;
}
