#pragma once

#include "TDMDB.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class TConvPlant;
class TWebHttpServer;
class TWebParams;
class TWebShared;
class TWebWorker;

// The read-only web page for the office: one entry for the workstation and the headless service
// alike. It lives on the owner's thread and needs no widget; the requests are served on a thread of
// its own and the reading work runs on a worker with its own database connection, so the owner never
// waits on a client. The owner copies the plant's figures in with Tick once per refresh.
class TWebServer : public QObject
{
    Q_OBJECT
public:
    // How long the end of the server waits for a report in progress.
    static constexpr unsigned long WorkerStopMs = 2000;

    // Starts the server for the settings when they enable it: none when they do not, or when it cannot
    // listen (the reason in error, which the caller logs). plant (not owned) must outlive the server;
    // db is the statistics database as the database module resolved it.
    static std::unique_ptr<TWebServer> Create(TConvPlant *plant, const TWebParams &params,
                                              const TDMDB::ConnParams &db, QString *error);
    ~TWebServer() override;

    // Copies the live figures and the operators; on the owner's thread, once per refresh.
    void Tick();
    // GET /metrics answers this text without login (numbers only); unset, /metrics is not found.
    // Called on the owner's thread.
    void SetMetrics(std::function<QByteArray()> source);
    // The program's name for the reports' variable "Soft".
    void SetSoftName(const QString &text);
    // For tests: how long a session lasts without requests.
    void SetSessionIdleMs(qint64 ms);

    quint16 Port() const { return m_port; }
    QString Address() const { return m_address; }
    bool Secure() const { return m_secure; }
    // The address to open in a browser, e.g. "http://127.0.0.1:8080/".
    QString Url() const;
    // What the owner should log at start: the address, and a warning when passwords travel in clear.
    QStringList Notices() const { return m_notices; }

    // The log's warning for a page without TLS on an address other than loopback; empty otherwise.
    static QString ClearTextNotice(const QString &address, bool secure);

private:
    TWebServer(TConvPlant *plant);
    bool start(const TWebParams &params, const TDMDB::ConnParams &db, QString *error);

    TConvPlant *m_plant = nullptr;
    std::shared_ptr<TWebShared> m_shared;
    std::unique_ptr<QThread> m_serverThread;
    std::unique_ptr<QThread> m_workerThread;
    TWebHttpServer *m_server = nullptr; // deleted on its thread as that thread ends
    TWebWorker *m_worker = nullptr;     // likewise
    quint16 m_port = 0;
    QString m_address;
    bool m_secure = false;
    QStringList m_notices;
};
