#include "TWebHttpServer.h"

#include "TWebPages.h"
#include "TWebShared.h"
#include "TWebWorker.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {
const char *const kCookie = "qsid";
const char *const kGuardBytes = "quarvelWebBytes";
const char *const kGuardRefused = "quarvelWebRefused";
const char *const kStream = "quarvelWebStream";
const char *const kClose = "quarvelWebClose";
const char *const kBusy = "quarvelWebBusy";

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray head(int status, const QByteArray &type, qint64 length,
                const QList<QPair<QByteArray, QByteArray>> &extra, bool stream = false)
{
    QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (!type.isEmpty())
        h += "Content-Type: " + type + "\r\n";
    if (!stream)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // Nothing of the page is kept by a cache, framed by another site, or run from elsewhere.
    h += "Cache-Control: no-store\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "X-Frame-Options: DENY\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "Content-Security-Policy: default-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
         "form-action 'self'\r\n";
    for (const auto &[key, value] : extra)
        h += key + ": " + value + "\r\n";
    h += "\r\n";
    return h;
}

QByteArray mimeOf(const QString &name)
{
    if (name.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (name.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript; charset=utf-8";
    if (name.endsWith(QLatin1String(".svg")))
        return "image/svg+xml";
    return "application/octet-stream";
}

// Only these names are ever served; a request path is compared with them, never joined to a folder.
const QHash<QByteArray, QString> &pages()
{
    static const QHash<QByteArray, QString> map = {
        {"/login", QStringLiteral("login.html")},     {"/scheme", QStringLiteral("scheme.html")},
        {"/hours", QStringLiteral("hours.html")},     {"/charts", QStringLiteral("charts.html")},
        {"/reports", QStringLiteral("reports.html")},
    };
    return map;
}

const QSet<QString> &staticFiles()
{
    static const QSet<QString> files = [] {
        QSet<QString> set;
        for (const QString &name : QDir(QStringLiteral(":/web/www")).entryList(QDir::Files))
            if (!name.endsWith(QLatin1String(".html")))
                set.insert(name);
        return set;
    }();
    return files;
}

// What may be asked before logging in: the login page and what it needs.
bool publicStatic(const QString &name)
{
    return name == QLatin1String("style.css") || name == QLatin1String("login.js");
}

bool isApi(const QByteArray &path)
{
    return path.startsWith("/api/") || path == "/metrics";
}
} // namespace

TWebHttpServer::TWebHttpServer(std::shared_ptr<TWebShared> shared, bool secure, QObject *parent)
    : QAbstractHttpServer(parent), m_shared(std::move(shared)), m_secure(secure)
{
    m_clock.start();
    m_streamTimer = new QTimer(this);
    m_streamTimer->setInterval(1000);
    connect(m_streamTimer, &QTimer::timeout, this, &TWebHttpServer::broadcast);
    m_streamTimer->start();
}

TWebHttpServer::~TWebHttpServer() = default;

void TWebHttpServer::CloseAll()
{
    m_streamTimer->stop();
    for (QTcpServer *listener : servers())
        listener->close();
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        socket->abort();
    m_streams.clear();
}

void TWebHttpServer::GuardSocket(QTcpSocket *socket)
{
    // A connection that neither sends nor receives for a while is closed, unless it waits for its
    // answer or carries a live stream: idle connections must not use up the server's limit.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(IdleConnectionMs);
    QObject::connect(idle, &QTimer::timeout, socket, [socket, idle] {
        if (socket->property(kStream).toBool() || socket->property(kBusy).toBool())
            idle->start();
        else
            socket->abort();
    });
    QObject::connect(socket, &QIODevice::readyRead, idle, qOverload<>(&QTimer::start));
    QObject::connect(socket, &QIODevice::bytesWritten, idle, qOverload<>(&QTimer::start));
    idle->start();
    // Connected before the server's own reader, so this sees every chunk first.
    QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
        if (socket->property(kGuardRefused).toBool()) {
            socket->readAll();
            return;
        }
        const qint64 total = socket->property(kGuardBytes).toLongLong() + socket->bytesAvailable();
        socket->setProperty(kGuardBytes, total);
        if (total <= MaxRequestBytes || socket->property(kStream).toBool())
            return;
        socket->setProperty(kGuardRefused, true);
        socket->readAll();
        const QByteArray body = "Запрос слишком велик";
        socket->write(head(413, "text/plain; charset=utf-8", body.size(), {{"Connection", "close"}}) + body);
        socket->disconnectFromHost();
    });
}

