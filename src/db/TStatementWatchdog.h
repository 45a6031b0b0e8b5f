#pragma once

#include <QSqlDatabase>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Cancels a statement that runs longer than its limit, from a thread of its own, for a driver that
// cannot be given a statement or lock time-out: Qt's Firebird driver starts every transaction waiting
// for locks without limit and has no statement time-out, so a row another session holds would keep
// the saver's statement waiting for as long as that session lives. Firebird's client cancels a running
// operation of an attachment from any thread (fb_cancel_operation); the statement then fails, its
// transaction is rolled back, and the records stay queued.
//
// Inactive for every other driver, and when the client library does not offer the call.
class TStatementWatchdog
{
public:
    TStatementWatchdog();
    ~TStatementWatchdog();
    TStatementWatchdog(const TStatementWatchdog &) = delete;
    TStatementWatchdog &operator=(const TStatementWatchdog &) = delete;

    // The connection whose statements are watched, and the limit; 0 s or another driver: none.
    void Attach(const QSqlDatabase &db, int limitSeconds);
    void Detach();

    // Around one statement, on the thread that runs it.
    void Arm();
    void Disarm();
    int Cancelled() const { return m_cancelled; }

    // Arm() on creation, Disarm() on destruction.
    class Scope
    {
    public:
        explicit Scope(TStatementWatchdog *w) : m_w(w)
        {
            if (m_w)
                m_w->Arm();
        }
        ~Scope()
        {
            if (m_w)
                m_w->Disarm();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        TStatementWatchdog *m_w;
    };

private:
    void Run();

    using Clock = std::chrono::steady_clock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    Clock::time_point m_deadline;
    unsigned int m_handle = 0; // the attachment (isc_db_handle)
    int m_limitSeconds = 0;
    int m_cancelled = 0;
    std::thread m_thread;
};
