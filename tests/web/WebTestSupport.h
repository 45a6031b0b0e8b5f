#pragma once

#include "DbTestSupport.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>

class TConvPlant;
class TWebServer;

namespace WebTest {

struct Response
{
    int status = 0; // 0: no answer (the connection closed first)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

// One request on a connection of its own, written exactly as given (no path is cleaned up on the way),
// waiting at most timeoutMs. The server runs on its own threads, so this may block.
Response Raw(quint16 port, const QByteArray &request, int timeoutMs = 10000);
Response Request(quint16 port, const QByteArray &method, const QByteArray &path,
                 const QByteArray &cookie = {}, const QByteArray &body = {},
                 const QList<QPair<QByteArray, QByteArray>> &headers = {});

// The demo plant's Project folder in a configuration root of its own, an SQLite statistics database,
// the plant loaded as the workstation loads it, and the web server on a free loopback port.
class Fixture
{
public:
    Fixture();
    ~Fixture();
    TConvPlant &Plant() { return *m_plant; }
    TWebServer &Server() { return *m_server; }
    quint16 Port() const;
    const DbTest::ScratchDatabase &Db() const { return *m_db; }
    QString Root() const { return m_root.path(); }
    // The session cookie ("qsid=...") of a login, or empty.
    QByteArray Login(const QByteArray &login = "admin", const QByteArray &password = "Tilda");
    Response Get(const QByteArray &path, const QByteArray &cookie = {})
    {
        return Request(Port(), "GET", path, cookie);
    }

private:
    DbTest::ConfigRoot m_root;
    std::unique_ptr<DbTest::ScratchDatabase> m_db;
    std::unique_ptr<TConvPlant> m_plant;
    std::unique_ptr<TWebServer> m_server;
};

} // namespace WebTest
