/*
 * Runs queued reads one at a time on a worker thread (TDbReadWorker). m_running holds the id of
 * the read on the worker, or 0 when none runs. Each read's done callback receives the error text,
 * and then the next read starts. A 100 ms watch timer compares the worker's beat count. When there
 * has been no beat for the read's deadline, the reader reports a timeout, leaves the worker, and
 * gives the next read a fresh worker and thread. Cancel works the same way for the running read
 * and simply drops a queued one. busyChanged fires only when Busy() changes.
 */
#include "TDbReader.h"

#include "AddLog.h"
#include "TDbReadWorker.h"
#include "TProcessEnd.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
constexpr int kWatchPeriodMs = 100;
} // namespace

TDbReader::TDbReader(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DbReader"));
    m_watch = new QTimer(this);
    m_watch->setInterval(kWatchPeriodMs);
    connect(m_watch, &QTimer::timeout, this, &TDbReader::watch);
}

TDbReader::~TDbReader()
{
    // Nothing is waited for: a worker inside a driver ends with the process.
    m_queue.clear();
    m_running = 0;
    leaveWorker();
}

int TDbReader::DefaultDeadlineMs() const
{
    const int connect = m_params.limits.connectSeconds > 0 ? m_params.limits.connectSeconds : 15;
    const int statement = m_params.limits.statementSeconds > 0 ? m_params.limits.statementSeconds : 30;
    // The lock wait is part of a statement's time on most servers; SQLite waits for it on its own.
    const int lock =
        m_params.driver == QLatin1String("QSQLITE") ? std::max(0, m_params.limits.lockSeconds) : 0;
    // Worked example with no limits set on a non-SQLite driver: (15 + 30) * 1000 + 2000 = 47000
    // ms.
    return (connect + std::max(statement, lock)) * 1000 + 2000;
}

void TDbReader::Beat()
{
    if (TDbReadWorker *w = TDbReadWorker::Current())
        w->Beat();
}

quint64 TDbReader::Read(Work work, Done done, int deadlineMs)
{
    Job job;
    // Ids start at 1, because 0 means no read, which is also why Cancel(0) does nothing.
    job.id = ++m_nextId;
    job.work = std::move(work);
    job.done = std::move(done);
    job.deadlineMs = deadlineMs > 0 ? deadlineMs : DefaultDeadlineMs();
    m_queue.push_back(std::move(job));
    const quint64 id = m_queue.back().id;
    if (m_running == 0)
        startNext();
    setBusy();
    return id;
}

void TDbReader::Cancel(quint64 id)
{
    if (id == 0)
        return;
    if (m_running == id) {
        // The worker may be held by the server: the next read must not queue behind it.
        m_running = 0;
        m_current = Job();
        leaveWorker();
        startNext();
    } else {
        // A queued read that is cancelled is simply removed, and its done callback never runs.
        m_queue.erase(
            std::remove_if(m_queue.begin(), m_queue.end(), [id](const Job &j) { return j.id == id; }),
            m_queue.end());
    }
    setBusy();
}

void TDbReader::startNext()
{
    if (m_running != 0 || m_queue.empty()) {
        // With nothing running, the watch stops until startNext sends the next read.
        if (m_running == 0)
            m_watch->stop();
        return;
    }
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_running = m_current.id;
    // After leaveWorker has cleared m_worker, the next read gets a new thread and worker.
    if (!m_worker) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("DbReaderThread"));
        auto *worker = new TDbReadWorker;
        worker->moveToThread(m_thread);
        // Both go when the thread has ended, whether this side still knows them or left them behind.
        connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        connect(worker, &TDbReadWorker::Finished, this,
                [this, worker](quint64 id, const QString &error) { finished(worker, id, error); });
        m_worker = worker;
        m_thread->start();
    }
    TDbReadWorker *worker = m_worker.data();
    // The baseline is taken at the start, so beats from an earlier read do not count as progress
    // of this one.
    m_lastBeat = worker->Beats();
    m_sinceBeat.start();
    const quint64 id = m_running;
    Work work = m_current.work;
    const TDMDB::ConnParams params = m_params;
    QMetaObject::invokeMethod(
        worker, [worker, id, work = std::move(work), params] { worker->Run(id, work, params); },
        Qt::QueuedConnection);
    m_watch->start();
}

void TDbReader::finished(TDbReadWorker *worker, quint64 id, const QString &error)
{
    if (worker != m_worker.data() || id != m_running)
        return; // a worker left behind, or a read cancelled meanwhile
    // The state is reset before startNext and done, so a done that calls Read or Cancel finds this
    // read over.
    Done done = std::move(m_current.done);
    m_current = Job();
    m_running = 0;
    if (!error.isEmpty())
        AddLog(error);
    startNext();
    setBusy();
    if (done)
        done(error);
}

void TDbReader::watch()
{
    if (m_running == 0 || !m_worker) {
        m_watch->stop();
        return;
    }
    const quint64 beats = m_worker->Beats();
    // Any beat restarts the count, so the deadline measures silence, not the total time of the
    // read.
    if (beats != m_lastBeat) {
        m_lastBeat = beats;
        m_sinceBeat.start();
        return;
    }
    // With a deadline of 47000 ms, the timeout fires within one 100 ms period after 47 s without a
    // beat.
    if (m_sinceBeat.elapsed() < m_current.deadlineMs)
        return;
    const QString error =
        QStringLiteral("Сервер базы данных не ответил за %1 с").arg((m_current.deadlineMs + 999) / 1000);
    Done done = std::move(m_current.done);
    m_current = Job();
    m_running = 0;
    AddLog(error);
    leaveWorker();
    startNext();
    setBusy();
    if (done)
        done(error);
}

void TDbReader::leaveWorker()
{
    if (!m_worker)
        return;
    TDbReadWorker *worker = m_worker.data();
    QThread *thread = m_thread;
    // Disconnected first, so a late Finished from this worker never reaches the reader.
    disconnect(worker, nullptr, this, nullptr);
    worker->RequestStop();
    // Runs after the read the worker is held in, whenever that ends.
    QMetaObject::invokeMethod(
        worker,
        [worker] {
            worker->Shutdown();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Waits only 20 ms. A thread still held by the driver is counted as left behind, and its
    // finished connections delete it and the worker whenever it does end.
    if (thread && !thread->wait(QDeadlineTimer(20))) {
        ++m_abandoned;
        TProcessEnd::NoteThreadLeft();
    }
    m_worker.clear();
    m_thread = nullptr;
}

void TDbReader::setBusy()
{
    const bool busy = Busy();
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}
