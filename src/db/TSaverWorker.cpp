#include "TSaverWorker.h"

#include "TConvDbTable.h"
#include "TDbError.h"
#include "TDbSession.h"
#include "THourRow.h"
#include "TSqlDialect.h"
#include "TStatRejects.h"
#include "TStatSchema.h"
#include "TStatementWatchdog.h"
#include "TWorkerConnection.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {
const QString kConnectFailed = QStringLiteral("Не удалось подключиться к базе данных");

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("quarvel-saver-%1").arg(++counter);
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

quint64 hourKey(int ymdh, int convId)
{
    return (static_cast<quint64>(static_cast<quint32>(ymdh)) << 32) | static_cast<quint32>(convId);
}

// Minute of a date-time as one number, for keys of MINUTESTAT rows.
qint64 minuteNumber(const QDate &d, int hour, int minute)
{
    return ((qint64(d.year()) * 100 + d.month()) * 100 + d.day()) * 10000 + hour * 100 + minute;
}

quint64 minuteKey(qint64 minute, int convId)
{
    return (static_cast<quint64>(minute) << 20) ^ static_cast<quint32>(convId);
}

// What HOURSTAT holds for one key, as far as this attempt has read or written it.
struct StoredHour
{
    int rows = 0;
    // A row whose check value does not match its figures: corrected by hand, never written over.
    bool altered = false;
    // The figures of the (one) row, bound back as the update's guard.
    QVariant summ, worked, stopped, checksum;
};

// Adds the row at the query's current position (SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM from
// column `at`) to what is known of its key; `hour` gives the date the check value covers.
void noteStoredRow(StoredHour &st, const QSqlQuery &q, int at, const THourStat &hour)
{
    TConvDbTable::Row row;
    row.dt = QDateTime(THourRow::Date(hour), THourRow::Time(hour));
    bool complete = true;
    for (int k = 0; k < 5; ++k)
        complete = complete && !q.value(at + k).isNull();
    row.summ = q.value(at).toDouble();
    row.fcounter = q.value(at + 1).toLongLong();
    row.worked = q.value(at + 2).toInt();
    row.stopped = q.value(at + 3).toInt();
    row.checksum = q.value(at + 4).toLongLong();
    if (!complete || !row.ChecksumMatches()) {
        if (!st.altered) {
            st.summ = q.value(at);
            st.altered = true;
        }
    } else if (!st.altered) {
        st.summ = q.value(at);
        st.worked = q.value(at + 2);
        st.stopped = q.value(at + 3);
        st.checksum = q.value(at + 4);
    }
    ++st.rows;
}

// The per-record parts of a batch writer: Begin runs at the start of every attempt inside its
// transaction, Write stores record i (false: it was left out on purpose) and sets *inRecord while the
// record's own statement runs.
struct Writer
{
    std::function<void()> begin;
    std::function<bool(std::size_t i, bool *inRecord)> write;
    std::function<bool(std::size_t i, const QString &reason)> setAside; // into the rejects file
    // Records that were set aside before and came back from the rejects file: failing again as
    // before, they go back there without waiting for other records to show the table works.
    std::function<bool(std::size_t i)> setAsideBefore;
};

struct BatchResult
{
    std::size_t consumed = 0;
    int stored = 0;
};

