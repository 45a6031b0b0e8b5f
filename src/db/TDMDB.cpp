/*
 * Keeps one named QSqlDatabase connection for the process and runs callers' actions on it,
 * connecting on demand. ApplyParams merges TDbParams and the connect string into a ConnParams with
 * driver, options and limits. Execute runs an action at once while connected. Otherwise it stores
 * the action with its failure handler and starts BeginConnect, ConnectStep and ConnectDone, which
 * retry up to TryCount times, either inline or through a worker that first probes a throwaway
 * connection. Finish then runs the stored action or the failure handler. A one-second timer counts
 * down from each Execute and closes an idle connection.
 */
#include "TDMDB.h"

#include "AddLog.h"
#include "TConnectString.h"
#include "TDbError.h"
#include "TDbReader.h"
#include "TFormDbConnect.h"
#include "TMsgBox.h"
#include "TSqlDialect.h"
#include "TSrConfigPaths.h"
#include "TStatSchema.h"
#include "TThreadder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSqlError>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <utility>

namespace {
// Fallback text for when the driver gives no message of its own.
const QString kConnectFailed = QStringLiteral("Не удалось подключиться к базе данных");

QString nextConnectionName(const char *kind)
{
    // The counter is atomic because probe names are also made on the worker thread; each call
    // yields a unique name such as "quarvel-probe-3", so a probe never collides with the main
    // connection or with another probe.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("quarvel-%1-%2").arg(QLatin1String(kind)).arg(++counter);
}

bool nameIn(const QString &name, std::initializer_list<const char *> names)
{
    // Comparison ignores case because connect-string keys may be written in any case.
    for (const char *n : names)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ODBC takes its whole connection string as the database name.
bool isOdbcString(const QList<TConnectString::Pair> &pairs)
{
    for (const auto &p : pairs)
        if (nameIn(p.name, {"DRIVER", "DSN", "FILEDSN"}))
            return true;
    return false;
}

// Copies the resolved parameters into the driver; port -1 leaves the driver's default.
void configure(QSqlDatabase &db, const TDMDB::ConnParams &p)
{
    db.setHostName(p.host);
    db.setDatabaseName(p.database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setPort(p.port);
    db.setConnectOptions(p.options);
}
} // namespace

TDMDB::TDMDB(QObject *parent)
    : QObject(parent), m_connectionName(nextConnectionName("db")), m_reader(std::make_unique<TDbReader>())
{
    setObjectName(QStringLiteral("DMDB"));
    TimerIdle = new QTimer(this);
    TimerIdle->setObjectName(QStringLiteral("TimerIdle"));
    TimerIdle->setInterval(IdlePeriodMs);
    connect(TimerIdle, &QTimer::timeout, this, &TDMDB::TimerIdleTimer);
    // The timer ticks from the start but does nothing until Execute sets the idle count.
    TimerIdle->start();
    // Once the message loop has ended no new connection sequence starts.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TDMDB::SetTerminating);
    // Default parameters are applied so that m_conn and the reader are set even before
    // SetDbParams.
    ApplyParams(TDbParams());
}

TDMDB::~TDMDB()
{
    // Set first so that a queued ConnectDone or ConnectStep arriving later starts nothing.
    m_terminating = true;
    if (m_worker) {
        {
            QMutexLocker lock(&m_stopLock);
            // Wakes a worker waiting in its retry pause, which then returns as paused, and asks a
            // Firebird reachability check to stop.
            m_stopWorker = true;
            m_stopProbe = true;
            m_stopWait.wakeAll();
        }
        // A probe held by a server that accepts and never answers cannot be called back: the process
        // ends without it rather than wait for the server.
        if (m_worker->wait(QDeadlineTimer(200)))
            m_worker.reset();
        else
            (void)m_worker.release();
    }
    // Closes the connection and then unregisters its name, so Qt keeps no entry for a destroyed
    // module.
    Disconnect();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void TDMDB::ApplyParams(const TDbParams &params)
{
    // The raw parameters are kept for DbParams; ConnParams is rebuilt from scratch on every call.
    m_params.Assign(params);
    ConnParams c;
    c.provider = params.Provider.trimmed();
    c.host = params.Host;
    c.database = params.Db;
    c.user = params.User;
    c.password = params.Password;
    // A HostPort of zero or less becomes -1, the driver's default port.
    c.port = params.HostPort > 0 ? params.HostPort : -1;
    QStringList options;
    bool odbcString = false;
    if (!params.ConnectString.trimmed().isEmpty()) {
        const QList<TConnectString::Pair> pairs = TConnectString::Parse(params.ConnectString);
        // Pairs are applied in order, so a later key overrides an earlier one: "Server=a;Host=b"
        // yields host b.
        for (const auto &p : pairs) {
            if (nameIn(p.name, {"Provider Name", "ProviderName", "Provider"}))
                c.provider = p.value.trimmed();
            else if (nameIn(p.name, {"Server", "Data Source", "Host", "HostName", "Address", "Addr"}))
                c.host = p.value;
            else if (nameIn(p.name, {"Database", "Initial Catalog", "DB", "DBName", "Database Name"}))
                c.database = p.value;
            else if (nameIn(p.name, {"User ID", "UID", "User", "User Name", "UserName", "Login"}))
                c.user = p.value;
            else if (TConnectString::IsPasswordName(p.name))
                c.password = p.value;
            else if (nameIn(p.name, {"Port"})) {
                bool ok = false;
                const int port = p.value.trimmed().toInt(&ok);
                if (ok && port > 0)
                    c.port = port;
            } else if (nameIn(p.name, {"Login Prompt"})) {
                // The connection never asks for a login anyway.
            } else {
                // Unrecognised pairs are forwarded as driver connect options, joined with ';'
                // below.
                options.append(p.name + QLatin1Char('=') + p.value);
            }
        }
        odbcString = isOdbcString(pairs);
    }
    c.driver = TSqlDialect::DriverForProvider(c.provider);
    // For SQLite, an empty name becomes ConvStat.db in the config directory, a relative name is
    // resolved against that directory, and ":memory:" is left alone.
    if (c.driver == QLatin1String("QSQLITE")) {
        if (c.database.trimmed().isEmpty())
            c.database = ConfigPath(QStringLiteral("ConvStat.db"));
        else if (c.database != QLatin1String(":memory:") && QFileInfo(c.database).isRelative())
            c.database = ConfigPath(c.database);
    }
    // The ODBC string built below for SQL Server is the driver's business, not the operator's.
    c.shownDatabase = c.database;
    if (c.driver == QLatin1String("QODBC")) {
        // A string with DRIVER, DSN or FILEDSN goes whole to ODBC as the database name; the other
        // options are dropped because the string already holds them.
        if (odbcString) {
            c.database = params.ConnectString;
            c.shownDatabase = c.database;
            options.clear();
        } else if (c.provider.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0 &&
                   !c.database.contains(QLatin1Char('='))) {
            // SQL Server by its ODBC driver; the driver name may be given as "Driver=..." instead.
            QString server = c.host;
            // Host "srv", port 1433 and database "Stat" give "…;SERVER=srv,1433;DATABASE=Stat". A
            // database name containing '=' is taken as a ready ODBC string and left alone.
            if (c.port > 0)
                server += QLatin1Char(',') + QString::number(c.port);
            c.database = QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=") + server +
                         QStringLiteral(";DATABASE=") + c.database;
        }
    }
    c.limits.connectSeconds = params.ConnectTimeout;
    c.limits.statementSeconds = params.StatementTimeout;
    c.limits.lockSeconds = params.LockTimeout;
    // A server that does not answer at all must not hold an attempt for the minutes a TCP connect
    // can take, nor a statement or a lock wait for ever.
    c.options = TDbSession::ConnectOptions(c.driver, options.join(QLatin1Char(';')), c.limits);
    // Derived from the provider name alone, whichever driver it resolved to.
    c.sqlServer = c.provider.compare(QLatin1String("SQL Server"), Qt::CaseInsensitive) == 0;
    // A site that named its server but forgot the provider would otherwise look for its figures on
    // the server while they quietly go to the embedded file.
    if (c.driver == QLatin1String("QSQLITE") && c.provider.isEmpty() && !c.host.trimmed().isEmpty())
        AddLog(
            QStringLiteral("Тип сервера базы данных не задан: статистика сохраняется во встроенной базе ") +
            c.database + QStringLiteral(", сервер ") + TConnectString::MaskPasswords(c.host) +
            QStringLiteral(" не используется"));
    m_conn = c;
    // The reader gets the same resolved parameters for its own connection.
    m_reader->SetParams(c);
    m_tryCount = params.TryCount;
    m_tryPause = params.TryPause;
    m_threadedConnect = params.ThreadedConnect;
}

QString TDMDB::ConnectionText() const
{
    // Both parts are masked because a host or connect string may carry a password.
    const QString server = TConnectString::MaskPasswords(m_conn.host);
    const QString database = TConnectString::MaskPasswords(m_conn.shownDatabase);
    QString text = QStringLiteral("Подключение к базе данных ") + server;
    // Host "srv" and database "Stat" give "…srv.Stat"; with no host only the database follows.
    if (!server.isEmpty())
        text += QLatin1Char('.');
    return text + database;
}

void TDMDB::Execute(bool interactive, Action onFailure, Action action)
{
    // Every call, including a refused one, restarts the idle countdown.
    m_idleCount = IdleTimeoutTicks;
    // Only one sequence runs at a time: a call made meanwhile is dropped, and neither its action
    // nor its failure handler runs.
    if (m_connecting) {
        if (interactive)
            TFormDbConnect::ShowFailure(QStringLiteral("Идет процесс подключения!"),
                                        QStringLiteral("Ожидайте"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    m_interactive = interactive;
    // If the action throws, RunGuarded has already disconnected. A background caller then
    // reconnects without asking; an interactive Cancel drops the action without calling onFailure.
    if (IsConnected()) {
        if (RunGuarded(action, nullptr))
            return;
        if (interactive) {
            const auto answer = TFormDbConnect::ShowFailure(
                QStringLiteral("Ошибка обращения к базе данных"), QStringLiteral("Ошибка выполнения"),
                QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Critical);
            if (answer != QMessageBox::Retry)
                return;
        }
    }
    m_pendingAction = std::move(action);
    m_pendingFailure = std::move(onFailure);
    BeginConnect();
}

bool TDMDB::RunGuarded(const Action &action, QString *error)
{
    // An empty action counts as success.
    if (!action)
        return true;
    try {
        action(*this);
        return true;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        if (error)
            *error = text;
        AddLog(text);
        Disconnect();
        return false;
    }
}

void TDMDB::BeginConnect()
{
    // Attempt zero has no pause: PauseBeforeRetry and StartWorker skip it while the count is zero.
    m_attemptCount = 0;
    m_connecting = true;
    const QString text = ConnectionText();
    AddLog(text);
    if (m_interactive) {
        if (auto *dlg = TFormDbConnect::instance()) {
            dlg->ButtonCancel->setVisible(true);
            dlg->setWindowTitle(QStringLiteral("Подключение..."));
            dlg->ShowProgress(text);
        }
    }
    ConnectStep();
}

bool TDMDB::ApplicationTerminating() const
{
    return m_terminating || !QCoreApplication::instance() || QCoreApplication::closingDown();
}

void TDMDB::ConnectStep()
{
    if (ApplicationTerminating())
        return;
    // The threaded path returns at once, and ConnectDone arrives through the worker's queued
    // finished signal. The inline path blocks the GUI thread and lets pending events run before
    // ConnectDone reads the result.
    if (m_threadedConnect) {
        StartWorker();
        return;
    }
    ConnectWork();
    QCoreApplication::processEvents();
    ConnectDone();
}

void TDMDB::PauseBeforeRetry()
{
    // No pause before the first attempt or when TryPause is zero or less.
    if (m_attemptCount <= 0 || m_tryPause <= 0)
        return;
    // Sliced so that the window stays responsive and "Отмена" can be pressed.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < m_tryPause && !ApplicationTerminating()) {
        // A TryPause of 250 ms sleeps 100, 100, then 50 ms, processing events between slices.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, m_tryPause - elapsed.elapsed())));
        QCoreApplication::processEvents();
    }
}

void TDMDB::ConnectWork()
{
    PauseBeforeRetry();
    m_connectError.clear();
    OpenConnection();
}

void TDMDB::StartWorker()
{
    m_connectError.clear();
    // A fresh result string per attempt, shared with the lambda below.
    m_workerError = std::make_shared<QString>();
    m_workerPaused = false;
    {
        QMutexLocker lock(&m_stopLock);
        // Clears a stop request left from an earlier attempt.
        m_stopWorker = false;
    }
    // Parameters are copied by value so the thread never reads m_conn.
    const ConnParams params = m_conn;
    const int pause = m_attemptCount > 0 ? m_tryPause : 0;
    // The result goes where a probe left behind at destruction can still write it.
    std::shared_ptr<QString> result = m_workerError;
    m_worker = std::make_unique<TThreadder>([this, params, pause, result] {
        if (pause > 0) {
            QMutexLocker lock(&m_stopLock);
            QDeadlineTimer deadline(pause);
            // Waits on the condition with a deadline instead of sleeping, so the destructor's
            // wakeAll ends it at once; the loop absorbs spurious wake-ups.
            while (!m_stopWorker && !deadline.hasExpired())
                m_stopWait.wait(&m_stopLock, deadline);
            if (m_stopWorker) {
                // Marks the attempt as stopped rather than failed, so ConnectDone neither retries
                // nor runs the failure handler.
                m_workerPaused = true;
                return;
            }
        }
        *result = ProbeConnect(params, &m_stopProbe);
    });
    // Queued, so ConnectDone runs on the module's thread, where the real connection lives.
    connect(m_worker.get(), &QThread::finished, this, &TDMDB::ConnectDone, Qt::QueuedConnection);
    m_worker->start();
}

QString TDMDB::ProbeConnect(const ConnParams &params, const std::atomic<bool> *stop)
{
    // Static and touching only its arguments, so it can run on the worker.
    if (params.driver.isEmpty())
        return QStringLiteral("Неизвестный провайдер базы данных \"") + params.provider + QLatin1Char('"');
    const QString name = nextConnectionName("probe");
    QString error;
    {
        // The inner scope destroys db before removeDatabase, which Qt requires to have no handle
        // still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(params.driver, name);
        configure(db, params);
        // For Firebird, a failed reachability check leaves its text in error and skips the open.
        if (params.driver == QLatin1String("QIBASE") &&
            !TDbSession::ServerReachable(params.driver, params.host, params.database, params.port,
                                         params.limits.connectSeconds * 1000, stop, &error)) {
        } else if (!db.open()) {
            error = TDbError::describe(db.lastError());
            if (error.isEmpty())
                error = kConnectFailed;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

void TDMDB::PrepareConnection()
{
    // A registered connection's driver cannot change, so a new driver means removing it and
    // registering the name again.
    if (QSqlDatabase::contains(m_connectionName) && m_openedDriver != m_conn.driver) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    if (!QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::addDatabase(m_conn.driver, m_connectionName);
        m_openedDriver = m_conn.driver;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    configure(db, m_conn);
}

bool TDMDB::OpenConnection()
{
    if (m_conn.driver.isEmpty()) {
        m_connectError =
            QStringLiteral("Неизвестный провайдер базы данных \"") + m_conn.provider + QLatin1Char('"');
        return false;
    }
    if (IsConnected())
        return true;
    PrepareConnection();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Qt's Firebird driver has no connect time-out: a host that drops packets is found out here within
    // the configured one instead of the operating system's minutes.
    if (m_conn.driver == QLatin1String("QIBASE") &&
        !TDbSession::ServerReachable(m_conn.driver, m_conn.host, m_conn.database, m_conn.port,
                                     m_conn.limits.connectSeconds * 1000, nullptr, &m_connectError))
        return false;
    if (!db.open()) {
        m_connectError = TDbError::describe(db.lastError());
        return false;
    }
    {
        try {
            // A throw here closes the connection, so IsConnected stays false and the attempt
            // counts as failed.
            TDbSession::ApplySessionLimits(db, m_conn.limits, m_conn.sqlServer);
            if (IsEmbedded())
                TStatSchema::EnsureEmbeddedTables(db);
        } catch (const std::exception &e) {
            m_connectError = QString::fromUtf8(e.what());
            db.close();
            return false;
        }
    }
    // Incremented only when the connection is fully set up.
    ++m_generation;
    return true;
}

void TDMDB::ConnectDone()
{
    bool opened = false;
    if (m_worker) {
        // Waits because finished is emitted from the thread just before it ends, so the thread is
        // done before it is destroyed.
        m_worker->wait();
        m_worker.reset();
        if (ApplicationTerminating() || m_workerPaused)
            return;
        // An empty probe result means the server answers, so the real connection is opened here on
        // the GUI thread; a probe error is only recorded.
        if (!m_workerError || m_workerError->isEmpty())
            opened = OpenConnection();
        else
            m_connectError = *m_workerError;
    } else {
        // The inline path has already tried in ConnectWork; only the outcome is read here.
        opened = IsConnected();
    }
    TFormDbConnect *dlg = TFormDbConnect::instance();
    if (opened) {
        m_connecting = false;
        AddLog(QStringLiteral("База данных подключена"));
        const bool wasInteractive = m_interactive;
        if (wasInteractive && dlg)
            dlg->hide();
        m_interactive = false;
        Finish(true, wasInteractive);
        return;
    }
    // Cancel counts only in interactive mode with a dialog present.
    const bool cancelled = m_interactive && dlg && dlg->CancelRequested;
    ++m_attemptCount;
    // With TryCount 3, attempts one to three run, and after the third failure the count is 3, so
    // it gives up. TryCount 0 or 1 allows a single attempt.
    if (m_attemptCount < m_tryCount && !cancelled) {
        if (m_interactive && dlg) {
            dlg->ButtonCancel->setVisible(true);
            // The title shows the number of the coming attempt.
            dlg->setWindowTitle(QStringLiteral("Попытка ") + QString::number(m_attemptCount + 1));
            QCoreApplication::processEvents();
        }
        ConnectStep();
        return;
    }
    m_connecting = false;
    const QString text = m_connectError.isEmpty() ? kConnectFailed : m_connectError;
    AddLog(text);
    const bool wasInteractive = m_interactive;
    if (wasInteractive && dlg)
        dlg->hide();
    // The failure handler runs before the message box, so it does not wait for the operator.
    Finish(false, wasInteractive);
    if (wasInteractive)
        TFormDbConnect::ShowFailure(text, QStringLiteral("Ошибка подключения"), QMessageBox::Ok,
                                    QMessageBox::Critical);
    m_interactive = false;
}

void TDMDB::Finish(bool success, bool wasInteractive)
{
    // Both handlers are taken out before running, so each runs at most once, and an Execute from
    // inside them finds nothing stored.
    Action action = std::exchange(m_pendingAction, Action());
    Action failure = std::exchange(m_pendingFailure, Action());
    if (!success) {
        if (failure)
            failure(*this);
        return;
    }
    if (RunGuarded(action, nullptr))
        return;
    // The action failed again on a connection that was opened for it a moment ago. Reconnecting
    // once more would only repeat this forever, so it ends here: the operator may ask for another
    // try; a background caller hears of it through its failure handler.
    if (wasInteractive) {
        const auto answer = TFormDbConnect::ShowFailure(
            QStringLiteral("Ошибка обращения к базе данных"), QStringLiteral("Ошибка выполнения"),
            QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Critical);
        // A retry starts only if no other sequence began while the box was open.
        if (answer == QMessageBox::Retry && !m_connecting) {
            m_interactive = true;
            m_pendingAction = std::move(action);
            m_pendingFailure = std::move(failure);
            BeginConnect();
        }
        return;
    }
    if (failure)
        failure(*this);
}

bool TDMDB::IsConnected() const
{
    // The name is checked first because database() would otherwise be asked for a connection that
    // does not exist.
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

void TDMDB::Disconnect()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

void TDMDB::TimerIdleTimer()
{
    // Zero means no Execute yet or a finished countdown; later ticks then do nothing.
    if (m_idleCount <= 0)
        return;
    --m_idleCount;
    // Execute sets 400, and after 399 one-second ticks the count reaches 1 and the connection
    // closes; the next tick brings it to 0.
    if (m_idleCount == 1) {
        Disconnect();
        AddLog(QStringLiteral("База данных отключена"));
    }
}

bool TDMDB::ConnectOnce()
{
    // No retry, pause, dialog or pending action; the result is reported through the log and the
    // return value.
    if (IsConnected())
        return true;
    AddLog(ConnectionText());
    m_connectError.clear();
    if (OpenConnection()) {
        AddLog(QStringLiteral("База данных подключена"));
        return true;
    }
    AddLog(m_connectError.isEmpty() ? kConnectFailed : m_connectError);
    return false;
}

QSqlDatabase TDMDB::Connection() const
{
    // Passing false never opens the connection: while disconnected the caller gets a closed
    // handle.
    return QSqlDatabase::database(m_connectionName, false);
}

QString TDMDB::DriverName() const
{
    // While connected this reports the driver actually opened, which can differ from m_conn if
    // parameters changed since.
    return IsConnected() ? m_openedDriver : m_conn.driver;
}

QVariant TDMDB::DateTimeParam(const QDateTime &wallClock) const
{
    return TSqlDialect::DateTimeParam(DriverName(), wallClock);
}
