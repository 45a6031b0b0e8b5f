#pragma once

#include "TDMDB.h"
#include "TDbReader.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QTimer;
class TStatementWatchdog;

// The worker side of TDbReader: opens, uses and closes its own connection on its own thread. Its
// results go back by a queued signal; it never touches anything of the GUI thread.
class TDbReadWorker : public QObject
{
    Q_OBJECT
public:
    TDbReadWorker();
    ~TDbReadWorker() override;

    // On the worker's thread: connects when needed and runs the read.
    void Run(quint64 id, const TDbReader::Work &work, const TDMDB::ConnParams &params);
    // On the worker's thread, last: closes the connection and removes it.
    void Shutdown();
    // Any thread: the next wait this worker can cut short ends at once.
    void RequestStop() { m_stop = true; }
    quint64 Beats() const { return m_beats.load(); }
    // The worker whose read runs on the calling thread, or none.
    static TDbReadWorker *Current();
    // The read is alive: the deadlines, client-side and the statement watchdog's, start again.
    void Beat();

Q_SIGNALS:
    void Finished(quint64 id, const QString &error);

private:
    bool open(const TDMDB::ConnParams &params, QString *error);
    void close();

    QString m_connectionName;
    TDMDB::ConnParams m_openParams;
    bool m_open = false;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_beats{0};
    QTimer *m_idle = nullptr;
    std::unique_ptr<TStatementWatchdog> m_watchdog;
};
