/*
 * Converts bytes to and from standard Base64, with '+' and '/' in the alphabet and '=' padding.
 */
#include "SrBase64.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

QByteArray SrBase64Encode(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const quint32 b0 = p[i];
        const quint32 b1 = i + 1 < n ? p[i + 1] : 0;
        const quint32 b2 = i + 2 < n ? p[i + 2] : 0;
        // Three bytes make a 24-bit value read as four sextets; missing bytes count as zero and
        // their sextets become '='. One byte 0x4D gives v 0x4D0000 and sextets 19 and 16, so
        // "TQ==".
        const quint32 v = (b0 << 16) | (b1 << 8) | b2;
        out.append(kAlphabet[(v >> 18) & 63]);
        out.append(kAlphabet[(v >> 12) & 63]);
        out.append(i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=');
        out.append(i + 2 < n ? kAlphabet[v & 63] : '=');
    }
    return out;
}

QByteArray SrBase64Decode(const QByteArray &text)
{
    QByteArray out;
    // Text whose length is not a multiple of four decodes to nothing.
    if (text.size() % 4 != 0)
        return out;
    out.reserve(text.size() / 4 * 3);
    quint32 acc = 0;
    int bits = 0;
    for (char c : text) {
        const int v = sextet(c);
        // The first character outside the alphabet, '=' included, ends decoding; leftover bits
        // that do not make a byte are dropped.
        if (v < 0)
            break;
        acc = (acc << 6) | static_cast<quint32>(v);
        bits += 6;
        // A byte goes out each time eight bits are collected: "TQ" gives 12 bits, whose top eight
        // are 0x4D.
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}