// Writes records [0, count) in one transaction per attempt (each record on its own without
// transactions), setting aside a record only when it failed twice in a row with a data error and
// the others of the batch were then written on the same connection. Throws TDbError when the batch
// cannot go on; in the row-by-row form what was stored before is still reported through *partial.
BatchResult writeBatch(QSqlDatabase &c, const QString &driver, std::size_t count,
                       const QDeadlineTimer &deadline, bool final, bool useTransactions,
                       const std::atomic<bool> &stop, const Writer &w, BatchResult *partial)
{
    // A driver without transactions still writes, row by row.
    const bool transactions = useTransactions && c.driver()->hasFeature(QSqlDriver::Transactions);
    std::vector<char> excluded(count, 0);
    int excludedCount = 0;
    std::size_t lastFailed = count;
    int lastFailedCount = 0;
    QSqlError lastError;
    QHash<std::size_t, QString> reasons;
    // The failure of record i: counts it, excludes it on its second failure in a row.
    auto noteFailure = [&](std::size_t i, const TDbError &e) {
        if (!TDbSession::IsDataError(driver, e.sqlError()))
            throw e;
        lastError = e.sqlError();
        if (i == lastFailed) {
            ++lastFailedCount;
        } else {
            lastFailed = i;
            lastFailedCount = 1;
        }
        if (lastFailedCount >= 2) {
            excluded[i] = 1;
            reasons.insert(i, e.text());
            ++excludedCount;
            lastFailed = count;
            lastFailedCount = 0;
            if (excludedCount > TSaverWorker::MaxSetAsidePerBatch)
                throw e;
        }
    };
    auto onlySetAsideBefore = [&] {
        for (std::size_t i = 0; i < count; ++i)
            if (excluded[i] && !(w.setAsideBefore && w.setAsideBefore(i)))
                return false;
        return true;
    };
    auto checkStop = [&](int attempts) {
        if (stop.load())
            throw TDbError(QStringLiteral("Запись в базу данных прервана"));
        if (final && attempts > 0 && deadline.hasExpired())
            throw TDbError(QStringLiteral("Время записи в базу данных истекло"));
    };

    if (!transactions) {
        BatchResult r;
        bool proved = false;
        std::size_t firstExcluded = count;
        w.begin();
        for (std::size_t i = 0; i < count; ++i) {
            if (stop.load()) {
                *partial = r;
                checkStop(0);
            }
            if (r.stored > 0 && deadline.hasExpired())
                break;
            if (excluded[i])
                continue;
            bool inRecord = false;
            try {
                if (w.write(i, &inRecord))
                    ++r.stored;
                proved = proved || excludedCount > 0;
                r.consumed = i + 1;
            } catch (const TDbError &e) {
                *partial = r;
                if (!inRecord)
                    throw;
                noteFailure(i, e);
                if (excluded[i])
                    firstExcluded = std::min(firstExcluded, i);
                --i; // the same record again, or the next one when it is excluded now
            }
        }
        if (excludedCount > 0 && !proved && !onlySetAsideBefore()) {
            r.consumed = std::min(r.consumed, firstExcluded);
            *partial = r;
            throw TDbError(lastError);
        }
        for (std::size_t i = 0; i < r.consumed; ++i)
            if (excluded[i] && !w.setAside(i, reasons.value(i))) {
                r.consumed = i;
                break;
            }
        return r;
    }

    for (int attempts = 0;; ++attempts) {
        checkStop(attempts);
        if (!c.transaction())
            throw TDbError(c.lastError());
        std::size_t i = 0;
        int written = 0;
        int storedCount = 0;
        bool inRecord = false;
        try {
            w.begin();
            for (; i < count; ++i) {
                if (written > 0 && deadline.hasExpired())
                    break;
                if (excluded[i])
                    continue;
                const bool stored = w.write(i, &inRecord);
                inRecord = false;
                ++written;
                storedCount += stored ? 1 : 0;
            }
        } catch (const TDbError &e) {
            c.rollback();
            if (!inRecord)
                throw;
            noteFailure(i, e);
            continue;
        }
        if (excludedCount > 0 && written == 0 && !onlySetAsideBefore()) {
            // Nothing but the suspects: nothing shows that the others would be taken.
            c.rollback();
            throw TDbError(lastError);
        }
        if (!c.commit()) {
            const QSqlError error = c.lastError();
            c.rollback();
            throw TDbError(error);
        }
        BatchResult r;
        r.consumed = i;
        r.stored = storedCount;
        for (std::size_t k = 0; k < i; ++k)
            if (excluded[k] && !w.setAside(k, reasons.value(k))) {
                // Stored rows behind it are written again later, which leaves them as they are.
                r.consumed = k;
                break;
            }
        return r;
    }
}
} // namespace

TSaverWorker::TSaverWorker() : m_connectionName(nextConnectionName())
{
    setObjectName(QStringLiteral("SaverWorker"));
}

