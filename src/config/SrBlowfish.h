#pragma once

#include <QByteArray>

#include <array>

// Standard 16-round Blowfish with the published initial tables and key schedule. Blocks are two 32-bit
// halves read big-endian, left half first, so that results equal the published test vectors.
class TSrBlowfish
{
public:
    // Key of 1 to 72 bytes (bytes past 72 do not take part in the schedule).
    explicit TSrBlowfish(const QByteArray &key);

    void encryptBlock(quint32 &left, quint32 &right) const;
    void decryptBlock(quint32 &left, quint32 &right) const;

    // ECB over every complete 8-byte block; the bytes of an incomplete last block are left as they are.
    QByteArray encryptEcb(const QByteArray &data) const;
    QByteArray decryptEcb(const QByteArray &data) const;

private:
    quint32 f(quint32 x) const;

    std::array<quint32, 18> m_p{};
    std::array<std::array<quint32, 256>, 4> m_s{};
};
