#include "InstanceChecker.h"

#include "TWinMessage.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace {
constexpr int kConnectTimeoutMs = 1000;

QWidget *findWindowOfClass(const QString &className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QString::fromLatin1(w->metaObject()->className()) == className)
            return w;
    return nullptr;
}
} // namespace

QString InstanceChecker::RuntimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

InstanceChecker::InstanceChecker(const QString &mutexName, const QString &windowClassName)
    : m_windowClassName(windowClassName)
{
    const QString dir = RuntimeFolder();
    m_socketPath = QDir(dir).filePath(mutexName + QStringLiteral(".sock"));
    m_lock = std::make_unique<QLockFile>(QDir(dir).filePath(mutexName + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0); // stale only when the holding process is gone
    if (!m_lock->tryLock(0)) {
        m_anotherRunning = m_lock->error() == QLockFile::LockFailedError;
        if (!m_anotherRunning)
            return; // the folder is unusable: run without the guard rather than not at all
        return;
    }
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server->listen(m_socketPath))
        QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { serve(); });
}

InstanceChecker::~InstanceChecker()
{
    if (m_server)
        m_server->close();
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

void InstanceChecker::serve()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
            while (peer->canReadLine()) {
                bool ok = false;
                const int message = peer->readLine().trimmed().toInt(&ok);
                // Only the activation request is accepted from outside.
                if (!ok || message != UM_ACTIVATE)
                    continue;
                QWidget *window = findWindowOfClass(m_windowClassName);
                if (!window)
                    continue;
                // Visible or hidden, the window restores and comes forward on its own message, so
                // that the request is handled in order with everything else it is doing.
                PostWinMessage(window, message);
            }
        });
    }
}

void InstanceChecker::ActivateOther(int message)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return; // the first copy has no window yet: nothing to bring forward
    socket.write(QByteArray::number(message) + '\n');
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
}