TSaverWorker::~TSaverWorker() = default;

void TSaverWorker::RequestStop()
{
    QMutexLocker lock(&m_pauseLock);
    m_stop = true;
    m_pauseWait.wakeAll();
}

bool TSaverWorker::IsConnected() const
{
    return m_open;
}

bool TSaverWorker::Pause(int ms)
{
    QMutexLocker lock(&m_pauseLock);
    QDeadlineTimer deadline(ms);
    while (!m_stop && !deadline.hasExpired())
        m_pauseWait.wait(&m_pauseLock, deadline);
    return !m_stop;
}

void TSaverWorker::CloseConnection()
{
    TWorkerConnection::Close(m_connectionName, m_watchdog.get());
    m_open = false;
}

void TSaverWorker::Shutdown()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    TWorkerConnection::Remove(m_connectionName, m_watchdog.get());
    m_open = false;
}

template<class Record> bool TSaverWorker::SetAside(const Record &record, const QString &reason)
{
    if (!TStatRejects::Append(record, reason)) {
        Q_EMIT Log(QStringLiteral("Не удалось записать файл ") + TStatRejects::FilePath());
        return false;
    }
    Q_EMIT Log(QStringLiteral("Запись не сохранена (") + reason + QStringLiteral("), см. ") +
               TStatRejects::FilePath());
    return true;
}

void TSaverWorker::IdleTick()
{
    if (m_idleCount <= 0)
        return;
    --m_idleCount;
    if (m_idleCount == 1 && m_open) {
        CloseConnection();
        Q_EMIT Log(QStringLiteral("База данных отключена"));
    }
}

bool TSaverWorker::ConnectOnce(const TSaverJob &job, QString *error)
{
    const TDMDB::ConnParams &p = job.params;
    int timeoutMs = p.limits.connectSeconds * 1000;
    if (job.final)
        timeoutMs = static_cast<int>(std::max<qint64>(1, job.deadline.remainingTime()));
    QString options = p.options;
    if (job.final && p.driver == QLatin1String("QPSQL")) {
        // The shutdown's deadline bounds the whole attempt, including the server's first answer.
        static const QRegularExpression re(QStringLiteral("connect_timeout=\\d+"),
                                           QRegularExpression::CaseInsensitiveOption);
        options.replace(re, QStringLiteral("connect_timeout=%1").arg(std::max(2, (timeoutMs + 999) / 1000)));
    }
    if (!TWorkerConnection::Open(m_connectionName, p, options, timeoutMs, &m_stop, error,
                                 [this](QSqlDatabase &db) { ProbeKeys(db); }))
        return false;
    m_open = true;
    m_openParams = p;
    TWorkerConnection::Watch(m_connectionName, p, m_watchdog);
    return true;
}

void TSaverWorker::ProbeKeys(QSqlDatabase &db)
{
    m_hourKey = false;
    m_minuteKey = false;
    const QString driver = db.driverName();
    QSqlQuery probe(db);
    if (driver == QLatin1String("QMYSQL")) {
        QHash<QString, QStringList> columns;
        if (probe.exec(QString::fromLatin1(TStatSchema::MinuteUniqueColumnsMySql))) {
            const QSqlRecord r = probe.record();
            const int keyAt = r.indexOf(QStringLiteral("Key_name"));
            const int columnAt = r.indexOf(QStringLiteral("Column_name"));
            while (probe.next())
                columns[probe.value(keyAt).toString()].append(probe.value(columnAt).toString().toUpper());
        }
        for (QStringList &c : columns) {
            c.sort();
            m_minuteKey = m_minuteKey || c == QStringList{QStringLiteral("CONV_ID"), QStringLiteral("DT")};
        }
        if (!m_minuteKey)
            NoteMinuteKeyMissing(0);
        return;
    }
    if (driver != QLatin1String("QPSQL") && driver != QLatin1String("QSQLITE"))
        return;
    m_hourKey = probe.exec(QString::fromLatin1(TStatSchema::HourKeyProbe));
    if (!m_hourKey && !m_keyMissingLogged &&
        TStatSchema::KeyMissing(driver, probe.lastError().nativeErrorCode(), probe.lastError().text())) {
        m_keyMissingLogged = true;
        Q_EMIT Log(
            QStringLiteral("У таблицы HOURSTAT нет уникального ключа (YMDH, CONV_ID): после сбоя "
                           "подтверждения записи час может сохраниться дважды, см. db/schema/README.md"));
    }
    m_minuteKey = probe.exec(QString::fromLatin1(TStatSchema::MinuteKeyProbe));
    if (m_minuteKey || m_minuteKeyMissingLogged ||
        !TStatSchema::KeyMissing(driver, probe.lastError().nativeErrorCode(), probe.lastError().text()))
        return;
    // The embedded file gets the key at every connection unless doubled rows stand in the way; they
    // are purged with their age, and the key is made at the first connection after that.
    int doubled = 0;
    if (driver == QLatin1String("QSQLITE") &&
        probe.exec(QString::fromLatin1(TStatSchema::MinuteDoubledKeys)) && probe.next())
        doubled = probe.value(0).toInt();
    NoteMinuteKeyMissing(doubled);
}

