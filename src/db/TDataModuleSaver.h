#pragma once

#include "TProcessModule.h"
#include "TStatQueues.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class QThread;
class TDMDB;
class TSaverWorker;
struct TSaverOutcome;

// Statistics saver: drains the two process-wide record queues into HOURSTAT and MINUTESTAT. Its
// message window hears the WM_TIMER the main window relays once per processing cycle; each tick hands
// one batch to the saver's worker thread: the head of the hour queue when it holds anything, else the
// head of the minute queue. The worker writes it on a connection of its own (TSaverWorker) with the
// database module's parameters, one transaction per batch, and reports back which records left the
// queue; records leave their queue only then, so a failed batch keeps every record queued. While a
// batch is on its way the ticks do nothing; after a failed connection the saver waits ten ticks
// before it tries again. A batch that is with the worker for longer than the server's limits allow
// (BatchDeadlineMs: a server that accepts and never answers, a stopped backend) is given up: its
// records stay queued and a fresh worker with a fresh connection takes the next try. The GUI thread never
// waits for the database, except in FinalFlush, which waits at most its deadline.
//
// A batch stops taking further records once TickBudgetMs have passed and commits what it wrote; the
// rest follows with the next batches (hours still before minutes). UM_REFRESH goes to the main window
// when hour rows were stored and the hour queue is empty, and at most once a second while a back-fill
// runs.
class TDataModuleSaver : public QObject, public TProcessModule<TDataModuleSaver>
{
    Q_OBJECT
public:
    static constexpr int RetryTicks = 10;
    static constexpr int FinalFlushMs = 5000;
    static constexpr int TickBudgetMs = 500;
    static constexpr int MaxBatchRecords = 5000;
    static constexpr int RefreshPeriodMs = 1000;
    static constexpr qint64 RejectsRetryMs = 3600 * 1000;

    explicit TDataModuleSaver(QObject *parent = nullptr);
    ~TDataModuleSaver() override;

    QObject *MessageWindow() { return this; }
    void SetMinuteAge(int days) { m_minuteAge = days; }
    int MinuteAge() const { return m_minuteAge; }
    // Makes this saver the receiver of the conveyors' completed hour and minute records, and queues
    // again what an earlier run had to set aside.
    void InstallHooks();
    int TicksReceived() const { return m_ticks; }

    // The WM_TIMER handler.
    void SaverTick();
    // At shutdown: one bounded attempt to store what is still queued (connecting once when needed),
    // on the worker; records it could not store within budgetMs go to the rejects file rather than
    // vanish with the process. Returns within budgetMs (and a little) whatever the server does.
    void FinalFlush(int budgetMs = FinalFlushMs);
    // Records of the rejects file go back into the queues (at start and every hour).
    void RetryRejects();

    // Receiver of UM_REFRESH after hour rows were stored; by default the main window.
    void SetRefreshWindow(QObject *window) { m_refreshWindow = window; }
    // 0: every batch takes its whole queue at once.
    void SetTickBudget(int ms) { m_tickBudgetMs = ms; }
    // false: rows are written one by one, as with a driver that has no transactions.
    void SetTransactions(bool use) { m_transactions = use; }
    int RetryCountdown() const { return m_retryCountdown; }
    bool Busy() const { return m_busy; }
    // A batch is with the worker.
    bool BatchInFlight() const { return m_inFlight; }
    // Takes the worker's results until no batch is in flight or ms have passed; true when idle.
    bool WaitIdle(int ms);
    // The worker's own connection is open.
    bool WorkerConnected() const;
    // When a batch last took records out of a queue by writing them (TClock time); invalid before.
    QDateTime LastWrite() const { return m_lastWrite; }

protected:
    void customEvent(QEvent *event) override;

private:
    void StartJob(bool hours, bool minutes, bool final, const QDeadlineTimer &deadline);
    void JobFinished(const TSaverOutcome &outcome);
    bool WaitIdle(const QDeadlineTimer &deadline);
    void PostRefresh();
    void SpillToRejects();
    void StopWorker(const QDeadlineTimer &deadline, bool exiting = true);
    void StartWorker();
    // How long a batch may be with the worker before the server counts as silent.
    int BatchDeadlineMs(const TDMDB &db) const;
    void AbandonBatch();

    int m_minuteAge = 7;
    int m_ticks = 0;
    bool m_busy = false;
    bool m_inFlight = false;
    bool m_abandoned = false; // the shutdown stopped waiting for the batch in flight
    bool m_flushed = false;
    QDeadlineTimer m_flushDeadline;
    QElapsedTimer m_inFlightFor;
    int m_batchDeadlineMs = 0;
    int m_retryCountdown = 0;
    int m_tickBudgetMs = TickBudgetMs;
    bool m_transactions = true;
    bool m_refreshDue = false;
    QElapsedTimer m_lastRefresh;
    QDateTime m_lastWrite;
    QElapsedTimer m_rejectsRetried;
    QPointer<QObject> m_refreshWindow;
    QSet<QByteArray> m_retried; // records queued again from the rejects file, until they leave the queue
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<TSaverWorker> m_worker;
};
