#pragma once

#include "TDMDB.h"
#include "TStatQueues.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSqlError>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class QTimer;
class TStatementWatchdog;

// One batch handed from the saver on the GUI thread to its worker: copies of the records at the heads
// of the two queues, and what the worker needs to know to write them.
struct TSaverJob
{
    std::vector<TConvHourStat> hours;
    std::vector<TConvMinuteStat> minutes;
    // Per record of the one list in the job (not in the final flush): it came back from the rejects file.
    std::vector<char> retried;
    TDMDB::ConnParams params;
    QString connectionText; // the log line of a connection attempt
    int tryCount = 1;
    int tryPause = 0;
    int minuteAge = 7;
    QDateTime now;            // the wall clock when the batch was taken (the minute purge counts from it)
    int budgetMs = 0;         // a transaction stops taking records after this long; 0: no limit
    bool transactions = true; // false: row by row even where the driver has transactions
    bool final = false;       // the shutdown flush: one connection attempt, and the deadline below for all
    QDeadlineTimer deadline;
};

// What became of a job. The records consumed left their queue: each was stored or set aside in the
// rejects file. They are always the first ones of the job's lists.
struct TSaverOutcome
{
    std::size_t hoursConsumed = 0;
    std::size_t minutesConsumed = 0;
    int hoursStored = 0;
    bool hourBatchDone = false; // the hour writer committed (UM_REFRESH is due)
    bool failed = false;        // the connection sequence gave up, or the batch failed again after
                                // reconnecting: the saver waits its retry countdown
};
Q_DECLARE_METATYPE(TSaverOutcome)

// The saver's database work on a thread of its own, with a connection of its own: connecting with its
// attempts and pauses, writing, reconnecting after a failure, the idle disconnect. Nothing here ever
// holds the GUI thread. Log lines and outcomes travel back by queued calls; the worker never touches
// the queues.
//
// A record is set aside (into the rejects file) only when it fails on its own: its statement failed
// twice in a row on the same connection with an error about the data, and right after that the other
// records of the same batch were written on that connection. When the server refuses every write (disk
// full, read-only, lock time-out, lost connection, or a table that refuses every row) nothing is set
// aside: every record stays queued and the batch fails as a whole.
class TSaverWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr int IdleTimeoutTicks = TDMDB::IdleTimeoutTicks;
    // Set aside at most this many records per batch; more failing records mean a refusing table.
    static constexpr int MaxSetAsidePerBatch = 3;

    TSaverWorker();
    ~TSaverWorker() override;

    // On the worker's thread.
    void Run(const TSaverJob &job);
    // Closes the connection and removes it; on the worker's thread, last.
    void Shutdown();
    // Any thread: ends pauses and waits for a server at once; the running batch fails.
    void RequestStop();
    bool IsConnected() const;

Q_SIGNALS:
    void Log(const QString &text);
    void Finished(TSaverOutcome outcome);

private:
    bool EnsureConnected(const TSaverJob &job);
    bool ConnectOnce(const TSaverJob &job, QString *error);
    void CloseConnection();
    bool Pause(int ms);
    // Throw TDbError for a failure that keeps the batch queued.
    void WriteHours(const TSaverJob &job, TSaverOutcome &out, const QDeadlineTimer &deadline);
    void WriteMinutes(const TSaverJob &job, TSaverOutcome &out, const QDeadlineTimer &deadline);
    void IdleTick();
    // Whether HOURSTAT and MINUTESTAT have the unique keys that let an insert find a row stored
    // meanwhile; says once per table when one is missing.
    void ProbeKeys(QSqlDatabase &db);
    void NoteMinuteKeyMissing(int doubledKeys);
    // Logs, once per hour and conveyor, that a hand-corrected row was kept against the terminal's figures.
    void NoteKeptCorrection(const TConvHourStat &record, const QVariant &storedSumm);
    template<class Record> bool SetAside(const Record &record, const QString &reason);

    QString m_connectionName;
    TDMDB::ConnParams m_openParams;
    std::atomic<bool> m_open{false};
    int m_idleCount = 0;
    QTimer *m_idleTimer = nullptr;
    std::atomic<bool> m_stop{false};
    QMutex m_pauseLock;
    QWaitCondition m_pauseWait;
    std::unique_ptr<TStatementWatchdog> m_watchdog;
    bool m_hourKey = false;
    bool m_minuteKey = false;
    bool m_keyMissingLogged = false;
    bool m_minuteKeyMissingLogged = false;
    QSet<quint64> m_keptLogged;
};
