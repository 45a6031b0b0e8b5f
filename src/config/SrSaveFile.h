#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file as a whole: the bytes go to a temporary file beside it, which is renamed over the old
// one only when everything was written. A crash or a full disk never leaves a truncated file. On
// failure returns false with the reason in *error.
bool SrWriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error);

// Reads a whole file of at most maxBytes. On failure returns false with the reason in *error.
bool SrReadFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error);
