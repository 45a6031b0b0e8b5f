#pragma once

#include "SimStation.h"

#include <QObject>
#include <QSocketNotifier>

#include <vector>

class SimSlave;

// Commands on standard input, one per line; each is answered on standard output with "ok <command>"
// or "error <reason>":
//   fault <addr> none|silent|crc|bytecount|drop      fault <addr> late <ms>
//   fault <addr> exception <code>                    drop (closes every TCP connection now)
//   set <addr> input|holding <reg> <value>...         freeze <addr> on|off
//   get <addr> input|holding <reg>                    quit
// With several stations <addr> is "<station>/<address>" (stations counted from 1 in the order of
// their --tcp options); a bare address names a terminal of the first station.
class SimControl : public QObject
{
    Q_OBJECT
public:
    SimControl(const std::vector<SimStation> &stations, QObject *parent = nullptr);
    // Runs one command line; returns the answer line.
    QString execute(const QString &line);

private:
    void readInput();
    SimSlave *slaveNamed(const QString &name) const;

    const std::vector<SimStation> &m_stations;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};
