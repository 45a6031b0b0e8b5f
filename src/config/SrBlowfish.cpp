/*
 * Implements the Blowfish cipher. The constructor copies the initial P-array and four S-boxes,
 * folds the key bytes into P, then encrypts a running block that starts at zero again and again,
 * overwriting P first and then each S-box in turn. encryptBlock and decryptBlock run sixteen
 * Feistel rounds over the P entries in opposite orders. The ECB methods split data into big-endian
 * halves through readBe and writeBe. The tables are set only in the constructor and only read
 * afterwards, which is why every other method is const.
 */
#include "SrBlowfish.h"

#include "SrBlowfishTables.h"

#include <algorithm>

namespace {
quint32 readBe(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

void writeBe(char *p, quint32 v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}
} // namespace

TSrBlowfish::TSrBlowfish(const QByteArray &key)
{
    std::copy(std::begin(SrBlowfishInit::P), std::end(SrBlowfishInit::P), m_p.begin());
    for (int i = 0; i < 4; ++i)
        std::copy(std::begin(SrBlowfishInit::S[i]), std::end(SrBlowfishInit::S[i]), m_s[i].begin());

    // The key index k wraps at len, so a 5-byte key fills the 72 bytes of P as that key repeated.
    // An empty key leaves P as copied, but the schedule below still runs.
    const qsizetype len = std::min<qsizetype>(key.size(), 72);
    if (len > 0) {
        qsizetype k = 0;
        for (auto &p : m_p) {
            quint32 data = 0;
            for (int b = 0; b < 4; ++b) {
                data = (data << 8) | static_cast<unsigned char>(key[k]);
                k = (k + 1) % len;
            }
            p ^= data;
        }
    }
    // l and r carry over from one encryption to the next, across P and on into the S-boxes. Each
    // new entry therefore depends on all earlier ones, so the order P, then S[0] to S[3], must be
    // kept.
    quint32 l = 0, r = 0;
    for (size_t i = 0; i < m_p.size(); i += 2) {
        encryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (auto &box : m_s) {
        for (size_t i = 0; i < box.size(); i += 2) {
            encryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

quint32 TSrBlowfish::f(quint32 x) const
{
    // The top byte of x indexes S[0] and the low byte S[3]; the sum, xor, sum order must match the
    // encryption that produced stored data.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void TSrBlowfish::encryptBlock(quint32 &left, quint32 &right) const
{
    quint32 l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void TSrBlowfish::decryptBlock(quint32 &left, quint32 &right) const
{
    quint32 l = left, r = right;
    // The rounds use P[17] down to P[2], then P[1] and P[0], the exact reverse of encryptBlock.
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

QByteArray TSrBlowfish::encryptEcb(const QByteArray &data) const
{
    QByteArray out = data;
    for (qsizetype i = 0; i + 8 <= out.size(); i += 8) {
        quint32 l = readBe(out.constData() + i), r = readBe(out.constData() + i + 4);
        encryptBlock(l, r);
        writeBe(out.data() + i, l);
        writeBe(out.data() + i + 4, r);
    }
    return out;
}

QByteArray TSrBlowfish::decryptEcb(const QByteArray &data) const
{
    QByteArray out = data;
    for (qsizetype i = 0; i + 8 <= out.size(); i += 8) {
        quint32 l = readBe(out.constData() + i), r = readBe(out.constData() + i + 4);
        decryptBlock(l, r);
        writeBe(out.data() + i, l);
        writeBe(out.data() + i + 4, r);
    }
    return out;
}
