// The web server's guards against a real server on a free loopback port: nothing without a session,
// the login window's rule for passwords, slowed guessing, refused paths and methods, and the limits
// of a request.

#include "TConvPlant.h"
#include "TDMDB.h"
#include "TWebParams.h"
#include "TWebServer.h"
#include "WebTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

using WebTest::Fixture;
using WebTest::Request;
using WebTest::Response;

// Without a cookie, pages redirect with 303 to /login, while the API, scripts and unknown paths
// answer 401. Only the login page and its style and script are served. /metrics stays 404 until a
// source is set.
TEST(WebSecurity, NothingButTheLoginPageWithoutSession)
{
    Fixture f;
    struct Case
    {
        QByteArray path;
        int status;
    };
    const Case cases[] = {
        {"/", 303},
        {"/scheme", 303},
        {"/hours", 303},
        {"/charts", 303},
        {"/reports", 303},
        {"/api/me", 401},
        {"/api/live", 401},
        {"/api/live.json", 401},
        {"/api/hours", 401},
        {"/api/views", 401},
        {"/api/charts?views=1", 401},
        {"/api/chart.svg?view=1", 401},
        {"/api/templates", 401},
        {"/api/report?name=x&format=pdf", 401},
        {"/static/scheme.js", 401},
        {"/unknown", 401},
        {"/metrics", 404}, // no metrics source set
        {"/login", 200},
        {"/static/style.css", 200},
        {"/static/login.js", 200},
    };
    for (const Case &c : cases) {
        const Response r = f.Get(c.path);
        EXPECT_EQ(r.status, c.status) << c.path.constData();
        if (c.status == 303) {
            EXPECT_EQ(r.header("Location"), "/login") << c.path.constData();
        }
        if (c.status == 401) {
            // A refused request must not leak data: its body must not contain "views".
            EXPECT_FALSE(r.body.contains("views")) << c.path.constData();
        }
    }
    // A forged or stale cookie is no session either.
    EXPECT_EQ(f.Get("/api/me", "qsid=00112233").status, 401);
}

TEST(WebSecurity, LoginAsTheLoginWindowAndCookie)
{
    Fixture f;
    // The right password in lower case is refused.
    EXPECT_TRUE(f.Login("admin", "tilda").isEmpty()) << "passwords are compared with letter case";
    EXPECT_TRUE(f.Login("nobody", "Tilda").isEmpty());
    // %20 encodes a blank. The upper-case login with blanks around it, and the password with a
    // trailing blank, still log in.
    const Response ok = Request(f.Port(), "POST", "/api/login", {}, "login=%20ADMIN%20&password=Tilda%20");
    ASSERT_EQ(ok.status, 200) << "blanks around both texts are ignored, the login's case too";
    const QByteArray cookie = ok.header("Set-Cookie");
    EXPECT_TRUE(cookie.startsWith("qsid="));
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    EXPECT_FALSE(cookie.contains("Secure")) << "plain HTTP on loopback";

    // The cookie's first part, "qsid=…" up to the first ';', is the form the fixture's Get sends
    // back as the session.
    const QByteArray session = cookie.left(cookie.indexOf(';'));
    const Response me = f.Get("/api/me", session);
    EXPECT_EQ(me.status, 200);
    EXPECT_TRUE(QString::fromUtf8(me.body).contains(QStringLiteral("Администратор")));
    EXPECT_EQ(f.Get("/scheme", session).status, 200);
    EXPECT_EQ(f.Get("/static/scheme.js", session).status, 200);

    // A login posted from another site is refused.
    EXPECT_EQ(Request(f.Port(), "POST", "/api/login", {}, "login=admin&password=Tilda",
                      {{"Origin", "http://evil.example"}})
                  .status,
              403);

    // Logout ends the session for every later request.
    EXPECT_EQ(Request(f.Port(), "POST", "/api/logout", session).status, 200);
    // After logout the API answers 401 and pages redirect with 303, as with no cookie at all.
    EXPECT_EQ(f.Get("/api/me", session).status, 401);
    EXPECT_EQ(f.Get("/scheme", session).status, 303);
}

TEST(WebSecurity, FiveWrongPasswordsSlowTheSixth)
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(f.Login("admin", "wrong").isEmpty());
    QElapsedTimer timer;
    timer.start();
    // Even the right password waits: the delay is no hint whether it was right.
    EXPECT_FALSE(f.Login("admin", "Tilda").isEmpty());
    // After five failures the sixth attempt takes at least 900 ms, whether or not its password is
    // right.
    EXPECT_GE(timer.elapsed(), 900);
}

