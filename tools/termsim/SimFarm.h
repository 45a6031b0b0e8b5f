#pragma once

#include "SimSlave.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>
#include <memory>

// The slaves of the simulator by address, and the clock that moves their values.
class SimFarm : public QObject
{
    Q_OBJECT
public:
    explicit SimFarm(int updateMs, QObject *parent = nullptr);

    bool addSlave(std::unique_ptr<SimSlave> slave);
    SimSlave *slave(int address) const;
    const std::map<int, std::unique_ptr<SimSlave>> &slaves() const { return m_slaves; }

private:
    void update();

    std::map<int, std::unique_ptr<SimSlave>> m_slaves;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
};
