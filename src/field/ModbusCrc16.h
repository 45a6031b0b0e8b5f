#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR. Sent low byte first;
// run over a whole frame including its CRC bytes it gives 0.
std::uint16_t ModbusCrc16(const std::uint8_t *data, std::size_t size);
