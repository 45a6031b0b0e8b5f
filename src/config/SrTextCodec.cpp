/*
 * Converts text between QString and Windows-1251, UTF-8 with and without a byte-order mark, and
 * UTF-16 in both byte orders. Windows-1251 uses one lookup table for its upper 128 bytes, in both
 * directions. SrDetectTextEncoding picks the encoding from a leading mark, or else from whether
 * the non-ASCII bytes form valid UTF-8. SrDecodeText and SrEncodeText then apply that encoding,
 * stripping one leading mark on decode and writing one on encode for the marked forms.
 */
#include "SrTextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace {
// Code points of the bytes 0x80..0xFF of Windows-1251.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

QString SrFromCp1251(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Every byte maps to exactly one UTF-16 unit, so the output is as long as the input.
        dst[i] = b < 0x80 ? QChar(b) : QChar(kHighHalf[b - 0x80]);
    }
    return out;
}

int SrCp1251Byte(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    // The 64 letters from U+0410 to U+044F lie in the same order at bytes 0xC0 to 0xFF, so they
    // are found by offset; for example, U+0416 gives 0xC6.
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    // All other code points are searched among the first 64 table entries, bytes 0x80 to 0xBF, and
    // the first match gives the byte.
    for (int i = 0; i < 0x40; ++i)
        if (kHighHalf[i] == cp)
            return 0x80 + i;
    return -1;
}

QByteArray SrToCp1251(const QString &text, bool *lossless)
{
    QByteArray out;
    out.reserve(text.size());
    bool ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        // A valid surrogate pair is combined into one code point, which then matches no byte and
        // becomes a single '?'. A lone surrogate also becomes '?'.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int b = SrCp1251Byte(cp);
        if (b < 0) {
            ok = false;
            out.append('?');
        } else {
            out.append(static_cast<char>(b));
        }
    }
    if (lossless)
        *lossless = ok;
    return out;
}

bool SrCanEncodeCp1251(const QString &text)
{
    bool ok = true;
    SrToCp1251(text, &ok);
    return ok;
}

bool SrIsValidUtf8(const QByteArray &bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = dec.decode(bytes);
    Q_UNUSED(s);
    return !dec.hasError();
}

TTextEncoding SrDetectTextEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return TTextEncoding::Utf8Bom;
    if (bytes.startsWith("\xFF\xFE"))
        return TTextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TTextEncoding::Utf16BE;
    // Pure ASCII is reported as Cp1251, which decodes it the same way UTF-8 would. Non-ASCII bytes
    // that fail UTF-8 validation also fall back to Cp1251.
    if (!isAscii(bytes) && SrIsValidUtf8(bytes))
        return TTextEncoding::Utf8;
    return TTextEncoding::Cp1251;
}

QString SrDecodeText(const QByteArray &bytes, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Cp1251:
        return SrFromCp1251(bytes);
    case TTextEncoding::Utf8:
    case TTextEncoding::Utf8Bom: {
        // The mark was taken off above; a second one belongs to the text and must stay, or the text
        // would lose a character at every save and read.
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return dec.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        QStringDecoder dec(encoding == TTextEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                              : QStringDecoder::Utf16BE,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // As with UTF-8, one leading mark matching the byte order is cut, and any further mark
        // stays in the text.
        const bool bom = bytes.startsWith(encoding == TTextEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF");
        return dec.decode(bom ? bytes.mid(2) : bytes);
    }
    }
    return QString();
}

QByteArray SrEncodeText(const QString &text, TTextEncoding encoding)
{
    switch (encoding) {
    case TTextEncoding::Cp1251:
        // Characters without a Windows-1251 byte silently become '?' here; SrCanEncodeCp1251 lets
        // a caller check the text first.
        return SrToCp1251(text);
    case TTextEncoding::Utf8:
        return text.toUtf8();
    case TTextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
        QStringEncoder enc(encoding == TTextEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                              : QStringEncoder::Utf16BE,
                           QStringEncoder::Flag::WriteBom);
        return enc.encode(text);
    }
    }
    return QByteArray();
}