TEST(WebSecurity, PathsOutsideTheOfferedNamesAreRefused)
{
    Fixture f;
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());
    // Encoded dots and slashes, a backslash, doubled slashes, names that exist on disk but are not
    // offered, and raw configuration files.
    const QByteArray paths[] = {
        "/static/../ConvSettings.ini",
        "/static/..%2FConvSettings.ini",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/static//etc/passwd",
        "/static/%2Fetc%2Fpasswd",
        "/static/..\\ConvSettings.ini",
        "/static/scheme.html", // pages are served under their own names only
        "/static/web.qrc",
        "/Project/plant.xml",
        "/ConvSettings.ini",
        "//etc/passwd",
    };
    for (const QByteArray &path : paths) {
        // The request is written out in full here, so each path is sent exactly as listed.
        const Response r =
            WebTest::Raw(f.Port(), "GET " + path + " HTTP/1.1\r\nHost: x\r\nCookie: " + session +
                                       "\r\nConnection: close\r\n\r\n");
        // Either refusal passes, so long as the body holds none of the files' tell-tale text.
        EXPECT_TRUE(r.status == 400 || r.status == 404) << path.constData() << " " << r.status;
        // "[General]" marks the INI file, "root:" the password file, and "<Plant" the plant's XML.
        EXPECT_FALSE(r.body.contains("[General]") || r.body.contains("root:") || r.body.contains("<Plant"))
            << path.constData();
    }
    // An absolute URL in the request line is no way around them either.
    const Response absolute = WebTest::Raw(
        f.Port(), "GET http://127.0.0.1/../ConvSettings.ini HTTP/1.1\r\nHost: x\r\nCookie: " + session +
                      "\r\nConnection: close\r\n\r\n");
    EXPECT_NE(absolute.status, 200);
}

TEST(WebSecurity, NothingChangesState)
{
    Fixture f;
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());
    // No method that could change state is accepted on any page or API path, /login included.
    const QByteArray methods[] = {"POST", "PUT", "DELETE", "PATCH"};
    const QByteArray paths[] = {"/scheme",   "/api/hours", "/api/report?name=x",
                                "/api/live", "/api/me",    "/login"};
    for (const QByteArray &method : methods)
        for (const QByteArray &path : paths) {
            const Response r = Request(f.Port(), method, path, session, "x=1");
            EXPECT_EQ(r.status, 405) << method.constData() << " " << path.constData();
        }
    // /api/login takes POST only, so even GET on it is 405.
    for (const QByteArray &method : {QByteArray("PUT"), QByteArray("DELETE"), QByteArray("GET")})
        EXPECT_EQ(Request(f.Port(), method, "/api/login", session).status, 405) << method.constData();
    // The session survived all of it.
    EXPECT_EQ(f.Get("/api/me", session).status, 200);
}

TEST(WebSecurity, OversizedRequestsAreRefused)
{
    Fixture f;
    // A 1 MiB password field.
    const QByteArray body(1024 * 1024, 'a');
    const Response big = Request(f.Port(), "POST", "/api/login", {}, "login=admin&password=" + body);
    // A 413 or a status of 0 both pass; any answer to the oversized login itself would not.
    EXPECT_TRUE(big.status == 413 || big.status == 0) << big.status;
    const Response longHeader = WebTest::Raw(
        f.Port(), "GET /login HTTP/1.1\r\nHost: x\r\nX-Filler: " + QByteArray(200 * 1024, 'b') + "\r\n\r\n");
    EXPECT_TRUE(longHeader.status == 413 || longHeader.status == 0) << longHeader.status;
    // The server still answers everybody else.
    EXPECT_EQ(f.Get("/login").status, 200);
}

TEST(WebSecurity, SessionEndsAfterInactivityAndStreamsWithIt)
{
    Fixture f;
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());

    // The live stream answers at once with the figures of the last tick.
    QTcpSocket stream;
    stream.connectToHost(QStringLiteral("127.0.0.1"), f.Port());
    ASSERT_TRUE(stream.waitForConnected(5000));
    stream.write("GET /api/live HTTP/1.1\r\nHost: x\r\nCookie: " + session + "\r\n\r\n");
    QByteArray data;
    // Waits up to 100 × 100 ms = 10 s for the first event's JSON.
    for (int i = 0; i < 100 && !data.contains("\n\n{") && !data.contains("data: {"); ++i)
        if (stream.waitForReadyRead(100))
            data += stream.readAll();
    EXPECT_TRUE(data.contains("text/event-stream"));
    EXPECT_TRUE(data.contains("data: {")) << data.constData();

    // The idle limit of 300 ms has passed by the end of the 700 ms sleep, so the next request
    // finds the session gone.
    f.Server().SetSessionIdleMs(300);
    QThread::msleep(700);
    EXPECT_EQ(f.Get("/api/me", session).status, 401);
    // The stream closes at one of the next beats.
    bool closed = false;
    // Polls up to 40 × 100 ms = 4 s for the server to close the stream.
    for (int i = 0; i < 40 && !closed; ++i) {
        stream.waitForReadyRead(100);
        stream.readAll();
        closed = stream.state() != QAbstractSocket::ConnectedState;
    }
    EXPECT_TRUE(closed);
}

