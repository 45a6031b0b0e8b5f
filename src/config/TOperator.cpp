/*
 * Computes and checks the keyed check value that guards an operator's rights mask, and publishes
 * the operator's fields to the file readers. KeyedCrc runs a byte-wise CRC over name, login and
 * mask, with each byte first XORed with the key from KeyTable. SetRights keeps the check value in
 * step with the mask, and Rights hands back the mask only while the two still agree. While a
 * FileReadScope is alive, SetRights stores a value that cannot match, so only a Checksum entry
 * read afterwards makes the rights count.
 */
#include "TOperator.h"

#include "TInstallSecrets.h"

#include <algorithm>
#include <cctype>

namespace {
// Nesting depth of live FileReadScope objects, shared by every operator in the process.
int &fileReadDepth()
{
    static int depth = 0;
    return depth;
}

// Built-in key of the operators' check value; an installation may replace it.
constexpr std::array<std::uint8_t, 8> kDefaultKey = {0x5A, 0x17, 0xC3, 0x8E, 0x21, 0xF4, 0x6B, 0x9D};

// Lookup table for a reflected, byte-at-a-time CRC, built once on first use.
const std::array<std::uint32_t, 256> &crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

class KeyedCrc
{
public:
    explicit KeyedCrc(const std::array<std::uint8_t, 8> &key) : m_key(key) {}
    // Key positions restart with every field.
    void field(const std::uint8_t *data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            // Because the key index restarts per call, field boundaries matter: "ab" then "c"
            // mixes in k0, k1, k0, but "a" then "bc" mixes in k0, k0, k1.
            const std::uint8_t b = data[i] ^ m_key[i % 8];
            m_crc = crcTable()[(m_crc ^ b) & 0xFFu] ^ (m_crc >> 8);
        }
    }
    void text(const QString &s)
    {
        QByteArray bytes;
        bytes.reserve(s.size() * 2);
        // Each UTF-16 code unit goes in low byte first, so "A" (0x0041) becomes 0x41, 0x00; an
        // empty string adds nothing.
        for (const QChar ch : s) {
            bytes.append(static_cast<char>(ch.unicode() & 0xFF));
            bytes.append(static_cast<char>(ch.unicode() >> 8));
        }
        field(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
              static_cast<std::size_t>(bytes.size()));
    }
    std::uint32_t value() const { return ~m_crc; }

private:
    std::array<std::uint8_t, 8> m_key;
    std::uint32_t m_crc = 0xFFFFFFFFu;
};
} // namespace

// The Rights getter goes through Rights(), so an operator whose check fails is written with rights
// 0 beside its stored Checksum. Values are written as qint32 and read back through quint32, so a
// file value of -1 and one of 4294967295 both give 0xFFFFFFFF.
const TPropList &TOperator::staticProperties()
{
    // Rights and Checksum are 32-bit masks: files carry them as signed numbers, but unsigned ones
    // read as well.
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .string<TOperator>(QStringLiteral("Name"), &TOperator::Name, &TOperator::SetName)
            .string<TOperator>(QStringLiteral("Login"), &TOperator::Login, &TOperator::SetLogin)
            .string<TOperator>(QStringLiteral("Password"), &TOperator::Password, &TOperator::SetPassword)
            .integer<TOperator>(
                QStringLiteral("Rights"), [](const TOperator &o) { return static_cast<qint32>(o.Rights()); },
                [](TOperator &o, qint64 v) { o.SetRights(static_cast<quint32>(v)); }, std::nullopt, INT32_MIN,
                UINT32_MAX)
            .integer<TOperator>(
                QStringLiteral("Checksum"),
                [](const TOperator &o) { return static_cast<qint32>(o.Checksum()); },
                [](TOperator &o, qint64 v) { o.SetChecksum(static_cast<quint32>(v)); }, std::nullopt,
                INT32_MIN, UINT32_MAX);
    return list;
}

quint32 TOperator::Rights() const
{
    return CheckValue(m_name, m_login, m_rights) == m_checksum ? m_rights : 0;
}

void TOperator::SetRights(quint32 mask)
{
    // The check value covers the name and login already set, so those must be set before the mask;
    // changing either afterwards makes Rights return 0 until SetRights runs again.
    m_rights = mask;
    m_checksum = CheckValue(m_name, m_login, mask);
    // The complement differs from the computed value in every bit, so Rights stays 0 unless a
    // later Checksum entry brings the matching value.
    if (fileReadDepth() > 0)
        m_checksum = ~m_checksum;
}

quint32 TOperator::CheckValue(const QString &name, const QString &login, quint32 mask)
{
    KeyedCrc crc(KeyTable());
    crc.text(name);
    crc.text(login);
    // The mask goes in least significant byte first, so 0x00000105 is fed as 05 01 00 00.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(mask >> 8),
                                   static_cast<std::uint8_t>(mask >> 16),
                                   static_cast<std::uint8_t>(mask >> 24)};
    crc.field(bytes, sizeof bytes);
    return crc.value();
}

std::array<std::uint8_t, 8> TOperator::KeyTable()
{
    const QByteArray hex = TInstallSecrets::value(QStringLiteral("StaffKey"), QString()).trimmed().toLatin1();
    // QByteArray::fromHex skips characters that are not hex digits, so the byte count alone can't
    // reject a bad entry. Hence the separate digit test and the 16-character length check: an
    // empty value, 15 digits, or a space inside all give the built-in key.
    const QByteArray raw = QByteArray::fromHex(hex);
    // Anything but exactly 8 bytes of hex digits is ignored rather than half-applied.
    const bool allHex = std::all_of(hex.begin(), hex.end(),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (hex.size() != 16 || !allHex || raw.size() != 8)
        return kDefaultKey;
    std::array<std::uint8_t, 8> key{};
    for (int i = 0; i < 8; ++i)
        key[i] = static_cast<std::uint8_t>(raw[i]);
    return key;
}

TOperator::FileReadScope::FileReadScope()
{
    ++fileReadDepth();
}

TOperator::FileReadScope::~FileReadScope()
{
    --fileReadDepth();
}
