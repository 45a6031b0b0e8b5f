#include "TWebServer.h"

#include "SrDateTime.h"
#include "TConvPlant.h"
#include "TProcessEnd.h"
#include "TSrConfigPaths.h"
#include "TStaff.h"
#include "TWebHttpServer.h"
#include "TWebLive.h"
#include "TWebParams.h"
#include "TWebShared.h"
#include "TWebWorker.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

static void registerWebResources()
{
    // The pages are compiled into this static library: its resource table is registered by hand.
    Q_INIT_RESOURCE(web);
}

namespace {
// A listening socket whose connections are guarded before the HTTP server reads from them, and whose
// number of open connections is bounded.
template<class Base> class TGuarded : public Base
{
public:
    static constexpr int MaxConnections = 512;
    using Base::Base;
    QTcpSocket *nextPendingConnection() override
    {
        while (QTcpSocket *socket = Base::nextPendingConnection()) {
            if (m_open >= MaxConnections) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++m_open;
            QObject::connect(socket, &QObject::destroyed, this, [this] { --m_open; });
            TWebHttpServer::GuardSocket(socket);
            return socket;
        }
        return nullptr;
    }

private:
    int m_open = 0;
};

QString rootPath(const QString &name)
{
    return QFileInfo(name).isRelative() ? ConfigPath(name) : name;
}
} // namespace

TWebServer::TWebServer(TConvPlant *plant) : m_plant(plant), m_shared(std::make_shared<TWebShared>()) {}

std::unique_ptr<TWebServer> TWebServer::Create(TConvPlant *plant, const TWebParams &params,
                                               const TDMDB::ConnParams &db, QString *error)
{
    if (!params.Enabled)
        return nullptr;
    registerWebResources();
    std::unique_ptr<TWebServer> server(new TWebServer(plant));
    QString why;
    if (!server->start(params, db, &why)) {
        if (error)
            *error = QStringLiteral("Веб-сервер не запущен: ") + why;
        return nullptr;
    }
    return server;
}