bool TWebHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    socket->setProperty(kGuardBytes, 0);
    if (socket->property(kGuardRefused).toBool())
        return true;
    // A client that asks for it gets its connection closed once its answer is written.
    socket->setProperty(kClose, request.value("Connection").compare("close", Qt::CaseInsensitive) == 0);
    try {
        route(request, socket);
    } catch (const std::exception &e) {
        send(socket, TWebReply::Error(500, QString::fromUtf8(e.what())));
    }
    return true;
}

void TWebHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, TWebReply::Error(404, QStringLiteral("Не найдено")));
}

void TWebHttpServer::send(QTcpSocket *socket, const TWebReply &reply, bool headOnly)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(head(reply.status, reply.contentType, reply.body.size(), reply.headers));
    if (!headOnly)
        socket->write(reply.body);
    if (socket->property(kClose).toBool())
        socket->disconnectFromHost();
}

void TWebHttpServer::redirect(QTcpSocket *socket, const QByteArray &location)
{
    TWebReply r;
    r.status = 303;
    r.AddHeader("Location", location);
    send(socket, r);
}

void TWebHttpServer::sendResource(QTcpSocket *socket, const QString &name, bool headOnly)
{
    QFile file(QStringLiteral(":/web/www/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        send(socket, TWebReply::Error(404, QStringLiteral("Не найдено")));
        return;
    }
    TWebReply r;
    r.contentType = mimeOf(name);
    r.body = file.readAll();
    send(socket, r, headOnly);
}

QByteArray TWebHttpServer::tokenOf(const QHttpServerRequest &request) const
{
    const QByteArray header = request.value("Cookie");
    for (const QByteArray &part : header.split(';')) {
        const QByteArray item = part.trimmed();
        if (item.startsWith(QByteArray(kCookie).append('=')))
            return item.mid(qstrlen(kCookie) + 1);
    }
    return QByteArray();
}

const TWebSessions::Session *TWebHttpServer::sessionOf(const QHttpServerRequest &request)
{
    const QByteArray token = tokenOf(request);
    return token.isEmpty() ? nullptr : m_sessions.Find(token, now());
}

QByteArray TWebHttpServer::cookie(const QByteArray &token, int maxAgeSeconds) const
{
    QByteArray c = QByteArray(kCookie) + '=' + token + "; Path=/; HttpOnly; SameSite=Strict";
    if (maxAgeSeconds >= 0)
        c += "; Max-Age=" + QByteArray::number(maxAgeSeconds);
    if (m_secure)
        c += "; Secure";
    return c;
}

void TWebHttpServer::route(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QByteArray path = request.url().path(QUrl::FullyEncoded).toUtf8();
    const auto method = request.method();
    const bool headOnly = method == QHttpServerRequest::Method::Head;
    const bool get = method == QHttpServerRequest::Method::Get || headOnly;
    const bool post = method == QHttpServerRequest::Method::Post;
    if (request.body().size() > MaxRequestBytes) {
        send(socket, TWebReply::Error(413, QStringLiteral("Запрос слишком велик")));
        return;
    }
    // A path is only ever compared with the names below; one that tries to leave them is refused as such.
    if (!path.startsWith('/') || path.contains("..") || path.contains("//") || path.contains('\\') ||
        path.contains('%')) {
        send(socket, TWebReply::Error(400, QStringLiteral("Неверный путь")));
        return;
    }
    const bool stateless = path == "/api/login" || path == "/api/logout";
    if (stateless ? !post : !get) {
        TWebReply r = TWebReply::Error(405, QStringLiteral("Страница только для чтения"));
        r.AddHeader("Allow", stateless ? "POST" : "GET, HEAD");
        send(socket, r);
        return;
    }
    if (post) {
        // A form posted from another site never logs anybody in or out.
        const QByteArray origin = request.value("Origin");
        const QByteArray host = request.value("Host");
        if (!origin.isEmpty() && origin != QByteArray(m_secure ? "https://" : "http://") + host) {
            send(socket, TWebReply::Error(403, QStringLiteral("Запрос с чужой страницы")));
            return;
        }
        if (path == "/api/login")
            login(request, socket);
        else
            logout(request, socket);
        return;
    }
    if (path == "/metrics") {
        metrics(socket);
        return;
    }
    if (path == "/login") {
        sendResource(socket, pages().value(path), headOnly);
        return;
    }
    if (path.startsWith("/static/")) {
        const QString name = QString::fromUtf8(path.mid(8));
        if (!staticFiles().contains(name)) {
            send(socket, TWebReply::Error(404, QStringLiteral("Не найдено")));
            return;
        }
        if (publicStatic(name) || sessionOf(request)) {
            sendResource(socket, name, headOnly);
            return;
        }
        send(socket, TWebReply::Error(401, QStringLiteral("Нужен вход")));
        return;
    }

    const TWebSessions::Session *session = sessionOf(request);
    if (!session) {
        if (isApi(path) || !(path == "/" || pages().contains(path)))
            send(socket, TWebReply::Error(401, QStringLiteral("Нужен вход")));
        else
            redirect(socket, "/login");
        return;
    }
    if (path == "/") {
        redirect(socket, "/scheme");
        return;
    }
    if (pages().contains(path)) {
        sendResource(socket, pages().value(path), headOnly);
        return;
    }
    // Forms encode a blank as "+"; every value is read fully decoded.
    const QUrlQuery query(
        request.url().query(QUrl::FullyEncoded).replace(QLatin1Char('+'), QStringLiteral("%20")));
    if (path == "/api/me") {
        QJsonObject o;
        o.insert(QStringLiteral("name"), session->name);
        o.insert(QStringLiteral("rights"), static_cast<qint64>(session->rights));
        send(socket, TWebReply::Json(QJsonDocument(o).toJson(QJsonDocument::Compact)), headOnly);
    } else if (path == "/api/live") {
        if (headOnly) {
            TWebReply r;
            r.contentType = "text/event-stream; charset=utf-8";
            send(socket, r, true);
        } else {
            openStream(socket, tokenOf(request));
        }
    } else if (path == "/api/live.json") {
        send(socket, TWebReply::Json(m_shared->Live()), headOnly);
    } else if (path == "/api/hours") {
        runJob(
            socket, [query](TWebWorker &w) { return TWebPages::HourTable(w, query); }, headOnly);
    } else if (path == "/api/views") {
        runJob(
            socket, [](TWebWorker &w) { return TWebPages::Views(w); }, headOnly);
    } else if (path == "/api/charts" || path == "/api/chart.svg" || path == "/api/report") {
        // Fonts, and with them every drawing, need a GUI application; a service without one has none.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            send(socket, TWebReply::Error(503, QStringLiteral("Недоступно в этом режиме работы")));
            return;
        }
        if (path == "/api/charts")
            runJob(
                socket, [query](TWebWorker &w) { return TWebPages::Charts(w, query); }, headOnly);
        else if (path == "/api/chart.svg")
            runJob(
                socket, [query](TWebWorker &w) { return TWebPages::ChartSvg(w, query); }, headOnly);
        else {
            const QString name = session->name;
            const QString soft = m_shared->SoftName();
            runJob(
                socket,
                [query, name, soft](TWebWorker &w) { return TWebPages::Report(w, query, name, soft); },
                headOnly);
        }
    } else if (path == "/api/templates") {
        runJob(
            socket, [](TWebWorker &w) { return TWebPages::Templates(w); }, headOnly);
    } else {
        send(socket, TWebReply::Error(404, QStringLiteral("Не найдено")));
    }
}

