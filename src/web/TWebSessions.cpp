/*
 * Keeps login sessions keyed by a random hex token, and a count of wrong passwords for each
 * address that lengthens the wait before the next attempt. Create, Find and Remove work on the
 * session table, and expiry is checked only when Find looks a token up. LoginFailed, LoginDelayMs
 * and LoginSucceeded work on the failure table.
 */
#include "TWebSessions.h"

#include <QRandomGenerator>

#include <algorithm>

QByteArray TWebSessions::Create(const QString &name, quint32 rights, qint64 nowMs)
{
    // At the cap the least recently seen session is dropped first, so the table stays at
    // MaxSessions.
    if (m_sessions.size() >= MaxSessions)
        dropOldest();
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    const QByteArray token = raw.toHex();
    m_sessions.insert(token, Session{name, rights, nowMs});
    return token;
}

const TWebSessions::Session *TWebSessions::Find(const QByteArray &token, qint64 nowMs, bool touch)
{
    auto it = m_sessions.find(token);
    if (it == m_sessions.end())
        return nullptr;
    if (nowMs - it->lastSeenMs > m_idleMs) {
        m_sessions.erase(it);
        return nullptr;
    }
    if (touch)
        it->lastSeenMs = nowMs;
    return &*it;
}

void TWebSessions::Remove(const QByteArray &token)
{
    m_sessions.remove(token);
}

void TWebSessions::dropOldest()
{
    auto oldest = m_sessions.begin();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
        if (it->lastSeenMs < oldest->lastSeenMs)
            oldest = it;
    if (oldest != m_sessions.end())
        m_sessions.erase(oldest);
}

qint64 TWebSessions::LoginDelayMs(const QString &address, qint64 nowMs) const
{
    const auto it = m_failures.constFind(address);
    if (it == m_failures.cend() || nowMs - it->lastMs > ForgetMs || it->count <= FreeFailures)
        return 0;
    // With four free failures, a count of 5 gives 0 doublings and 1000 ms, 6 gives 2000 ms, and 10
    // gives 32000 ms, capped to 30000. The limit of 16 keeps the shift small.
    const int doublings = std::min(it->count - FreeFailures - 1, 16);
    return std::min(FirstDelayMs << doublings, MaxDelayMs);
}

void TWebSessions::LoginFailed(const QString &address, qint64 nowMs)
{
    Failures &f = m_failures[address];
    if (nowMs - f.lastMs > ForgetMs)
        f.count = 0;
    f.count = std::min(f.count + 1, 1000);
    f.lastMs = nowMs;
    // An address that never comes back must not stay in memory for ever.
    if (m_failures.size() > 10000)
        for (auto it = m_failures.begin(); it != m_failures.end();)
            it = nowMs - it->lastMs > ForgetMs ? m_failures.erase(it) : std::next(it);
}
