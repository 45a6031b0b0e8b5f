#pragma once

#include "TDbParams.h"
#include "TDbSession.h"
#include "TProcessModule.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class TDbReader;
class TThreadder;

// The database module: owns the one connection of the process to the statistics database. Nobody else
// opens it; every database use hands Execute an action, which runs on the open connection, after
// connecting (with TryCount attempts TryPause ms apart) when needed, and again after a reconnection
// when it fails. An idle timer closes the connection 399 s after the last Execute.
//
// An action receives the module; it reaches the connection through Connection() and reports a failure
// by throwing (TDbError or any other std::exception). Date-times are bound with DateTimeParam.
//
// Threads. A QSqlDatabase may only be used on the thread that opened it, so the connection itself is
// opened, used and closed on the GUI thread alone. With ThreadedConnect the slow part of an attempt -
// the pause before a retry and finding out whether the server answers at all - runs on a worker
// (TThreadder) against a probe connection of its own, which the worker opens, closes and removes; only
// after the probe succeeded does the GUI thread open the real connection, which then takes one round
// trip to a server known to answer. A server that is down therefore never blocks the GUI thread, and
// the worker never touches the real connection, so IsConnected and Disconnect need no lock. The
// worker's pause can be cut short by the module's destruction.
class TDMDB : public QObject, public TProcessModule<TDMDB>
{
    Q_OBJECT
public:
    using Action = std::function<void(TDMDB &)>;

    // The parameters as the driver gets them, after the embedded default and ConnectString.
    struct ConnParams
    {
        QString provider;
        QString driver; // Qt driver; empty for an unknown provider
        QString host;
        QString database;
        QString user;
        QString password;
        QString options;       // further ConnectString pairs, as driver connect options
        QString shownDatabase; // the database as the log line names it
        int port = -1;
        TDbSession::Limits limits;
        bool sqlServer = false; // SQL Server through ODBC

        bool operator==(const ConnParams &o) const
        {
            return provider == o.provider && driver == o.driver && host == o.host && database == o.database &&
                   user == o.user && password == o.password && options == o.options && port == o.port &&
                   limits.connectSeconds == o.limits.connectSeconds &&
                   limits.statementSeconds == o.limits.statementSeconds &&
                   limits.lockSeconds == o.limits.lockSeconds;
        }
    };

    static constexpr int IdleTimeoutTicks = 400; // IdleCount after Execute; closes at 1 (399 s)
    static constexpr int IdlePeriodMs = 1000;

    explicit TDMDB(QObject *parent = nullptr);
    ~TDMDB() override;

    // Takes the connection parameters; does not connect. ConnectString, when not empty, wins where
    // it names the same things as the separate parameters. Used again only while not connected.
    void ApplyParams(const TDbParams &params);
    void SetDbParams(const TDbParams &params) { ApplyParams(params); }
    const TDbParams &DbParams() const { return m_params; }
    const ConnParams &ResolvedParams() const { return m_conn; }

    // Runs action on the open connection, connecting first when needed. Interactive: the progress
    // dialog and message boxes tell the operator what goes wrong. onFailure runs when a connection
    // sequence gives up (and, in the non-interactive form, when the action fails again right after a
    // successful reconnection).
    void Execute(bool interactive, Action onFailure, Action action);
    bool IsConnected() const;
    bool Connected() const { return IsConnected(); }
    void Disconnect();
    void TimerIdleTimer();

    // One connection attempt at once, without pauses, dialog or pending action. True when the
    // connection is open afterwards.
    bool ConnectOnce();
    // No connection sequence starts any more (the program ends).
    void SetTerminating() { m_terminating = true; }

    // For actions: the open connection (valid on the GUI thread only).
    QSqlDatabase Connection() const;
    // The driver of the open connection, or of the next one while closed.
    QString DriverName() const;
    bool IsEmbedded() const { return DriverName() == QLatin1String("QSQLITE"); }
    // Counts successful openings; lets an action tell a fresh connection from the one it failed on.
    quint64 ConnectionGeneration() const { return m_generation; }
    // A wall-clock date-time in the form this connection's driver stores faithfully.
    QVariant DateTimeParam(const QDateTime &wallClock) const;

    // The reads the window asks for, off the GUI thread with their own connection and a deadline.
    TDbReader *Reader() const { return m_reader.get(); }

    // "Подключение к базе данных <server>.<database>", passwords masked.
    QString ConnectionText() const;

    int IdleCount() const { return m_idleCount; }
    bool IsConnecting() const { return m_connecting; }
    bool IsInteractive() const { return m_interactive; }
    int AttemptCount() const { return m_attemptCount; }
    QString ConnectError() const { return m_connectError; }
    int TryCount() const { return m_tryCount; }
    int TryPause() const { return m_tryPause; }
    bool ThreadedConnect() const { return m_threadedConnect; }

private:
    void BeginConnect();
    void ConnectStep();
    void ConnectWork();
    void ConnectDone();
    void Finish(bool success, bool wasInteractive);
    // Runs an action on the open connection; on a std::exception logs, disconnects and returns its text.
    bool RunGuarded(const Action &action, QString *error);
    bool OpenConnection();
    void PrepareConnection();
    bool ApplicationTerminating() const;
    void PauseBeforeRetry();
    void StartWorker();
    static QString ProbeConnect(const ConnParams &params, const std::atomic<bool> *stop);

    TDbParams m_params;
    ConnParams m_conn;
    QString m_connectionName;
    QString m_openedDriver; // driver of the registered QSqlDatabase
    QTimer *TimerIdle = nullptr;
    int m_idleCount = 0;
    bool m_connecting = false;
    bool m_interactive = false;
    int m_attemptCount = 0;
    int m_tryCount = 1;
    int m_tryPause = 5000;
    bool m_threadedConnect = false;
    QString m_connectError;
    Action m_pendingAction;
    Action m_pendingFailure;
    quint64 m_generation = 0;
    bool m_terminating = false;

    // Worker of the threaded attempt; its result is read after it ended.
    std::unique_ptr<TThreadder> m_worker;
    std::shared_ptr<QString> m_workerError;
    bool m_workerPaused = false;
    QMutex m_stopLock;
    QWaitCondition m_stopWait;
    bool m_stopWorker = false;
    std::atomic<bool> m_stopProbe{false}; // ends a Firebird reachability check at destruction
    std::unique_ptr<TDbReader> m_reader;
};
