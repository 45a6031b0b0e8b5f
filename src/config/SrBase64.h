#pragma once

#include <QByteArray>

// Standard Base64 (A-Z a-z 0-9 + /, '=' padding, no line breaks).
QByteArray SrBase64Encode(const QByteArray &bytes);
// Decoding as stored passwords need it: a text whose length is not a multiple of 4 gives no bytes, and
// decoding stops at the first character outside the alphabet, which is where the padding of the last
// group is expected. A partial group before that point still yields its whole bytes.
QByteArray SrBase64Decode(const QByteArray &text);
