#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// One program per configuration root polls its lines, whoever runs it: the service or a workstation,
// under any user. The holder keeps the lock file "quarvel.lock" in the root for its whole life; a
// lock left by a copy that died (its process is gone) is taken over.
class TRootLock
{
public:
    enum Result { Taken, Busy, Unusable };

    explicit TRootLock(const QString &root);
    ~TRootLock();

    Result Acquire();
    // Why Acquire did not take the lock, in Russian, for the log and standard error.
    QString Reason() const { return m_reason; }
    QString LockPath() const { return m_path; }

private:
    QString m_root;
    QString m_path;
    QString m_reason;
    std::unique_ptr<QLockFile> m_lock;
};
