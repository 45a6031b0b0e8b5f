#pragma once

#include "TSrObject.h"

#include <QChar>
#include <QString>

// Text form of configuration property values, shared by the XML and INI files and the editor.
// Ordinals are decimal integers, floats are written with the decimal separator of the desktop's locale
// and read with either "." or ",", strings are verbatim, and a string named "password" is stored
// encrypted.

// The decimal separator of floats: the system locale's unless a test has set one.
QChar SrDecimalSeparator();
// For tests only: the system locale cannot be switched inside a process. QChar() restores the system's.
void SrSetDecimalSeparatorForTests(QChar separator);

// General number format with up to 15 significant digits and no thousands separators: fixed notation
// from 1E-4 up to 15 integer digits, scientific ("1,5E-7", "1E20") outside that.
QString SrFloatToStr(double value, QChar separator);
QString SrFloatToStr(double value);
// Accepts [sign] digits [separator digits] [E [sign] digits] with blanks around, where the separator
// is the given one, "." or ","; anything else, and numbers that overflow, fail.
bool SrStrToFloat(const QString &text, double *value, QChar separator);
bool SrStrToFloat(const QString &text, double *value);
// Decimal integer with optional sign and blanks around.
bool SrStrToOrdinal(const QString &text, qint64 *value);

bool SrIsScalarKind(TPropKind kind); // ordinal, float or string

// The text of a scalar property; with forFile, a "password" string is returned encrypted.
QString SrGetPropText(const TSrObject &object, const TPropInfo &prop, bool forFile = true);
// Applies a text: ordinals out of range or not integers, and floats that are not numbers, leave the
// value unchanged; with forFile a "password" string is decrypted first. Errors raised by a setter are
// swallowed. Returns whether the value was applied.
bool SrSetPropText(TSrObject &object, const TPropInfo &prop, const QString &text, bool forFile = true);

// Write filters shared by both file formats.
// Ordinals: stored, and with noDefaults unequal to their declared default. Floats and strings: always.
bool SrScalarIsWritten(const TSrObject &object, const TPropInfo &prop, bool noDefaults);
// An object property is written when it is readable and writable, stored, and references an object.
TSrObject *SrWrittenObject(const TSrObject &object, const TPropInfo &prop);
