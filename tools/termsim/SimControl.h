#pragma once

#include <QObject>
#include <QSocketNotifier>

class SimFarm;
class SimTcpListener;

// Commands on standard input, one per line; each is answered on standard output with "ok <command>"
// or "error <reason>":
//   fault <addr> none|silent|crc|bytecount|drop      fault <addr> late <ms>
//   fault <addr> exception <code>                    drop (closes every TCP connection now)
//   set <addr> input|holding <reg> <value>...         freeze <addr> on|off
//   get <addr> input|holding <reg>                    quit
class SimControl : public QObject
{
    Q_OBJECT
public:
    SimControl(SimFarm *farm, SimTcpListener *tcp, QObject *parent = nullptr);
    // Runs one command line; returns the answer line.
    QString execute(const QString &line);

private:
    void readInput();

    SimFarm *m_farm;
    SimTcpListener *m_tcp;
    QSocketNotifier m_notifier;
    QByteArray m_pending;
};
