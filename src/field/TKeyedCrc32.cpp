/*
 * Computes a CRC-32 over bytes mixed with a 16-byte table. Table() loads the table once from the
 * installation setting, or else falls back to the built-in one, and caches it until ReloadTable
 * clears the cache. Each Add XORs every byte with the table entry at a position that keeps
 * counting across calls.
 */
#include "TKeyedCrc32.h"

#include "TInstallSecrets.h"

#include <optional>

namespace {
// Built-in mixing table. Terminals of the "dravel-usd" family compute their check values with it.
constexpr std::array<std::uint8_t, 16> kDefaultTable = {0x5A, 0xC3, 0x17, 0x8E, 0x29, 0xF4, 0x63, 0xB0,
                                                        0x0D, 0x9A, 0x4F, 0xE1, 0x76, 0x38, 0xDB, 0x02};

std::optional<std::array<std::uint8_t, 16>> &cachedTable()
{
    static std::optional<std::array<std::uint8_t, 16>> table;
    return table;
}

std::array<std::uint8_t, 16> loadTable()
{
    const QByteArray hex = TInstallSecrets::value(QStringLiteral("CrcTable"), QString()).trimmed().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // Only exactly 16 decoded bytes replace the built-in table; any other length keeps it.
    if (bytes.size() != 16)
        return kDefaultTable;
    std::array<std::uint8_t, 16> t{};
    for (int i = 0; i < 16; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
    return t;
}
} // namespace

const std::array<std::uint8_t, 16> &TKeyedCrc32::Table()
{
    if (!cachedTable())
        cachedTable() = loadTable();
    return *cachedTable();
}

void TKeyedCrc32::ReloadTable()
{
    cachedTable().reset();
}

TKeyedCrc32::TKeyedCrc32() = default;

void TKeyedCrc32::Add(const void *data, std::size_t size)
{
    const auto &table = Table();
    const auto *p = static_cast<const std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t mixed = p[i] ^ table[static_cast<std::size_t>(m_position)];
        // The position runs 0..15 over the whole stream, so adding 20 bytes in one call, or as 8
        // then 12, gives the same value and leaves the position at 4.
        m_position = (m_position + 1) % 16;
        m_register ^= mixed;
        // Eight shifts per byte, XORing in the reflected polynomial whenever the bit shifted out
        // was set.
        for (int bit = 0; bit < 8; ++bit)
            m_register = (m_register & 1u) ? (m_register >> 1) ^ 0xEDB88320u : (m_register >> 1);
    }
}

std::uint32_t TKeyedCrc32::Of(const void *data, std::size_t size)
{
    // Each call starts with a fresh register and position 0.
    TKeyedCrc32 crc;
    crc.Add(data, size);
    return crc.Value();
}
