#pragma once

#include <QString>

class TSrObject;

// Passwords in configuration files are stored as Base64 of the Blowfish-ECB cipher of their UTF-16LE
// code units, padded to a whole block. The key is shared by every installation unless one overrides it
// (setting BlowfishKey of TInstallSecrets); it is never logged.

// Whether a property is stored encrypted: its name is "password" in any letter case. The object is not
// consulted.
bool IsEncryptedString(const TSrObject *object, const QString &propertyName);
QString SrEncryptString(const QString &text);
// Never fails: a value that was not produced by SrEncryptString with the same key gives meaningless or
// empty text.
QString SrDecryptString(const QString &stored);
