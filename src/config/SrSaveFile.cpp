/*
 * Writes files through QSaveFile, which writes to a temporary file and moves it into place on
 * commit, and reads files up to a size limit. Both report a failure as a Russian message in *error
 * when error is non-null, and leave *bytes untouched on a failed read.
 */
#include "SrSaveFile.h"

#include <QFile>
#include <QSaveFile>

bool SrWriteFileAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error =
                QStringLiteral("Не удалось создать файл ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // Both a short write and a failed commit end here. cancelWriting discards the pending
    // temporary file, so the existing file is left as it was.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") +
                     file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool SrReadFile(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("Не удалось открыть файл ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // This check rejects an oversized file before any byte is read. The check after each chunk
    // catches a file that grows past maxBytes while it is being read.
    if (file.size() > maxBytes) {
        if (error)
            *error = QStringLiteral("Слишком большой файл ") + path;
        return false;
    }
    // Read in pieces, so that memory follows the real size and a file that grows is still bounded.
    QByteArray data;
    // The 64 KiB buffer is on the stack of each call.
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            if (error)
                *error =
                    QStringLiteral("Ошибка чтения файла ") + path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        if (n == 0)
            break;
        data.append(chunk, n);
        if (data.size() > maxBytes) {
            if (error)
                *error = QStringLiteral("Слишком большой файл ") + path;
            return false;
        }
    }
    *bytes = std::move(data);
    return true;
}