TEST(WebSecurity, MetricsWithoutLoginOnlyWhenSet)
{
    Fixture f;
    EXPECT_EQ(f.Get("/metrics").status, 404);
    f.Server().SetMetrics([] { return QByteArray("quarvel_up 1\n"); });
    // The owner's thread makes the text: the test's loop must run while the answer is awaited.
    Response r;
    // The blocking request runs on its own thread. Meanwhile this thread processes events every 10
    // ms until the request returns.
    QThread *client = QThread::create([&] { r = f.Get("/metrics"); });
    client->start();
    while (!client->wait(10))
        QCoreApplication::processEvents();
    delete client;
    EXPECT_EQ(r.status, 200);
    // The content type of Prometheus's text exposition format.
    EXPECT_EQ(r.header("Content-Type"), "text/plain; version=0.0.4");
    EXPECT_EQ(r.body, "quarvel_up 1\n");
}

TEST(WebSecurity, TlsWithCertificateAndSecureCookie)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    DbTest::ConfigRoot root;
    QProcess openssl;
    openssl.setWorkingDirectory(root.path());
    // A self-signed certificate for localhost, valid for two days, with an unencrypted key written
    // next to it in the configuration root.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   QStringLiteral("key.pem"), QStringLiteral("-out"), QStringLiteral("cert.pem"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost")});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();

    TConvPlant plant;
    TWebParams params;
    params.Enabled = true;
    params.Port = 0;
    params.CertFile = QStringLiteral("cert.pem"); // from the configuration root
    params.KeyFile = QStringLiteral("key.pem");
    QString error;
    const auto server = TWebServer::Create(&plant, params, TDMDB::ConnParams(), &error);
    ASSERT_TRUE(server) << error.toStdString();
    server->Tick();
    EXPECT_TRUE(server->Url().startsWith(QStringLiteral("https://127.0.0.1:")));
    // With TLS on, no notice warns about sending in plain text.
    EXPECT_TRUE(server->Notices().filter(QStringLiteral("открытым текстом")).isEmpty());

    QSslSocket tls;
    // The certificate is self-signed, so the client skips verification.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server->Port());
    ASSERT_TRUE(tls.waitForEncrypted(10000)) << tls.errorString().toStdString();
    const QByteArray body = "login=admin&password=Tilda";
    // Content-Length is taken from the body, 26 bytes for this login.
    tls.write("POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              "Content-Length: " +
              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray answer;
    // Reads until the server closes the connection or stays silent for 5 s.
    while (tls.waitForReadyRead(5000))
        answer += tls.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.constData();
    // Over TLS the session cookie gets the Secure attribute, unlike the plain-HTTP login test.
    EXPECT_TRUE(answer.contains("; Secure")) << answer.constData();

    // Plain HTTP on the TLS port gets no page.
    EXPECT_NE(WebTest::Raw(server->Port(), "GET /login HTTP/1.1\r\nHost: x\r\n\r\n", 3000).status, 200);
}

TEST(WebSecurity, StalledClientsHoldNothing)
{
    Fixture f;
    const QByteArray session = f.Login();
    ASSERT_FALSE(session.isEmpty());
    // Clients that stop half-way through their request, and live streams nobody reads.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    // Twenty clients. The even ones stop inside a header and never send the blank line that ends
    // it; the odd ones open a live stream and never read it.
    for (int i = 0; i < 20; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), f.Port());
        ASSERT_TRUE(s->waitForConnected(5000));
        if (i % 2 == 0)
            s->write("GET /api/hours HTTP/1.1\r\nHost: x\r\nCookie: " + session + "\r\nX-Half: ");
        else
            s->write("GET /api/live HTTP/1.1\r\nHost: x\r\nCookie: " + session + "\r\n\r\n");
        s->waitForBytesWritten(5000);
        stalled.push_back(std::move(s));
    }
    // Everybody else is still answered, the reading work included.
    EXPECT_EQ(f.Get("/api/me", session).status, 200);
    EXPECT_EQ(f.Get("/api/views", session).status, 200);
    EXPECT_EQ(Request(f.Port(), "HEAD", "/api/live", session).status, 200);
}
