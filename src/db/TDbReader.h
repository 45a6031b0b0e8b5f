#pragma once

#include "TDMDB.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class QSqlDatabase;
class QThread;
class QTimer;
class TDbReadWorker;

// The reads the window asks for (hour table, charts, reports), on a worker thread with a connection of
// its own, so that the GUI thread - which also polls the terminals - never waits for a server. One
// read runs at a time; others queue behind it.
//
// Every read has a client-side deadline: a read that shows no sign of life (Beat) for that long fails
// with a Russian reason, whatever the driver does. A worker held inside the driver by a server that
// accepts and never answers, or a backend that was stopped, cannot be called back; it is left behind
// with its connection and ends (and frees itself) whenever the driver lets it, and the next read gets
// a fresh worker. The server's own limits (connect, statement and lock time-outs) still apply inside.
class TDbReader : public QObject
{
    Q_OBJECT
public:
    // Runs on the worker with its open connection; reports a failure by throwing (TDbError or any
    // other std::exception).
    using Work = std::function<void(QSqlDatabase &)>;
    // Runs on the GUI thread afterwards: an empty error for success.
    using Done = std::function<void(const QString &error)>;

    static constexpr int IdleCloseMs = 399 * 1000;

    explicit TDbReader(QObject *parent = nullptr);
    ~TDbReader() override;

    // The parameters of the next connection; an open one with others is closed first.
    void SetParams(const TDMDB::ConnParams &params) { m_params = params; }
    const TDMDB::ConnParams &Params() const { return m_params; }

    // The deadline of a read from the parameters: the connect and statement limits and a margin.
    int DefaultDeadlineMs() const;
    // Queues a read; done is called exactly once unless the read is cancelled first. deadlineMs 0: the
    // default.
    quint64 Read(Work work, Done done, int deadlineMs = 0);
    // Forgets a read: its done is not called; one that runs is left to its worker.
    void Cancel(quint64 id);
    bool Busy() const { return m_running != 0 || !m_queue.empty(); }
    // The read in progress, 0 for none.
    quint64 Running() const { return m_running; }
    // Workers left behind inside a driver so far.
    int Abandoned() const { return m_abandoned; }

    // On the worker, from a read that runs long: it is still alive (a report laying out pages).
    static void Beat();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    struct Job
    {
        quint64 id = 0;
        Work work;
        Done done;
        int deadlineMs = 0;
    };

    void startNext();
    void finished(TDbReadWorker *worker, quint64 id, const QString &error);
    void watch();
    void leaveWorker();
    void setBusy();

    TDMDB::ConnParams m_params;
    std::deque<Job> m_queue;
    Job m_current;
    quint64 m_running = 0;
    quint64 m_nextId = 0;
    QThread *m_thread = nullptr;      // the current worker's thread; deletes itself after quitting
    QPointer<TDbReadWorker> m_worker; // lives on m_thread
    QTimer *m_watch = nullptr;
    QElapsedTimer m_sinceBeat;
    quint64 m_lastBeat = 0;
    int m_abandoned = 0;
    bool m_busy = false;
};