void TSaverWorker::NoteMinuteKeyMissing(int doubledKeys)
{
    if (m_minuteKeyMissingLogged)
        return;
    m_minuteKeyMissingLogged = true;
    if (doubledKeys > 0)
        Q_EMIT Log(
            QStringLiteral("Уникальный ключ таблицы MINUTESTAT (DT, CONV_ID) не создан: в ней есть "
                           "повторяющиеся минутные записи (%1). Запись продолжается; ключ будет "
                           "создан, когда они будут удалены по сроку хранения, см. db/schema/README.md")
                .arg(doubledKeys));
    else
        Q_EMIT Log(QStringLiteral("У таблицы MINUTESTAT нет уникального ключа (DT, CONV_ID): после сбоя "
                                  "подтверждения записи минутная запись может сохраниться дважды, см. "
                                  "db/schema/README.md"));
}

bool TSaverWorker::EnsureConnected(const TSaverJob &job)
{
    Q_EMIT Log(job.connectionText);
    const int attempts = job.final ? 1 : std::max(1, job.tryCount);
    QString error;
    for (int a = 0; a < attempts && !m_stop; ++a) {
        if (a > 0 && job.tryPause > 0 && !Pause(job.tryPause))
            break;
        error.clear();
        if (ConnectOnce(job, &error)) {
            Q_EMIT Log(QStringLiteral("База данных подключена"));
            return true;
        }
    }
    Q_EMIT Log(error.isEmpty() ? kConnectFailed : error);
    return false;
}

void TSaverWorker::Run(const TSaverJob &job)
{
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setInterval(TDMDB::IdlePeriodMs);
        connect(m_idleTimer, &QTimer::timeout, this, &TSaverWorker::IdleTick);
        m_idleTimer->start();
    }
    m_idleCount = IdleTimeoutTicks;
    TSaverOutcome out;
    if (m_open && !(job.params == m_openParams))
        CloseConnection();
    bool fresh = false;
    // A failure on a connection opened earlier may be the connection's own (the server restarted in
    // between): once more on a new one, as the database module does for every action.
    for (int pass = 0; pass < 2 && !m_stop; ++pass) {
        if (!m_open) {
            if (!EnsureConnected(job)) {
                out.failed = true;
                break;
            }
            fresh = true;
        }
        const QDeadlineTimer deadline = job.final          ? job.deadline
                                        : job.budgetMs > 0 ? QDeadlineTimer(job.budgetMs)
                                                           : QDeadlineTimer(QDeadlineTimer::Forever);
        try {
            if (out.hoursConsumed < job.hours.size())
                WriteHours(job, out, deadline);
            if (out.minutesConsumed < job.minutes.size() && (job.hours.empty() || job.final) &&
                !(job.final && deadline.hasExpired()))
                WriteMinutes(job, out, deadline);
            break;
        } catch (const std::exception &e) {
            Q_EMIT Log(QString::fromUtf8(e.what()));
            CloseConnection();
            if (fresh || job.final || out.hoursConsumed > 0 || out.minutesConsumed > 0) {
                out.failed = true;
                break;
            }
        }
    }
    if (m_stop && !out.hourBatchDone && out.hoursConsumed == 0 && out.minutesConsumed == 0)
        out.failed = true;
    Q_EMIT Finished(out);
}

