#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps one running copy per desktop. The first copy holds a lock file in the user's runtime folder
// and listens on a local socket of the same name; a second copy finds the lock taken and asks the
// first, through the socket, to bring its main window forward. A lock left by a crashed copy is
// recognised as stale (its process is gone) and taken over.
class InstanceChecker
{
public:
    InstanceChecker(const QString &mutexName, const QString &windowClassName);
    ~InstanceChecker();

    bool IsAnotherRunning() const { return m_anotherRunning; }
    void ActivateOther(int message);

    static QString RuntimeFolder();

private:
    void serve();
    QString m_windowClassName;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_anotherRunning = false;
};
