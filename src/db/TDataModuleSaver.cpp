#include "TDataModuleSaver.h"

#include "AddLog.h"
#include "TClock.h"
#include "TDMDB.h"
#include "TDbError.h"
#include "TDbSession.h"
#include "THourRow.h"
#include "TProcessEnd.h"
#include "TSaverWorker.h"
#include "TStatRejects.h"
#include "TWinMessage.h"

#include <QApplication>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QWidget>

#include <limits>

namespace {
const THourStat &valuesOf(const TConvHourStat &r)
{
    return r.Stat;
}

const TConvMinuteStat &valuesOf(const TConvMinuteStat &r)
{
    return r;
}

// Records that cannot be stored as they are leave the queue for the rejects file before a batch starts;
// one that cannot even be set aside stays and fails the batch, so that nothing is written wrongly or lost.
// Only the head that the next batch takes is looked at: a long queue is not walked on every tick.
template<class Queue>
void setAsideUnstorable(Queue &queue, std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    std::size_t checked = 0;
    for (auto it = queue.begin(); it != queue.end() && checked < limit; ++checked) {
        const QString reason = THourRow::Unstorable(valuesOf(*it));
        if (reason.isEmpty()) {
            ++it;
            continue;
        }
        if (!TStatRejects::Append(*it, reason))
            throw TDbError(QStringLiteral("Не удалось записать файл ") + TStatRejects::FilePath());
        AddLog(QStringLiteral("Запись не сохранена (") + reason + QStringLiteral("), см. ") +
               TStatRejects::FilePath());
        it = queue.erase(it);
    }
}

template<class Queue> auto headOf(const Queue &queue, std::size_t limit)
{
    const std::size_t n = std::min(queue.size(), limit);
    return std::vector<typename Queue::value_type>(queue.begin(),
                                                   queue.begin() + static_cast<std::ptrdiff_t>(n));
}

QByteArray keyOf(const TConvHourStat &r)
{
    QByteArray key(reinterpret_cast<const char *>(&r.ConvId), sizeof r.ConvId);
    key.append(reinterpret_cast<const char *>(&r.Stat), sizeof r.Stat);
    return key;
}

QByteArray keyOf(const TConvMinuteStat &r)
{
    // Field by field: the structure has padding bytes of no defined value.
    QByteArray key;
    auto add = [&key](const auto &v) { key.append(reinterpret_cast<const char *>(&v), sizeof v); };
    add(r.ConvId);
    add(r.Prod);
    add(r.Span);
    add(r.Year);
    add(r.Month);
    add(r.Day);
    add(r.Hour);
    add(r.Minute);
    return key;
}

template<class Records>
std::vector<char> retriedFlags(const Records &records, const QSet<QByteArray> &retried)
{
    std::vector<char> flags;
    if (retried.isEmpty())
        return flags;
    flags.reserve(records.size());
    for (const auto &r : records)
        flags.push_back(retried.contains(keyOf(r)) ? 1 : 0);
    return flags;
}

template<class Queue> void forgetHead(const Queue &queue, std::size_t n, QSet<QByteArray> &retried)
{
    for (std::size_t i = 0; i < n && i < queue.size() && !retried.isEmpty(); ++i)
        retried.remove(keyOf(queue[i]));
}

template<class Queue> void dropHead(Queue &queue, std::size_t n)
{
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(std::min(n, queue.size())));
}
} // namespace

TDataModuleSaver::TDataModuleSaver(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleSaver"));
    qRegisterMetaType<TSaverOutcome>();
    StartWorker();
}

void TDataModuleSaver::StartWorker()
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("SaverThread"));
    m_worker = std::make_unique<TSaverWorker>();
    m_worker->moveToThread(m_thread.get());
    connect(m_worker.get(), &TSaverWorker::Log, this, [](const QString &text) { AddLog(text); });
    connect(m_worker.get(), &TSaverWorker::Finished, this, &TDataModuleSaver::JobFinished);
    m_thread->start();
}