void TSaverWorker::WriteHours(const TSaverJob &job, TSaverOutcome &out, const QDeadlineTimer &deadline)
{
    QSqlDatabase c = QSqlDatabase::database(m_connectionName, false);
    const QString driver = c.driverName();
    const std::vector<TConvHourStat> &records = job.hours;
    TStatementWatchdog *watchdog = m_watchdog.get();
    auto run = [watchdog](QSqlQuery &q) {
        TStatementWatchdog::Scope watched(watchdog);
        exec(q);
    };
    const bool yields = TStatSchema::InsertYields(driver, m_hourKey);
    QSqlQuery insert(c), update(c), remove(c), read(c), readKey(c);
    read.setForwardOnly(true);
    readKey.setForwardOnly(true);
    QHash<quint64, StoredHour> stored;
    QSet<int> counted;

    // The rows the keys of the next hours of the batch have already: one query per HourCountHours
    // distinct hours, and only for the records this attempt reaches.
    auto readFrom = [&](std::size_t first) {
        QList<int> hours;
        QHash<int, std::size_t> recordOf; // an hour's first record, for the date its check values cover
        for (std::size_t k = first; k < records.size() && hours.size() < TStatSchema::HourCountHours; ++k) {
            const int ymdh = THourRow::Ymdh(records[k].Stat);
            if (!counted.contains(ymdh) && !hours.contains(ymdh)) {
                hours.append(ymdh);
                recordOf.insert(ymdh, k);
            }
        }
        for (int i = 0; i < TStatSchema::HourCountHours; ++i)
            read.bindValue(QStringLiteral(":Y%1").arg(i), hours[std::min<qsizetype>(i, hours.size() - 1)]);
        run(read);
        while (read.next()) {
            const int ymdh = read.value(0).toInt();
            noteStoredRow(stored[hourKey(ymdh, read.value(1).toInt())], read, 2,
                          records[recordOf.value(ymdh)].Stat);
        }
        read.finish();
        for (int h : hours)
            counted.insert(h);
    };
    auto bindFigures = [&](QSqlQuery &q, const TConvHourStat &r) {
        const THourStat &s = r.Stat;
        q.bindValue(QStringLiteral(":DT"),
                    TSqlDialect::DateTimeParam(driver, THourRow::Date(s), THourRow::Time(s)));
        q.bindValue(QStringLiteral(":YMDH"), THourRow::Ymdh(s));
        q.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
        q.bindValue(QStringLiteral(":SUMM"), s.Summ);
        q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(s.FCounter));
        q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(s.Worked));
        q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(s.Stopped));
        q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(s));
    };
    auto updateUnchanged = [&](const TConvHourStat &r, const StoredHour &st) {
        bindFigures(update, r);
        update.bindValue(QStringLiteral(":OLD_SUMM"), st.summ);
        update.bindValue(QStringLiteral(":OLD_WORKED"), st.worked);
        update.bindValue(QStringLiteral(":OLD_STOPPED"), st.stopped);
        update.bindValue(QStringLiteral(":OLD_CHECKSUM"), st.checksum);
        run(update);
    };

    Writer w;
    w.begin = [&] {
        stored.clear();
        counted.clear();
        prepare(insert, TStatSchema::HourInsertOrYield(driver, m_hourKey));
        prepare(update, TStatSchema::HourUpdateUnchanged);
        prepare(remove, TStatSchema::HourDelete);
        prepare(read, TStatSchema::HourRowsOfHours());
        prepare(readKey, TStatSchema::HourRowsOfKey(driver));
    };
    w.write = [&](std::size_t i, bool *inRecord) {
        const TConvHourStat &r = records[i];
        const THourStat &s = r.Stat;
        const int ymdh = THourRow::Ymdh(s);
        if (!counted.contains(ymdh))
            readFrom(i);
        *inRecord = true;
        StoredHour &st = stored[hourKey(ymdh, r.ConvId)];
        if (st.altered) {
            NoteKeptCorrection(r, st.summ);
            return false;
        }
        if (st.rows > 1) {
            // Duplicates of one key are reduced to the one row written now.
            remove.bindValue(QStringLiteral(":YMDH"), ymdh);
            remove.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
            run(remove);
            st.rows = 0;
        }
        if (st.rows == 1) {
            updateUnchanged(r, st);
        } else {
            bindFigures(insert, r);
            run(insert);
            if (yields && insert.numRowsAffected() == 0) {
                // A row of this key was stored meanwhile (a transaction whose COMMIT was in doubt
                // landed): it is judged as any stored row.
                st = StoredHour();
                readKey.bindValue(QStringLiteral(":YMDH"), ymdh);
                readKey.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                run(readKey);
                while (readKey.next())
                    noteStoredRow(st, readKey, 0, s);
                readKey.finish();
                if (st.rows == 0)
                    throw TDbError(
                        QStringLiteral("Часовая запись конвейера %1 не записана и не найдена").arg(r.ConvId));
                if (st.altered) {
                    NoteKeptCorrection(r, st.summ);
                    return false;
                }
                updateUnchanged(r, st);
            }
        }
        // The same hour may come again later in the batch (a journal re-read).
        st = StoredHour();
        st.rows = 1;
        st.summ = s.Summ;
        st.worked = static_cast<int>(s.Worked);
        st.stopped = static_cast<int>(s.Stopped);
        st.checksum = THourRow::ChecksumColumn(s);
        return true;
    };
    w.setAside = [&](std::size_t i, const QString &reason) { return SetAside(records[i], reason); };
    w.setAsideBefore = [&](std::size_t i) { return i < job.retried.size() && job.retried[i]; };

    BatchResult partial;
    try {
        const BatchResult r =
            writeBatch(c, driver, records.size(), deadline, job.final, job.transactions, m_stop, w, &partial);
        out.hoursConsumed = r.consumed;
        out.hoursStored = r.stored;
        out.hourBatchDone = true;
        Q_EMIT Log(QStringLiteral("Сохранено часовых записей - %1").arg(r.stored));
    } catch (const TDbError &) {
        out.hoursConsumed = partial.consumed;
        out.hoursStored = partial.stored;
        throw;
    }
}

