#pragma once

#include "TProcessModule.h"
#include "TStatQueues.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <optional>

class TDMDB;

// Statistics saver: drains the two process-wide record queues into HOURSTAT and MINUTESTAT. Its
// message window hears the WM_TIMER the main window relays once per processing cycle; each tick writes
// one batch through TDMDB::Execute (non-interactive): the whole hour queue when it holds anything,
// else the whole minute queue. A batch is one transaction, and records leave their queue only after
// it committed, so a failed batch keeps every record queued. After a failed connection the saver
// waits ten ticks before it tries again.
//
// A tick stops taking further records of its batch once TickBudgetMs have passed and commits what it
// wrote; the rest follows on the next ticks (hours still before minutes). A back-fill of thousands of
// journal hours would otherwise hold the GUI thread, and with it acquisition, for seconds.
class TDataModuleSaver : public QObject, public TProcessModule<TDataModuleSaver>
{
    Q_OBJECT
public:
    static constexpr int RetryTicks = 10;
    static constexpr int FinalFlushMs = 5000;
    static constexpr int TickBudgetMs = 500;

    explicit TDataModuleSaver(QObject *parent = nullptr);
    ~TDataModuleSaver() override;

    QObject *MessageWindow() { return this; }
    void SetMinuteAge(int days) { m_minuteAge = days; }
    int MinuteAge() const { return m_minuteAge; }
    // Makes this saver the receiver of the conveyors' completed hour and minute records.
    void InstallHooks();
    int TicksReceived() const { return m_ticks; }

    // The WM_TIMER handler.
    void SaverTick();
    // One bounded attempt, at shutdown, to store what is still queued (connecting once when needed);
    // records it could not store go to the rejects file rather than vanish with the process.
    void FinalFlush(int budgetMs = FinalFlushMs);

    // The writers, as actions of TDMDB::Execute. Throw on a failure that is not one record's own.
    void WriteHours(TDMDB &db);
    void WriteMinutes(TDMDB &db);

    // Receiver of UM_REFRESH after hour rows were stored; by default the main window.
    void SetRefreshWindow(QObject *window) { m_refreshWindow = window; }
    // 0: every batch takes its whole queue at once.
    void SetTickBudget(int ms) { m_tickBudgetMs = ms; }
    int RetryCountdown() const { return m_retryCountdown; }
    bool Busy() const { return m_busy; }

protected:
    void customEvent(QEvent *event) override;

private:
    // The record that failed last and how often in a row: a record set aside must have failed twice.
    struct FailureMemo
    {
        QByteArray record;
        int count = 0;
    };

    int WriteHourBatch(TDMDB &db, const QDeadlineTimer &deadline, bool final);
    int WriteMinuteBatch(TDMDB &db, const QDeadlineTimer &deadline, bool final);
    // Decides after a record's statement failed (transaction rolled back) whether the record is at
    // fault: it failed before, or this is the last chance, and the table accepts statements on this
    // connection. Then it goes to the rejects file and true is returned.
    template<class Record>
    bool SetAside(TDMDB &db, FailureMemo &memo, const Record &record, const char *probe, const QString &error,
                  bool final);
    void PostRefresh();
    void SpillToRejects();

    int m_minuteAge = 7;
    int m_ticks = 0;
    bool m_busy = false;
    int m_retryCountdown = 0;
    int m_tickBudgetMs = TickBudgetMs;
    FailureMemo m_hourFailure;
    FailureMemo m_minuteFailure;
    QPointer<QObject> m_refreshWindow;
};
