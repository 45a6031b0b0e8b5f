#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;
class SimFarm;

// Modbus TCP on a listening socket: MBAP framing, any number of connections, the unit identifier
// picks the slave.
class SimTcpListener : public QObject
{
    Q_OBJECT
public:
    SimTcpListener(SimFarm *farm, QObject *parent = nullptr);
    // Port 0 takes a free port; port() tells which.
    bool listen(const QString &host, int port, QString *error);
    int port() const { return m_server.serverPort(); }
    int connectionCount() const { return static_cast<int>(m_buffers.size()); }
    void dropAll();

private:
    void accept();
    void readFrom(QTcpSocket *socket);

    SimFarm *m_farm;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
