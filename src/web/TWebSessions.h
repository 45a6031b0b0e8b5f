#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Who is logged in to the web page, and how long a wrong password from one address must wait. Times
// are milliseconds of one monotonic clock that the caller gives, so that nothing here reads a clock.
// Used on the server's thread only.
class TWebSessions
{
public:
    struct Session
    {
        QString name;
        quint32 rights = 0;
        qint64 lastSeenMs = 0;
    };

    static constexpr qint64 DefaultIdleMs = 30 * 60 * 1000;
    static constexpr int FreeFailures = 4;             // wrong passwords answered at once
    static constexpr qint64 FirstDelayMs = 1000;       // the fifth failure delays the next attempt so long
    static constexpr qint64 MaxDelayMs = 30 * 1000;    // doubling up to this
    static constexpr qint64 ForgetMs = 15 * 60 * 1000; // failures are forgotten after a quiet spell
    static constexpr int MaxSessions = 1000;

    explicit TWebSessions(qint64 idleMs = DefaultIdleMs) : m_idleMs(idleMs) {}

    void SetIdleMs(qint64 ms) { m_idleMs = ms; }
    qint64 IdleMs() const { return m_idleMs; }

    // A new session with a token of 32 random bytes (hex).
    QByteArray Create(const QString &name, quint32 rights, qint64 nowMs);
    // The live session of a token, its inactivity restarted when touch; an expired one is removed.
    const Session *Find(const QByteArray &token, qint64 nowMs, bool touch = true);
    void Remove(const QByteArray &token);
    int Count() const { return static_cast<int>(m_sessions.size()); }

    // How long the next login attempt from an address waits before it is checked.
    qint64 LoginDelayMs(const QString &address, qint64 nowMs) const;
    void LoginFailed(const QString &address, qint64 nowMs);
    void LoginSucceeded(const QString &address) { m_failures.remove(address); }

private:
    struct Failures
    {
        int count = 0;
        qint64 lastMs = 0;
    };
    void dropOldest();

    qint64 m_idleMs;
    QHash<QByteArray, Session> m_sessions;
    QHash<QString, Failures> m_failures;
};