void TSaverWorker::NoteKeptCorrection(const TConvHourStat &record, const QVariant &storedSumm)
{
    const THourStat &s = record.Stat;
    if (m_keptLogged.contains(hourKey(THourRow::Ymdh(s), record.ConvId)))
        return;
    m_keptLogged.insert(hourKey(THourRow::Ymdh(s), record.ConvId));
    const QString hour =
        QDateTime(THourRow::Date(s), QTime(s.Hour, 0)).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    const QString storedText =
        storedSumm.isNull() ? QStringLiteral("пусто") : QString::number(storedSumm.toDouble(), 'g', 15);
    Q_EMIT Log(QStringLiteral("Конвейер %1, час %2: данные терминала (%3 т) отличаются от исправленных "
                              "вручную (%4 т), запись не перезаписана")
                   .arg(record.ConvId)
                   .arg(hour, QString::number(s.Summ, 'g', 15), storedText));
}

void TSaverWorker::WriteMinutes(const TSaverJob &job, TSaverOutcome &out, const QDeadlineTimer &deadline)
{
    QSqlDatabase c = QSqlDatabase::database(m_connectionName, false);
    const QString driver = c.driverName();
    const std::vector<TConvMinuteStat> &records = job.minutes;
    TStatementWatchdog *watchdog = m_watchdog.get();
    auto run = [watchdog](QSqlQuery &q) {
        TStatementWatchdog::Scope watched(watchdog);
        exec(q);
    };
    QSqlQuery purge(c), insert(c), remove(c), existing(c);
    existing.setForwardOnly(true);
    QSet<quint64> present; // keys in the table, of the records covered so far and those written
    std::size_t coveredUntil = 0;
    constexpr std::size_t kGroup = 256;

    auto keyOf = [](const TConvMinuteStat &r) {
        return minuteKey(minuteNumber(QDate(r.Year, r.Month, r.Day), r.Hour, r.Minute), r.ConvId);
    };
    auto dtOf = [&driver](const TConvMinuteStat &r) {
        return TSqlDialect::DateTimeParam(driver, QDate(r.Year, r.Month, r.Day),
                                          QTime(r.Hour, r.Minute, 0, 0));
    };
    // Rows already stored for the next group of records: a batch retried after its commit was not
    // acknowledged finds its own rows, which go before they are written again.
    auto cover = [&](std::size_t first) {
        const std::size_t end = std::min(records.size(), first + kGroup);
        QDateTime lo, hi;
        for (std::size_t k = first; k < end; ++k) {
            const QDateTime dt(QDate(records[k].Year, records[k].Month, records[k].Day),
                               QTime(records[k].Hour, records[k].Minute));
            if (!lo.isValid() || dt < lo)
                lo = dt;
            if (!hi.isValid() || dt > hi)
                hi = dt;
        }
        existing.bindValue(QStringLiteral(":LO"), TSqlDialect::DateTimeParam(driver, lo));
        existing.bindValue(QStringLiteral(":HI"), TSqlDialect::DateTimeParam(driver, hi));
        run(existing);
        while (existing.next()) {
            const QDateTime dt = TSqlDialect::DateTimeValue(existing.value(0));
            if (dt.isValid())
                present.insert(minuteKey(minuteNumber(dt.date(), dt.time().hour(), dt.time().minute()),
                                         existing.value(1).toInt()));
        }
        existing.finish();
        coveredUntil = end;
    };

    // With the key the insert itself finds a row stored meanwhile, even one whose transaction has not
    // committed yet (it waits for it); without it, stored rows are looked for first.
    const bool replaces = TStatSchema::MinuteInsertReplaces(driver, m_minuteKey);
    Writer w;
    w.begin = [&] {
        present.clear();
        coveredUntil = 0;
        // Old minute rows go first, at the start of every minute batch.
        prepare(purge, TStatSchema::MinuteDelete);
        purge.bindValue(
            QStringLiteral(":DT"),
            TSqlDialect::DateTimeParam(driver, job.now.date().addDays(-job.minuteAge), job.now.time()));
        run(purge);
        prepare(insert, TStatSchema::MinuteInsertOrReplace(driver, m_minuteKey));
        if (!replaces) {
            prepare(remove, TStatSchema::MinuteDeleteKey);
            prepare(existing, TStatSchema::MinuteKeysBetween);
        }
    };
    w.write = [&](std::size_t i, bool *inRecord) {
        const TConvMinuteStat &r = records[i];
        if (!replaces) {
            if (i >= coveredUntil)
                cover(i);
            const quint64 key = keyOf(r);
            // The last figures of a key stay, as the replacing insert leaves them: also when the batch
            // holds the key twice (the wall clock set back).
            if (present.contains(key)) {
                remove.bindValue(QStringLiteral(":DT"), dtOf(r));
                remove.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
                run(remove);
            }
            present.insert(key);
        }
        *inRecord = true;
        insert.bindValue(QStringLiteral(":DT"), dtOf(r));
        insert.bindValue(QStringLiteral(":CONV_ID"), r.ConvId);
        insert.bindValue(QStringLiteral(":PROD"), r.Prod);
        insert.bindValue(QStringLiteral(":SPAN"), r.Span);
        run(insert);
        return true;
    };
    w.setAside = [&](std::size_t i, const QString &reason) { return SetAside(records[i], reason); };
    w.setAsideBefore = [&](std::size_t i) { return i < job.retried.size() && job.retried[i]; };

    BatchResult partial;
    try {
        const BatchResult r =
            writeBatch(c, driver, records.size(), deadline, job.final, job.transactions, m_stop, w, &partial);
        out.minutesConsumed = r.consumed;
    } catch (const TDbError &) {
        out.minutesConsumed = partial.consumed;
        throw;
    }
}
