#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// The terminals' keyed CRC-32: each byte is first mixed with a 16-byte key table by its position,
// then run through the reflected CRC-32 (0xEDB88320, start 0xFFFFFFFF, final complement). The
// terminal firmware carries the key; the simulator's default is the one the installations ship with,
// and TERMSIM_CRC_TABLE (32 hex digits) replaces it for an installation with its own key.
class SimKeyedCrc
{
public:
    void add(const QByteArray &bytes)
    {
        const auto &table = key();
        for (const char c : bytes) {
            m_register ^= static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ table[m_position]);
            m_position = (m_position + 1) % 16;
            for (int bit = 0; bit < 8; ++bit)
                m_register = (m_register & 1u) ? (m_register >> 1) ^ 0xEDB88320u : (m_register >> 1);
        }
    }
    std::uint32_t value() const { return ~m_register; }

    static std::uint32_t of(const QByteArray &bytes)
    {
        SimKeyedCrc crc;
        crc.add(bytes);
        return crc.value();
    }

private:
    static const std::array<std::uint8_t, 16> &key()
    {
        static const std::array<std::uint8_t, 16> table = [] {
            std::array<std::uint8_t, 16> t = {0x5A, 0xC3, 0x17, 0x8E, 0x29, 0xF4, 0x63, 0xB0,
                                              0x0D, 0x9A, 0x4F, 0xE1, 0x76, 0x38, 0xDB, 0x02};
            const QByteArray custom = QByteArray::fromHex(qgetenv("TERMSIM_CRC_TABLE"));
            if (custom.size() == 16)
                for (int i = 0; i < 16; ++i)
                    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(custom[i]);
            return t;
        }();
        return table;
    }

    std::size_t m_position = 0;
    std::uint32_t m_register = 0xFFFFFFFFu;
};
