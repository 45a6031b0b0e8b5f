/*
 * Small helpers the tests share: build-time folders, polling with the event loop running, and
 * whole-file reads, writes and tree copies.
 */
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace TestUtil {
QString binDir()
{
    return QString::fromUtf8(QUARVEL_BIN_DIR);
}

QString sourceDir()
{
    return QString::fromUtf8(QUARVEL_SOURCE_DIR);
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // One last check after the deadline, so a condition that became true during the final
        // sleep still counts as met.
        if (deadline.hasExpired())
            return pred();
        // Events are handled for up to 20 ms and then the thread sleeps 5 ms, so signals from
        // processes and sockets are delivered while polling.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // The result of mkpath is not checked; a folder that cannot be made shows up as the open below
    // failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // True only when every byte was written; an empty array counts as success.
    return f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, so a file already at the target makes the whole copy
        // return false.
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace TestUtil
