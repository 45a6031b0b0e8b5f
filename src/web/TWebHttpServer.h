#pragma once

#include "TWebReply.h"
#include "TWebSessions.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>
#include <memory>

class QTcpSocket;
class QTimer;
class TWebShared;
class TWebWorker;

// The web page's requests, on the server's own thread: the login and its session cookie, the pages
// and scripts from the program's resources, the live stream, and the reading work handed to the
// worker's thread. Answers are written straight to the socket, so that no answer ever waits for a
// client: a client that reads slowly only fills its own socket's buffer, and a live stream whose
// buffer grows too long is dropped.
class TWebHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr qint64 MaxRequestBytes = 64 * 1024;    // request line, headers and body
    static constexpr qint64 MaxStreamBacklog = 1024 * 1024; // unsent bytes of a live stream
    static constexpr int MaxPendingJobs = 16;
    static constexpr int IdleConnectionMs = 30000;

    TWebHttpServer(std::shared_ptr<TWebShared> shared, bool secure, QObject *parent = nullptr);
    ~TWebHttpServer() override;

    void SetWorker(TWebWorker *worker) { m_worker = worker; }
    // Stops listening and drops every connection; the server's thread, before it ends.
    void CloseAll();
    TWebSessions &Sessions() { return m_sessions; }
    int StreamCount() const { return static_cast<int>(m_streams.size()); }

    // Guards a new connection before the server reads from it: a request larger than the limit is
    // refused and its bytes are dropped unread.
    static void GuardSocket(QTcpSocket *socket);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    using Job = std::function<TWebReply(TWebWorker &)>;

    void route(const QHttpServerRequest &request, QTcpSocket *socket);
    void send(QTcpSocket *socket, const TWebReply &reply, bool head = false);
    void sendResource(QTcpSocket *socket, const QString &name, bool head);
    void redirect(QTcpSocket *socket, const QByteArray &location);
    void login(const QHttpServerRequest &request, QTcpSocket *socket);
    void checkLogin(QPointer<QTcpSocket> socket, QString address, QString login, QString password);
    void logout(const QHttpServerRequest &request, QTcpSocket *socket);
    void metrics(QTcpSocket *socket);
    void openStream(QTcpSocket *socket, const QByteArray &token);
    void broadcast();
    // Runs job on the worker's thread and writes its answer when the socket is still there.
    void runJob(QTcpSocket *socket, Job job, bool head = false);

    QByteArray tokenOf(const QHttpServerRequest &request) const;
    const TWebSessions::Session *sessionOf(const QHttpServerRequest &request);
    QByteArray cookie(const QByteArray &token, int maxAgeSeconds) const;
    qint64 now() const { return m_clock.elapsed(); }

    struct Stream
    {
        QPointer<QTcpSocket> socket;
        QByteArray token;
    };

    std::shared_ptr<TWebShared> m_shared;
    bool m_secure = false;
    TWebSessions m_sessions;
    QElapsedTimer m_clock;
    QPointer<TWebWorker> m_worker;
    std::vector<Stream> m_streams;
    QTimer *m_streamTimer = nullptr;
    quint64 m_sentSequence = 0;
    int m_pendingJobs = 0;
    QHash<QString, int> m_pendingLogins;
};
