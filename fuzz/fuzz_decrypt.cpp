// Stored passwords: any text decrypts without failing, and every text survives encryption.

#include "SrEncrypt.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Both readings of the bytes go to the decryptor only to reach its parsing; the results are
// dropped, so only a crash fails here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)SrDecryptString(QString::fromLatin1(bytes));
    (void)SrDecryptString(QString::fromUtf8(bytes));

    // Byte pairs become UTF-16 units, low byte first (0x41, 0x00 gives 'A'); an odd last byte is
    // dropped.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    if (SrDecryptString(SrEncryptString(text)) != text)
        std::abort();
    return 0;
}
