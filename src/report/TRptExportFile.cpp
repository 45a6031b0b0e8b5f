/*
 * Writes a file safely by giving a library a temporary path beside the target and renaming that
 * path over the target on commit. The constructor creates the temporary file and records any
 * error. commit() either returns that stored error or renames the file. The destructor deletes the
 * temporary file unless the commit succeeded.
 */
#include "TRptExportFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString RptWriteError(const QString &path, const QString &reason)
{
    return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + reason;
}

TRptExportFile::TRptExportFile(const QString &target) : m_target(target)
{
    const QFileInfo info(target);
    // An empty path, or one ending in a directory separator, has no file name to write.
    if (info.fileName().isEmpty()) {
        m_error = RptWriteError(target, QStringLiteral("не задано имя файла"));
        return;
    }
    // The temporary file is hidden by a leading dot, and QTemporaryFile fills in XXXXXX to make
    // the name unique. It sits in the target's directory, so the rename stays on one file system.
    QTemporaryFile tmp(
        info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    // The file must outlive the local tmp object; the destructor removes it unless the commit
    // succeeds.
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        m_error = RptWriteError(target, tmp.errorString());
        return;
    }
    m_temp = tmp.fileName();
    tmp.close();
}

TRptExportFile::~TRptExportFile()
{
    if (!m_committed && !m_temp.isEmpty())
        QFile::remove(m_temp);
}

QString TRptExportFile::commit()
{
    // A constructor that failed left m_temp empty, so its error is returned here.
    if (m_temp.isEmpty())
        return m_error;
    // rename() replaces the target in one step, so a reader sees the old file or the new one.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        return RptWriteError(m_target, QString::fromLocal8Bit(std::strerror(errno)));
    // QTemporaryFile creates owner-only files, so the target gets ordinary read access for others;
    // a failure here is ignored.
    QFile::setPermissions(m_target,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    m_committed = true;
    return QString();
}
