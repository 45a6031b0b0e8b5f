#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace TestUtil {
// Folder of the built executables (quarvel, termsim).
QString binDir();
QString sourceDir();
// Runs the event loop until pred() holds or timeoutMs passes; returns pred().
bool waitFor(const std::function<bool()> &pred, int timeoutMs);
// Writes text to a file (creating folders), returns success.
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);
// Copies every file below a folder (hidden ones too) into another, creating folders; false on the first
// file that cannot be copied.
bool copyTree(const QString &from, const QString &to);
} // namespace TestUtil
