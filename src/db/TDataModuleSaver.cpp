#include "TDataModuleSaver.h"

#include "AddLog.h"
#include "TClock.h"
#include "TDMDB.h"
#include "TDbError.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatRejects.h"
#include "TStatSchema.h"
#include "TWinMessage.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

namespace {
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

void prepare(QSqlQuery &q, const QString &sql)
{
    TDbError::check(q.prepare(sql), q);
}

void prepare(QSqlQuery &q, const char *sql)
{
    prepare(q, QString::fromLatin1(sql));
}

void exec(QSqlQuery &q)
{
    TDbError::check(q.exec(), q);
}

void beginTransaction(QSqlDatabase &c)
{
    if (!c.transaction())
        throw TDbError(TDbError::describe(c.lastError()));
}

void commitTransaction(QSqlDatabase &c)
{
    if (!c.commit())
        throw TDbError(TDbError::describe(c.lastError()));
}

quint64 keyOf(int ymdh, int convId)
{
    return (static_cast<quint64>(static_cast<quint32>(ymdh)) << 32) | static_cast<quint32>(convId);
}

// How many rows each key of the queue has already, by (YMDH, CONV_ID): one query per HourCountHours
// distinct hours rather than one per record, which halves the round trips to a server.
QHash<quint64, qint64> countStoredRows(QSqlDatabase &c, const std::deque<TConvHourStat> &queue)
{
    QList<int> hours;
    {
        QSet<int> seen;
        for (const TConvHourStat &r : queue) {
            const int ymdh = THourRow::Ymdh(r.Stat);
            if (!seen.contains(ymdh)) {
                seen.insert(ymdh);
                hours.append(ymdh);
            }
        }
    }
    QHash<quint64, qint64> stored;
    QSqlQuery q(c);
    q.setForwardOnly(true);
    prepare(q, TStatSchema::HourCountKeys());
    for (qsizetype first = 0; first < hours.size(); first += TStatSchema::HourCountHours) {
        for (int i = 0; i < TStatSchema::HourCountHours; ++i) {
            // A short last group repeats its last hour in the free places.
            const qsizetype at = std::min<qsizetype>(first + i, hours.size() - 1);
            q.bindValue(QStringLiteral(":Y%1").arg(i), hours[at]);
        }
        exec(q);
        while (q.next())
            stored.insert(keyOf(q.value(0).toInt(), q.value(1).toInt()), q.value(2).toLongLong());
        q.finish();
    }
    return stored;
}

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
template<class Queue> void setAsideUnstorable(Queue &queue)
{
    for (auto it = queue.begin(); it != queue.end();) {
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
} // namespace

TDataModuleSaver::TDataModuleSaver(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleSaver"));
}

TDataModuleSaver::~TDataModuleSaver() = default;

void TDataModuleSaver::InstallHooks()
{
    // The hooks only queue; the saver's tick does the writing.
    TStatQueues::SetHourSink([](const TConvHourStat &r) { TStatQueues::Hours().push_back(r); });
    TStatQueues::SetMinuteSink([](const TConvMinuteStat &r) { TStatQueues::Minutes().push_back(r); });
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

void TDataModuleSaver::SaverTick()
{
    if (m_busy)
        return;
    m_busy = true;
    try {
        TDMDB *db = TDMDB::instance();
        if (m_retryCountdown > 0) {
            --m_retryCountdown;
        } else if (db) {
            auto failed = [this](TDMDB &) { m_retryCountdown = RetryTicks; };
            if (!TStatQueues::Hours().empty())
                db->Execute(false, failed, [this](TDMDB &d) { WriteHours(d); });
            else if (!TStatQueues::Minutes().empty())
                db->Execute(false, failed, [this](TDMDB &d) { WriteMinutes(d); });
        }
    } catch (const std::exception &e) {
        AddLog(QString::fromUtf8(e.what()));
    }
    m_busy = false;
}

namespace {
QDeadlineTimer tickDeadline(int budgetMs)
{
    return budgetMs > 0 ? QDeadlineTimer(budgetMs) : QDeadlineTimer(QDeadlineTimer::Forever);
}
} // namespace

void TDataModuleSaver::WriteHours(TDMDB &db)
{
    const int written = WriteHourBatch(db, tickDeadline(m_tickBudgetMs), false);
    AddLog(QStringLiteral("Сохранено часовых записей - %1").arg(written));
    PostRefresh();
}

void TDataModuleSaver::WriteMinutes(TDMDB &db)
{
    WriteMinuteBatch(db, tickDeadline(m_tickBudgetMs), false);
}

int TDataModuleSaver::WriteHourBatch(TDMDB &db, const QDeadlineTimer &deadline, bool final)
{
    auto &queue = TStatQueues::Hours();
    setAsideUnstorable(queue);
    QSqlDatabase c = db.Connection();
    const QString driver = db.DriverName();
    int written = 0;
    while (!queue.empty() && !(final && deadline.hasExpired())) {
        std::size_t n = 0;
        bool inRecord = false;
        beginTransaction(c);
        try {
            {
                QHash<quint64, qint64> stored = countStoredRows(c, queue);
                QSqlQuery insert(c), update(c), remove(c);
                prepare(insert, TStatSchema::HourInsert);
                prepare(update, TStatSchema::HourUpdate);
                prepare(remove, TStatSchema::HourDelete);
                for (; n < queue.size(); ++n) {
                    if (n > 0 && deadline.hasExpired())
                        break;
                    inRecord = true;
                    const TConvHourStat &r = queue[n];
                    const THourStat &s = r.Stat;
                    const int ymdh = THourRow::Ymdh(s);
                    qint64 &rows = stored[keyOf(ymdh, r.ConvId)];
                    if (rows > 1) {
                        // Duplicates of one key are reduced to the one row written now.
                        remove.bindValue(QStringLiteral(":YMDH"), ymdh);
                        remove.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                        exec(remove);
                        rows = 0;
                    }
                    QSqlQuery &q = rows == 1 ? update : insert;
                    q.bindValue(QStringLiteral(":DT"),
                                TSqlDialect::DateTimeParam(driver, THourRow::Date(s), THourRow::Time(s)));
                    q.bindValue(QStringLiteral(":YMDH"), ymdh);
                    q.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                    q.bindValue(QStringLiteral(":SUMM"), s.Summ);
                    q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(s.FCounter));
                    q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(s.Worked));
                    q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(s.Stopped));
                    q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(s));
                    exec(q);
                    rows = 1; // the same hour may come again later in the batch (a journal re-read)
                    inRecord = false;
                }
            }
            commitTransaction(c);
        } catch (const std::exception &e) {
            c.rollback();
            if (!inRecord || !SetAside(db, m_hourFailure, queue[n], TStatSchema::HourProbe,
                                       QString::fromUtf8(e.what()), final))
                throw;
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(n));
            continue; // the batch again, without the record set aside
        }
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
        written += static_cast<int>(n);
        m_hourFailure = FailureMemo();
        break;
    }
    return written;
}

