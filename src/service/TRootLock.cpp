#include "TRootLock.h"

#include <QDir>
#include <QFileInfo>

TRootLock::TRootLock(const QString &root)
    : m_root(QFileInfo(root).absoluteFilePath()),
      m_path(QDir(m_root).filePath(QStringLiteral("quarvel.lock")))
{
}

TRootLock::~TRootLock()
{
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

TRootLock::Result TRootLock::Acquire()
{
    if (m_lock && m_lock->isLocked())
        return Taken;
    m_lock = std::make_unique<QLockFile>(m_path);
    m_lock->setStaleLockTime(0); // stale only when the holding process is gone
    if (m_lock->tryLock(0)) {
        m_reason.clear();
        return Taken;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString app;
        QString holder;
        if (m_lock->getLockInfo(&pid, &host, &app))
            holder = QStringLiteral(" (процесс %1 на %2)").arg(pid).arg(host);
        m_reason = QStringLiteral("Конфигурация %1 уже используется другой копией программы%2: опрос линий "
                                  "не запущен")
                       .arg(QDir::toNativeSeparators(m_root), holder);
        return Busy;
    }
    m_reason = QStringLiteral("Не удалось создать файл блокировки %1: нет доступа к папке конфигурации")
                   .arg(QDir::toNativeSeparators(m_path));
    return Unusable;
}
