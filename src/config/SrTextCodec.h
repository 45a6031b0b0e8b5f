#pragma once

#include <QByteArray>
#include <QString>

// Text encodings of configuration files. Files come from Windows installations as often as from this
// one, so single-byte text is Windows-1251 (the code page those installations run with), and a
// byte-order mark, when present, decides.
enum class TTextEncoding { Cp1251, Utf8, Utf8Bom, Utf16LE, Utf16BE };

// Windows-1251. Every byte decodes (0x98, unassigned, maps to U+0098 so that it survives a round trip).
QString SrFromCp1251(const QByteArray &bytes);
// Characters without a Windows-1251 byte become '?'; *lossless tells whether that happened.
QByteArray SrToCp1251(const QString &text, bool *lossless = nullptr);
// Byte of one code point in Windows-1251, or -1 when it has none.
int SrCp1251Byte(char32_t codePoint);
bool SrCanEncodeCp1251(const QString &text);

bool SrIsValidUtf8(const QByteArray &bytes);

// Encoding of INI-style text: the byte-order mark first; without one, text that is valid UTF-8 and not
// plain ASCII is UTF-8 (written on this system), anything else Windows-1251.
TTextEncoding SrDetectTextEncoding(const QByteArray &bytes);
// Decodes bytes in the given encoding, skipping its byte-order mark.
QString SrDecodeText(const QByteArray &bytes, TTextEncoding encoding);
// Encodes text with the byte-order mark that the encoding carries.
QByteArray SrEncodeText(const QString &text, TTextEncoding encoding);
