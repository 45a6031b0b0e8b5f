#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// CRC-32 (reflected polynomial 0xEDB88320) over bytes first mixed with a 16-byte table by position.
// One table serves terminal data, journals and the HOURSTAT check column. The table is a key: it has
// a built-in value and may be overridden by the installation (TInstallSecrets "CrcTable", 32 hex
// digits); it is never logged.
class TKeyedCrc32
{
public:
    TKeyedCrc32();
    void Add(const void *data, std::size_t size);
    void Add(const QByteArray &bytes) { Add(bytes.constData(), static_cast<std::size_t>(bytes.size())); }
    std::uint32_t Value() const { return ~m_register; }

    static std::uint32_t Of(const void *data, std::size_t size);
    static const std::array<std::uint8_t, 16> &Table();
    // For tests: read the installation override again.
    static void ReloadTable();

private:
    int m_position = 0;
    std::uint32_t m_register = 0xFFFFFFFFu;
};