bool TWebServer::start(const TWebParams &params, const TDMDB::ConnParams &db, QString *error)
{
    QHostAddress address;
    const QString addressText =
        params.Address.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : params.Address;
    if (addressText == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(addressText)) {
        *error = QStringLiteral("неверный адрес ") + addressText;
        return false;
    }
    m_secure = params.UsesTls();
    std::unique_ptr<QTcpServer> listener;
    if (m_secure) {
        if (!QSslSocket::supportsSsl()) {
            *error = QStringLiteral("TLS недоступен в этой системе");
            return false;
        }
        QFile certFile(rootPath(params.CertFile)), keyFile(rootPath(params.KeyFile));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("не читается сертификат или ключ (CertFile, KeyFile)");
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromDevice(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        QSslKey usedKey = key;
        if (key.isNull()) {
            keyFile.seek(0);
            usedKey = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        }
        if (chain.isEmpty() || usedKey.isNull()) {
            *error = QStringLiteral("сертификат или ключ в неверном формате (ожидается PEM)");
            return false;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(chain);
        config.setPrivateKey(usedKey);
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto ssl = std::make_unique<TGuarded<QSslServer>>();
        ssl->setSslConfiguration(config);
        ssl->setHandshakeTimeout(10000);
        listener = std::move(ssl);
    } else {
        listener = std::make_unique<TGuarded<QTcpServer>>();
    }
    if (!listener->listen(address, static_cast<quint16>(params.Port))) {
        *error = addressText + QLatin1Char(':') + QString::number(params.Port) + QStringLiteral(": ") +
                 listener->errorString();
        return false;
    }
    m_port = listener->serverPort();
    m_address = address.toString();

    Tick();
    m_workerThread = std::make_unique<QThread>();
    m_workerThread->setObjectName(QStringLiteral("web-worker"));
    m_worker = new TWebWorker(db);
    m_worker->moveToThread(m_workerThread.get());
    // The connection is closed on the thread that opened it.
    TWebWorker *worker = m_worker;
    connect(
        m_workerThread.get(), &QThread::finished, worker, [worker] { worker->Drop(); }, Qt::DirectConnection);
    connect(m_workerThread.get(), &QThread::finished, worker, &QObject::deleteLater);

    m_serverThread = std::make_unique<QThread>();
    m_serverThread->setObjectName(QStringLiteral("web-server"));
    m_server = new TWebHttpServer(m_shared, m_secure);
    m_server->SetWorker(m_worker);
    connect(m_serverThread.get(), &QThread::finished, m_server, &QObject::deleteLater);
    QTcpServer *raw = listener.release();
    m_server->moveToThread(m_serverThread.get());
    raw->moveToThread(m_serverThread.get());
    // Bound on the server's thread, where its sockets will live.
    TWebHttpServer *server = m_server;
    QMetaObject::invokeMethod(server, [server, raw] {
        raw->setParent(server);
        server->bind(raw);
    });
    // Reports and charts take whole cores for a while: they run at the lowest priority, so that office
    // browsers slow the plant's own work as little as the scheduler allows. Low, not idle: on Linux an
    // idle-priority thread runs only when nothing else wants the processor, so on a busy machine the worker
    // (and the end of the server, which waits for it) would starve.
    m_workerThread->start(QThread::LowestPriority);
    m_serverThread->start();

    m_notices << QStringLiteral("Веб-страница: ") + Url();
    if (const QString notice = ClearTextNotice(m_address, m_secure); !notice.isEmpty())
        m_notices << notice;
    return true;
}

TWebServer::~TWebServer()
{
    // The server hands no more work to the worker and lets go of its port and clients at once, so
    // that a new server can take the port; the worker ends (its answers still reach the server), then
    // the server. Each object is deleted on its own thread as that thread ends.
    if (m_server && m_serverThread && m_serverThread->isRunning()) {
        TWebHttpServer *server = m_server;
        QMetaObject::invokeMethod(
            server,
            [server] {
                server->SetWorker(nullptr);
                server->CloseAll();
            },
            Qt::BlockingQueuedConnection);
    }
    if (m_workerThread) {
        m_workerThread->quit();
        // A report or a statement still running is not waited for: its thread, the worker and the
        // closed server are left to end by themselves (a statement ends at its time-out).
        if (!m_workerThread->wait(WorkerStopMs)) {
            qWarning("web page: a report is still being built; its thread is left to end by itself");
            TProcessEnd::NoteThreadLeft();
            (void)m_workerThread.release();
            (void)m_serverThread.release();
            return;
        }
    }
    if (m_serverThread) {
        m_serverThread->quit();
        m_serverThread->wait();
    }
}

void TWebServer::Tick()
{
    if (!m_plant)
        return;
    if (const TStaff *staff = m_plant->Staff())
        m_shared->Staff.Update(*staff);
    m_shared->SetLive(TWebLive::Snapshot(
        *m_plant,
        SrDateTime::toQDateTime(SrDateTime::now()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
}

void TWebServer::SetMetrics(std::function<QByteArray()> source)
{
    m_shared->SetMetrics(this, std::move(source));
}

void TWebServer::SetSoftName(const QString &text)
{
    m_shared->SetSoftName(text);
}

void TWebServer::SetSessionIdleMs(qint64 ms)
{
    TWebHttpServer *server = m_server;
    if (server)
        QMetaObject::invokeMethod(
            server, [server, ms] { server->Sessions().SetIdleMs(ms); }, Qt::BlockingQueuedConnection);
}

QString TWebServer::ClearTextNotice(const QString &address, bool secure)
{
    const QHostAddress host(address);
    if (secure || host.isLoopback())
        return QString();
    return QStringLiteral("Веб-страница без TLS на адресе ") + address +
           QStringLiteral(": пароли передаются по сети открытым текстом. Задайте CertFile и KeyFile.");
}

QString TWebServer::Url() const
{
    QString host = m_address;
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return (m_secure ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':') +
           QString::number(m_port) + QLatin1Char('/');
}