int TDataModuleSaver::BatchDeadlineMs(const TDMDB &db) const
{
    const TDbSession::Limits &l = db.ResolvedParams().limits;
    const int connect = (l.connectSeconds > 0 ? l.connectSeconds : 15) * 1000;
    const int statement = std::max(l.statementSeconds > 0 ? l.statementSeconds : 30, l.lockSeconds) * 1000;
    const int attempts = std::max(1, db.TryCount());
    return attempts * (connect + std::max(0, db.TryPause())) + 2 * statement + m_tickBudgetMs + 5000;
}

void TDataModuleSaver::AbandonBatch()
{
    // The server answers nothing and the driver has no limit that ends the wait (a server that
    // accepts and never answers, a stopped backend): the worker is left inside the driver, the
    // records stay queued, and a fresh worker with a fresh connection tries again.
    AddLog(QStringLiteral("Сервер базы данных не ответил за %1 с, запись будет повторена")
               .arg((m_batchDeadlineMs + 999) / 1000));
    if (m_worker)
        disconnect(m_worker.get(), nullptr, this, nullptr);
    StopWorker(QDeadlineTimer(0), false);
    m_inFlight = false;
    m_retryCountdown = RetryTicks;
    StartWorker();
}

TDataModuleSaver::~TDataModuleSaver()
{
    // After the final flush the worker gets what is left of its deadline and a moment to close; one
    // the flush gave up on is stuck in the driver and gets no more than that moment.
    const qint64 moment = m_abandoned ? 50 : 200;
    StopWorker(m_flushed ? QDeadlineTimer(std::max<qint64>(moment, m_flushDeadline.remainingTime()))
                         : QDeadlineTimer(FinalFlushMs));
}

void TDataModuleSaver::StopWorker(const QDeadlineTimer &deadline, bool exiting)
{
    if (!m_thread)
        return;
    // Which side frees the worker and its thread is settled under the lock: this one after the thread
    // has ended, or the thread itself once it comes back from a driver this side stopped waiting for.
    struct StopState
    {
        QMutex lock;
        bool stopped = false;
        bool abandoned = false;
    };
    auto state = std::make_shared<StopState>();
    TSaverWorker *worker = m_worker.get();
    worker->RequestStop();
    QMetaObject::invokeMethod(
        worker,
        [worker, state] {
            worker->Shutdown();
            QThread *self = QThread::currentThread();
            {
                QMutexLocker lock(&state->lock);
                state->stopped = true;
                if (state->abandoned) {
                    connect(self, &QThread::finished, worker, &QObject::deleteLater);
                    connect(self, &QThread::finished, self, &QObject::deleteLater);
                }
            }
            self->quit();
        },
        Qt::QueuedConnection);
    if (!m_thread->wait(deadline)) {
        QMutexLocker lock(&state->lock);
        if (!state->stopped) {
            // The worker is held inside the driver by a server that does not answer, beyond every
            // limit the driver offers. The process is ending: it is left to end with it rather than
            // hold the exit.
            state->abandoned = true;
            TProcessEnd::NoteThreadLeft();
            if (exiting)
                AddLog(QStringLiteral("Запись в базу данных не завершилась до выхода из программы"));
            (void)m_worker.release();
            (void)m_thread.release();
            return;
        }
    }
    // Stopped: the thread is ending, if it has not ended yet.
    m_thread->wait();
    m_worker.reset();
    m_thread.reset();
}

void TDataModuleSaver::InstallHooks()
{
    // The hooks only queue; the saver's tick does the writing.
    TStatQueues::SetHourSink([](const TConvHourStat &r) { TStatQueues::Hours().push_back(r); });
    TStatQueues::SetMinuteSink([](const TConvMinuteStat &r) { TStatQueues::Minutes().push_back(r); });
    RetryRejects();
}

