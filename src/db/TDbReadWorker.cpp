/*
 * Runs TDbReader's reads on a worker thread, each on a connection of its own that is opened on
 * demand and kept while the parameters stay the same. Run marks the worker as current on its
 * thread so that TDbReader::Beat can find it, and restarts an idle timer that closes the
 * connection after TDbReader::IdleCloseMs without reads. Its result goes out through Finished,
 * where an empty error means success. RequestStop sets a flag that open and Run check, and
 * Shutdown, queued last, removes the connection.
 */
#include "TDbReadWorker.h"

#include "TStatementWatchdog.h"
#include "TWorkerConnection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>

#include <exception>

namespace {
// thread_local, so a Beat sees only the worker whose read runs on the calling thread.
thread_local TDbReadWorker *t_current = nullptr;

QString nextConnectionName()
{
    // Each worker gets a distinct connection name, so a worker left behind and its replacement
    // never share a connection.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("quarvel-reader-%1").arg(++counter);
}

// Marks the worker whose read runs on this thread, for TDbReader::Beat.
class CurrentWorker
{
public:
    explicit CurrentWorker(TDbReadWorker *w) { t_current = w; }
    // Cleared on every way out of Run, so a Beat after the read finds no worker.
    ~CurrentWorker() { t_current = nullptr; }
    CurrentWorker(const CurrentWorker &) = delete;
    CurrentWorker &operator=(const CurrentWorker &) = delete;
};
} // namespace

TDbReadWorker::TDbReadWorker() : m_connectionName(nextConnectionName())
{
    setObjectName(QStringLiteral("DbReadWorker"));
}

TDbReadWorker::~TDbReadWorker() = default;

TDbReadWorker *TDbReadWorker::Current()
{
    return t_current;
}

void TDbReadWorker::Beat()
{
    // Atomic, because TDbReader::watch reads it from the GUI thread while the read runs.
    ++m_beats;
    if (m_watchdog)
        m_watchdog->Arm();
}

void TDbReadWorker::close()
{
    TWorkerConnection::Close(m_connectionName, m_watchdog.get());
    m_open = false;
}

void TDbReadWorker::Shutdown()
{
    if (m_idle)
        m_idle->stop();
    TWorkerConnection::Remove(m_connectionName, m_watchdog.get());
    m_open = false;
}

bool TDbReadWorker::open(const TDMDB::ConnParams &p, QString *error)
{
    // The stop flag goes along so that a stop request can cut the connect wait short.
    if (!TWorkerConnection::Open(m_connectionName, p, p.options, p.limits.connectSeconds * 1000, &m_stop,
                                 error))
        return false;
    m_open = true;
    // Kept so that Run can tell when a read needs other parameters and therefore a new connection.
    m_openParams = p;
    TWorkerConnection::Watch(m_connectionName, p, m_watchdog);
    return true;
}

void TDbReadWorker::Run(quint64 id, const TDbReader::Work &work, const TDMDB::ConnParams &params)
{
    if (!m_idle) {
        // Created on the first Run, on the worker's thread, so the timer belongs to the thread
        // that starts it.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        m_idle->setInterval(TDbReader::IdleCloseMs);
        connect(m_idle, &QTimer::timeout, this, &TDbReadWorker::close);
    }
    m_idle->start();
    const CurrentWorker current(this);
    if (m_open && !(params == m_openParams))
        close();
    // A read that fails closes the connection: the next one starts on a fresh connection (the server
    // may have restarted), and the operator who asked decides whether to read again.
    QString error;
    if (!m_stop && (m_open || open(params, &error))) {
        try {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            TStatementWatchdog::Scope watched(m_watchdog.get());
            if (work)
                work(db);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            // An empty message would read as success to TDbReader::finished, so a failure always
            // gets some text.
            if (error.isEmpty())
                error = QStringLiteral("Ошибка обращения к базе данных");
            close();
        }
    }
    // A stopped read reports an error even when it came back without one.
    if (m_stop && error.isEmpty())
        error = QStringLiteral("Чтение базы данных прервано");
    // Started again because its timeout cannot run while Run holds the thread, so the idle time
    // counts from the end of the read.
    m_idle->start();
    Q_EMIT Finished(id, error);
}
