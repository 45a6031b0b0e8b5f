/*
 * Runs the procedure it was given once on its own thread; destruction waits for that run to end.
 */
#include "TThreadder.h"

TThreadder::TThreadder(std::function<void()> work, QObject *parent) : QThread(parent), m_work(std::move(work))
{
}

TThreadder::~TThreadder()
{
    wait();
}

void TThreadder::run()
{
    if (m_work)
        m_work();
}