int TDataModuleSaver::WriteMinuteBatch(TDMDB &db, const QDeadlineTimer &deadline, bool final)
{
    auto &queue = TStatQueues::Minutes();
    setAsideUnstorable(queue);
    QSqlDatabase c = db.Connection();
    const QString driver = db.DriverName();
    int written = 0;
    while (!queue.empty() && !(final && deadline.hasExpired())) {
        std::size_t n = 0;
        bool inRecord = false;
        beginTransaction(c);
        try {
            {
                // Old minute rows go first, at the start of every minute batch.
                const QDateTime now = TClock::now();
                QSqlQuery remove(c);
                prepare(remove, TStatSchema::MinuteDelete);
                remove.bindValue(
                    QStringLiteral(":DT"),
                    TSqlDialect::DateTimeParam(driver, now.date().addDays(-m_minuteAge), now.time()));
                exec(remove);
                QSqlQuery insert(c);
                prepare(insert, TStatSchema::MinuteInsert);
                for (; n < queue.size(); ++n) {
                    if (n > 0 && deadline.hasExpired())
                        break;
                    inRecord = true;
                    const TConvMinuteStat &r = queue[n];
                    insert.bindValue(QStringLiteral(":DT"),
                                     TSqlDialect::DateTimeParam(driver, QDate(r.Year, r.Month, r.Day),
                                                                QTime(r.Hour, r.Minute, 0, 0)));
                    insert.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                    insert.bindValue(QStringLiteral(":PROD"), r.Prod);
                    insert.bindValue(QStringLiteral(":SPAN"), r.Span);
                    exec(insert);
                    inRecord = false;
                }
            }
            commitTransaction(c);
        } catch (const std::exception &e) {
            c.rollback();
            if (!inRecord || !SetAside(db, m_minuteFailure, queue[n], TStatSchema::MinuteProbe,
                                       QString::fromUtf8(e.what()), final))
                throw;
            queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(n));
            continue;
        }
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
        written += static_cast<int>(n);
        m_minuteFailure = FailureMemo();
        break;
    }
    return written;
}

template<class Record>
bool TDataModuleSaver::SetAside(TDMDB &db, FailureMemo &memo, const Record &record, const char *probe,
                                const QString &error, bool final)
{
    const QByteArray key = keyOf(record);
    if (memo.record == key) {
        ++memo.count;
    } else {
        memo.record = key;
        memo.count = 1;
    }
    // The first failure may be the connection's: TDMDB reconnects and the batch runs again. A record
    // that fails once more is at fault itself if the table still takes statements on this connection.
    if (memo.count < 2 && !final)
        return false;
    {
        QSqlQuery q(db.Connection());
        if (!q.exec(QString::fromLatin1(probe)))
            return false;
    }
    if (!TStatRejects::Append(record, error)) {
        AddLog(QStringLiteral("Не удалось записать файл ") + TStatRejects::FilePath());
        return false;
    }
    AddLog(QStringLiteral("Запись не сохранена (") + error + QStringLiteral("), см. ") +
           TStatRejects::FilePath());
    memo = FailureMemo();
    return true;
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
    if (hours.empty() && minutes.empty())
        return;
    const QDeadlineTimer deadline(budgetMs);
    TDMDB *db = TDMDB::instance();
    if (db && db->ConnectOnce()) {
        if (!hours.empty()) {
            try {
                const int written = WriteHourBatch(*db, deadline, true);
                AddLog(QStringLiteral("Сохранено часовых записей - %1").arg(written));
            } catch (const std::exception &e) {
                AddLog(QString::fromUtf8(e.what()));
            }
        }
        if (!minutes.empty() && !deadline.hasExpired()) {
            try {
                WriteMinuteBatch(*db, deadline, true);
            } catch (const std::exception &e) {
                AddLog(QString::fromUtf8(e.what()));
            }
        }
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
