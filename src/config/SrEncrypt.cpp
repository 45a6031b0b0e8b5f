/*
 * Encrypts and decrypts password strings. The text becomes UTF-16LE bytes, is padded to a multiple
 * of 8 bytes, is encrypted with Blowfish-ECB through a cached cipher, and is Base64 encoded.
 * Decryption reverses each step and strips the padding only when it matches. The cipher is rebuilt
 * only when the configured key changes.
 */
#include "SrEncrypt.h"

#include "SrBase64.h"
#include "SrBlowfish.h"
#include "SrTextCodec.h"
#include "TInstallSecrets.h"

#include <memory>

namespace {
// The built-in key of all installations; files written with another key cannot be read back.
const QString &builtInKey()
{
    static const QString key = QStringLiteral("Kv4rTz8mLq2Wxe");
    return key;
}

// The key schedule is costly compared with one password, so it is kept while the key stays the same.
const TSrBlowfish &cipher()
{
    static QByteArray cachedKey;
    static std::unique_ptr<TSrBlowfish> cached;
    QByteArray key = TInstallSecrets::value(QStringLiteral("BlowfishKey"), builtInKey()).toUtf8();
    // An empty configured value falls back to the built-in key instead of giving an empty key.
    if (key.isEmpty())
        key = builtInKey().toLatin1();
    if (!cached || key != cachedKey) {
        cached = std::make_unique<TSrBlowfish>(key);
        cachedKey = key;
    }
    return *cached;
}
} // namespace

bool IsEncryptedString(const TSrObject *, const QString &propertyName)
{
    return propertyName.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

QString SrEncryptString(const QString &text)
{
    if (text.isEmpty())
        return QString();
    const qsizetype units = text.size();
    // pad is 1 to 4 units and never 0: 3 units give pad 1, 4 units give pad 4. The 2*(units+pad)
    // bytes are then a whole number of 8-byte blocks, and each pad unit holds the pad count in
    // both of its bytes.
    const int pad = 4 - static_cast<int>(units % 4);
    QByteArray plain;
    plain.reserve(2 * (units + pad));
    for (QChar c : text) {
        plain.append(static_cast<char>(c.unicode() & 0xFF));
        plain.append(static_cast<char>(c.unicode() >> 8));
    }
    for (int i = 0; i < pad; ++i) {
        plain.append(static_cast<char>(pad));
        plain.append(static_cast<char>(pad));
    }
    return QString::fromLatin1(SrBase64Encode(cipher().encryptEcb(plain)));
}

QString SrDecryptString(const QString &stored)
{
    // The stored text is turned into bytes through Windows-1251 before Base64 decoding. An odd
    // byte count drops its last byte, so that bytes pair into UTF-16 units.
    QByteArray bytes = SrBase64Decode(SrToCp1251(stored));
    if (bytes.size() % 2)
        bytes.chop(1);
    if (bytes.isEmpty())
        return QString();
    bytes = cipher().decryptEcb(bytes);

    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                              (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));

    // The low byte of the last unit gives the pad count d. The last d units are removed only when
    // each equals d in both bytes; for example, d=2 needs two units of 0x0202. Otherwise the text
    // is returned whole.
    const int d = text.back().unicode() & 0xFF;
    if (d >= 1 && d <= 8 && text.size() >= d) {
        const char16_t padUnit = static_cast<char16_t>(d * 0x0101);
        bool padded = true;
        for (qsizetype i = text.size() - d; i < text.size(); ++i)
            padded = padded && text[i].unicode() == padUnit;
        if (padded)
            text.chop(d);
    }
    return text;
}