void TDataModuleSaver::customEvent(QEvent *event)
{
    if (event->type() == TWinMessage::eventType() &&
        static_cast<TWinMessage *>(event)->message() == WM_TIMER) {
        ++m_ticks;
        SaverTick();
        return;
    }
    QObject::customEvent(event);
}

void TDataModuleSaver::RetryRejects()
{
    if (m_inFlight)
        return;
    m_rejectsRetried.start();
    const int lines = TStatRejects::Count();
    if (lines == 0)
        return;
    AddLog(QStringLiteral("Отложенных записей в файле ") + TStatRejects::FilePath() +
           QStringLiteral(" - %1").arg(lines));
    std::vector<TConvHourStat> hours;
    std::vector<TConvMinuteStat> minutes;
    if (!TStatRejects::TakeAll(hours, minutes)) {
        AddLog(QStringLiteral("Не удалось записать файл ") + TStatRejects::FilePath());
        return;
    }
    auto &hq = TStatQueues::Hours();
    auto &mq = TStatQueues::Minutes();
    hq.insert(hq.end(), hours.begin(), hours.end());
    mq.insert(mq.end(), minutes.begin(), minutes.end());
    for (const TConvHourStat &r : hours)
        m_retried.insert(keyOf(r));
    for (const TConvMinuteStat &r : minutes)
        m_retried.insert(keyOf(r));
    if (!hours.empty() || !minutes.empty())
        AddLog(QStringLiteral("Отложенные записи поставлены в очередь - %1")
                   .arg(static_cast<qint64>(hours.size() + minutes.size())));
}

void TDataModuleSaver::SaverTick()
{
    if (m_busy)
        return;
    m_busy = true;
    try {
        if (m_inFlight && !m_abandoned && m_batchDeadlineMs > 0 &&
            m_inFlightFor.elapsed() > m_batchDeadlineMs) {
            AbandonBatch();
        } else if (m_inFlight || m_abandoned) {
            // The batch before is still with the worker.
        } else if (m_retryCountdown > 0) {
            --m_retryCountdown;
        } else if (TDMDB::instance()) {
            if (m_rejectsRetried.isValid() && m_rejectsRetried.elapsed() >= RejectsRetryMs)
                RetryRejects();
            auto &hours = TStatQueues::Hours();
            auto &minutes = TStatQueues::Minutes();
            if (!hours.empty()) {
                setAsideUnstorable(hours, MaxBatchRecords);
                if (!hours.empty())
                    StartJob(true, false, false, QDeadlineTimer());
            } else if (!minutes.empty()) {
                setAsideUnstorable(minutes, MaxBatchRecords);
                if (!minutes.empty())
                    StartJob(false, true, false, QDeadlineTimer());
            }
        }
    } catch (const std::exception &e) {
        AddLog(QString::fromUtf8(e.what()));
    }
    m_busy = false;
}

void TDataModuleSaver::StartJob(bool hours, bool minutes, bool final, const QDeadlineTimer &deadline)
{
    TDMDB *db = TDMDB::instance();
    if (!db || !m_worker)
        return;
    TSaverJob job;
    const std::size_t limit = final ? std::numeric_limits<std::size_t>::max() : std::size_t(MaxBatchRecords);
    if (hours)
        job.hours = headOf(TStatQueues::Hours(), limit);
    if (minutes)
        job.minutes = headOf(TStatQueues::Minutes(), limit);
    if (!final)
        job.retried = hours ? retriedFlags(job.hours, m_retried) : retriedFlags(job.minutes, m_retried);
    job.params = db->ResolvedParams();
    job.connectionText = db->ConnectionText();
    job.tryCount = db->TryCount();
    job.tryPause = db->TryPause();
    job.minuteAge = m_minuteAge;
    job.now = TClock::now();
    job.budgetMs = m_tickBudgetMs;
    job.final = final;
    job.deadline = deadline;
    job.transactions = m_transactions;
    m_inFlight = true;
    m_inFlightFor.start();
    m_batchDeadlineMs = final ? 0 : BatchDeadlineMs(*db);
    TSaverWorker *worker = m_worker.get();
    QMetaObject::invokeMethod(
        worker, [worker, job = std::move(job)] { worker->Run(job); }, Qt::QueuedConnection);
}

