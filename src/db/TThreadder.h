#pragma once

#include <QThread>

#include <functional>

// A worker thread that runs one procedure and ends. Its finished() signal reaches the receiver on the
// receiver's thread; the owner deletes it after that, so at most one exists per owner.
class TThreadder : public QThread
{
    Q_OBJECT
public:
    explicit TThreadder(std::function<void()> work, QObject *parent = nullptr);
    ~TThreadder() override;

protected:
    void run() override;

private:
    std::function<void()> m_work;
};
