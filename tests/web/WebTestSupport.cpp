/*
 * Drives the running web server over plain TCP, the way an outside browser would. Raw writes the
 * given bytes, parses the status line and headers once the blank line arrives, and keeps reading
 * until Content-Length is met, the peer closes, or the timeout runs out. Request builds a one-shot
 * HTTP/1.1 request with Connection: close on top of Raw. Fixture copies the demo Project into its
 * own root, creates an SQLite database there, loads and binds the plant, and starts the server on
 * a free loopback port. Login and Get reuse that port through Request.
 */
#include "WebTestSupport.h"

#include "TConvPlant.h"
#include "TDMDB.h"
#include "TSheduler.h"
#include "TWebParams.h"
#include "TWebServer.h"
#include "TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace WebTest {

// Names are compared case-insensitively and the first match wins; a missing header returns an
// empty array, the same as an empty value.
QByteArray Response::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

// When the connection cannot be made, r keeps status 0 and no headers or body.
Response Raw(quint16 port, const QByteArray &request, int timeoutMs)
{
    Response r;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(timeoutMs))
        return r;
    socket.write(request);
    socket.waitForBytesWritten(timeoutMs);
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    qint64 headEnd = -1, length = -1;
    // The loop ends on timeout, on a closed socket with nothing left to read, or once the full
    // body by Content-Length is in; without that header only close or timeout end it.
    while (timer.elapsed() < timeoutMs) {
        // Waiting in 50 ms slices keeps the overall timer checked; a silent pause while still
        // connected just goes round again.
        if (!socket.waitForReadyRead(50) && socket.state() != QAbstractSocket::ConnectedState &&
            socket.bytesAvailable() == 0)
            break;
        data += socket.readAll();
        if (headEnd < 0) {
            // The head is parsed only once, on the pass where the blank line first appears; later
            // passes only append data.
            headEnd = data.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QList<QByteArray> lines = data.left(headEnd).split('\n');
                // The status is the second space-separated word of the first line, so "HTTP/1.1
                // 404 Not Found" gives 404; a malformed line gives 0.
                r.status = lines.value(0).split(' ').value(1).toInt();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    // Splitting on '\n' leaves the '\r' on each line, which trimmed() removes;
                    // lines with no colon, or a colon first, are skipped.
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                }
                // A missing Content-Length leaves length at -1, so the read runs until close or
                // timeout.
                length = r.header("Content-Length").isEmpty() ? -1 : r.header("Content-Length").toLongLong();
            }
        }
        // The body starts 4 bytes past headEnd, so with headEnd 100 and length 5 the read stops
        // once 109 bytes have arrived.
        if (headEnd >= 0 && length >= 0 && data.size() >= headEnd + 4 + length)
            break;
    }
    if (headEnd >= 0)
        r.body = data.mid(headEnd + 4);
    return r;
}

Response Request(quint16 port, const QByteArray &method, const QByteArray &path, const QByteArray &cookie,
                 const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray text =
        method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (!cookie.isEmpty())
        text += "Cookie: " + cookie + "\r\n";
    for (const auto &[key, value] : headers)
        text += key + ": " + value + "\r\n";
    // POST and PUT always carry a form Content-Type and a Content-Length, even 0, so the server
    // knows the body is complete.
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        text += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n";
    // Connection: close makes the server end the connection after one answer, which is one of the
    // ways Raw stops reading.
    text += "Connection: close\r\n\r\n" + body;
    return Raw(port, text);
}

Fixture::Fixture()
{
    // EXPECT rather than ASSERT, because a constructor cannot return early; a failure is recorded
    // and setup carries on.
    EXPECT_TRUE(
        TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo/Project")),
                           m_root.file(QStringLiteral("Project"))));
    m_db = std::make_unique<DbTest::ScratchDatabase>(DbTest::Backend::SQLite, m_root.path());
    m_plant = std::make_unique<TConvPlant>();
    m_plant->LoadPlant();
    EXPECT_TRUE(m_plant->LastError().isEmpty()) << m_plant->LastError().toStdString();
    m_plant->Bind(nullptr);
    // An empty scheduler gets a default entry before the server is created.
    if (m_plant->Sheduler()->Count() == 0)
        m_plant->Sheduler()->AddDefault();
    TDMDB db;
    db.ApplyParams(*m_db->params());
    TWebParams params;
    params.Enabled = true;
    params.Address = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port; Port() then reads the one actually bound.
    params.Port = 0;
    QString error;
    m_server = TWebServer::Create(m_plant.get(), params, db.ResolvedParams(), &error);
    // On failure m_server stays null, so Port() returns 0 and later requests come back with status
    // 0.
    if (!m_server)
        ADD_FAILURE() << error.toStdString();
}

Fixture::~Fixture()
{
    // The server is released first, before the plant and database it was created from.
    m_server.reset();
}

quint16 Fixture::Port() const
{
    return m_server ? m_server->Port() : 0;
}

QByteArray Fixture::Login(const QByteArray &login, const QByteArray &password)
{
    // Login and password are percent-encoded so an '&' or '=' inside them cannot split the form
    // fields.
    const Response r =
        Request(Port(), "POST", "/api/login", {},
                "login=" + login.toPercentEncoding() + "&password=" + password.toPercentEncoding());
    // Any status other than 200 counts as a failed login and yields an empty cookie.
    if (r.status != 200)
        return QByteArray();
    const QByteArray setCookie = r.header("Set-Cookie");
    // Only the name=value pair before the first ';' is kept, e.g. "qsid=abc; HttpOnly" gives
    // "qsid=abc", ready to send back in a Cookie header.
    return setCookie.left(setCookie.indexOf(';'));
}

} // namespace WebTest