void TDataModuleSaver::JobFinished(const TSaverOutcome &outcome)
{
    if (m_abandoned)
        return;
    m_inFlight = false;
    forgetHead(TStatQueues::Hours(), outcome.hoursConsumed, m_retried);
    forgetHead(TStatQueues::Minutes(), outcome.minutesConsumed, m_retried);
    dropHead(TStatQueues::Hours(), outcome.hoursConsumed);
    dropHead(TStatQueues::Minutes(), outcome.minutesConsumed);
    if (outcome.failed)
        m_retryCountdown = RetryTicks;
    else if (outcome.hoursConsumed + outcome.minutesConsumed > 0)
        m_lastWrite = TClock::now();
    if (outcome.hourBatchDone)
        m_refreshDue = true;
    // Once when a back-fill is through, and at most once a second while it runs.
    if (m_refreshDue && (TStatQueues::Hours().empty() || !m_lastRefresh.isValid() ||
                         m_lastRefresh.elapsed() >= RefreshPeriodMs)) {
        m_refreshDue = false;
        m_lastRefresh.start();
        PostRefresh();
    }
}

bool TDataModuleSaver::WaitIdle(const QDeadlineTimer &deadline)
{
    for (;;) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!m_inFlight)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

bool TDataModuleSaver::WaitIdle(int ms)
{
    return WaitIdle(QDeadlineTimer(ms));
}

bool TDataModuleSaver::WorkerConnected() const
{
    return m_worker && m_worker->IsConnected();
}

void TDataModuleSaver::PostRefresh()
{
    QObject *target = m_refreshWindow;
    if (!target) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("TFormQuarvel")) {
                target = w;
                break;
            }
    }
    PostWinMessage(target, UM_REFRESH);
}

void TDataModuleSaver::FinalFlush(int budgetMs)
{
    auto &hours = TStatQueues::Hours();
    auto &minutes = TStatQueues::Minutes();
    if (m_abandoned) {
        // A flush before gave up on the worker; it is not waited for again.
        SpillToRejects();
        return;
    }
    const QDeadlineTimer deadline(budgetMs);
    m_flushed = true;
    m_flushDeadline = deadline;
    if (m_inFlight)
        WaitIdle(deadline);
    if (!m_inFlight && !m_abandoned && (!hours.empty() || !minutes.empty()) && TDMDB::instance()) {
        try {
            setAsideUnstorable(hours);
            setAsideUnstorable(minutes);
        } catch (const std::exception &e) {
            AddLog(QString::fromUtf8(e.what()));
        }
        StartJob(!hours.empty(), !minutes.empty(), true, deadline);
        WaitIdle(deadline);
    }
    if (m_inFlight) {
        // Whatever the batch in flight still stores is also kept in the rejects file; writing it again
        // later leaves the stored rows as they are.
        m_abandoned = true;
        if (m_worker)
            m_worker->RequestStop();
    }
    SpillToRejects();
}

void TDataModuleSaver::SpillToRejects()
{
    const QString reason = QStringLiteral("Не сохранено в базе данных до завершения программы");
    int spilled = 0;
    auto spill = [&](auto &queue) {
        while (!queue.empty() && TStatRejects::Append(queue.front(), reason)) {
            queue.pop_front();
            ++spilled;
        }
    };
    spill(TStatQueues::Hours());
    spill(TStatQueues::Minutes());
    if (spilled > 0)
        AddLog(QStringLiteral("Не сохранено записей - %1, см. ").arg(spilled) + TStatRejects::FilePath());
}