void TWebHttpServer::login(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QUrlQuery form(QString::fromUtf8(request.body()).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const QString login = form.queryItemValue(QStringLiteral("login"), QUrl::FullyDecoded);
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    const QString address = request.remoteAddress().toString();
    // Attempts from one address are checked one after another: firing many at once gains nothing.
    int &pending = m_pendingLogins[address];
    if (pending >= 4) {
        send(socket, TWebReply::Error(429, QStringLiteral("Слишком много попыток входа")));
        return;
    }
    ++pending;
    const qint64 delay = m_sessions.LoginDelayMs(address, now());
    QPointer<QTcpSocket> target(socket);
    if (delay <= 0) {
        checkLogin(target, address, login, password);
        return;
    }
    QTimer::singleShot(delay, this, [this, target, address, login, password] {
        checkLogin(target, address, login, password);
    });
}

void TWebHttpServer::checkLogin(QPointer<QTcpSocket> socket, QString address, QString login, QString password)
{
    if (--m_pendingLogins[address] <= 0)
        m_pendingLogins.remove(address);
    QString name;
    quint32 rights = 0;
    if (!m_shared->Staff.Check(login, password, &name, &rights)) {
        m_sessions.LoginFailed(address, now());
        send(socket, TWebReply::Error(401, QStringLiteral("Ошибка регистрации оператора")));
        return;
    }
    m_sessions.LoginSucceeded(address);
    const QByteArray token = m_sessions.Create(name, rights, now());
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    TWebReply r = TWebReply::Json(QJsonDocument(o).toJson(QJsonDocument::Compact));
    r.AddHeader("Set-Cookie", cookie(token, -1));
    send(socket, r);
}

void TWebHttpServer::logout(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QByteArray token = tokenOf(request);
    if (!token.isEmpty())
        m_sessions.Remove(token);
    TWebReply r = TWebReply::Json("{}");
    r.AddHeader("Set-Cookie", cookie(QByteArray(), 0));
    send(socket, r);
    // Streams of the ended session stop at the next beat.
}

void TWebHttpServer::metrics(QTcpSocket *socket)
{
    QPointer<QObject> owner;
    const std::function<QByteArray()> source = m_shared->Metrics(&owner);
    if (!source || !owner) {
        send(socket, TWebReply::Error(404, QStringLiteral("Не найдено")));
        return;
    }
    QPointer<QTcpSocket> target(socket);
    // The owner's thread makes the text when it is free; this thread never waits for it.
    QMetaObject::invokeMethod(owner, [this, source, target] {
        TWebReply r;
        r.contentType = "text/plain; version=0.0.4";
        r.body = source();
        QMetaObject::invokeMethod(this, [this, target, r] { send(target, r); });
    });
}

void TWebHttpServer::openStream(QTcpSocket *socket, const QByteArray &token)
{
    socket->setProperty(kStream, true);
    socket->write(head(200, "text/event-stream; charset=utf-8", 0, {{"Connection", "keep-alive"}}, true));
    socket->write("retry: 2000\n\ndata: " + m_shared->Live() + "\n\n");
    m_streams.push_back(Stream{QPointer<QTcpSocket>(socket), token});
}

void TWebHttpServer::broadcast()
{
    quint64 sequence = 0;
    const QByteArray live = m_shared->Live(&sequence);
    const bool fresh = sequence != m_sentSequence;
    m_sentSequence = sequence;
    const QByteArray event = fresh ? "data: " + live + "\n\n" : QByteArray(": beat\n\n");
    const qint64 t = now();
    std::erase_if(m_streams, [&](const Stream &s) {
        if (!s.socket || s.socket->state() != QAbstractSocket::ConnectedState)
            return true;
        // The stream ends with the session; watching does not keep a session alive.
        if (!m_sessions.Find(s.token, t, false) || s.socket->bytesToWrite() > MaxStreamBacklog) {
            s.socket->disconnectFromHost();
            return true;
        }
        s.socket->write(event);
        return false;
    });
}

void TWebHttpServer::runJob(QTcpSocket *socket, Job job, bool headOnly)
{
    if (!m_worker || m_pendingJobs >= MaxPendingJobs) {
        send(socket, TWebReply::Error(503, QStringLiteral("Сервер занят, повторите позже")));
        return;
    }
    ++m_pendingJobs;
    socket->setProperty(kBusy, true);
    QPointer<QTcpSocket> target(socket);
    TWebWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [this, worker, target, job = std::move(job), headOnly] {
        TWebReply reply;
        try {
            reply = job(*worker);
        } catch (const std::exception &e) {
            worker->Drop();
            reply = TWebReply::Error(500, QString::fromUtf8(e.what()));
        }
        QMetaObject::invokeMethod(this, [this, target, reply, headOnly] {
            --m_pendingJobs;
            if (target)
                target->setProperty(kBusy, false);
            send(target, reply, headOnly);
        });
    });
}
