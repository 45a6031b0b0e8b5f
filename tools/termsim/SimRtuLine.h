#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class SimFarm;

// A Modbus RTU line on a serial device with any number of slaves on it. A frame ends where its
// function code says it ends and its CRC checks; bytes that make no frame are dropped after a pause.
class SimRtuLine : public QObject
{
    Q_OBJECT
public:
    SimRtuLine(SimFarm *farm, QObject *parent = nullptr);
    bool open(const QString &device, int baud, QString *error);

private:
    void readAvailable();
    void process();
    void handleFrame(const QByteArray &frame);
    void send(QByteArray adu, int lateMs);

    SimFarm *m_farm;
    QSerialPort m_port;
    QByteArray m_buffer;
    QTimer m_gap;
};
