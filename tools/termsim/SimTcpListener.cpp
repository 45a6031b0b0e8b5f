/*
 * Accepts Modbus TCP connections on one listening socket and keeps a byte buffer per connection.
 * It cuts MBAP frames out of that buffer and routes each by its unit identifier to a farm slave.
 * The answer reuses the request's transaction and protocol fields. A slave's faults can drop the
 * connection, silence the answer or delay it.
 */
#include "SimTcpListener.h"

#include "SimFarm.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int MbapBytes = 7; // transaction, protocol, length, unit
}

SimTcpListener::SimTcpListener(SimFarm *farm, QObject *parent) : QObject(parent), m_farm(farm)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SimTcpListener::accept);
}

bool SimTcpListener::listen(const QString &host, int port, QString *error)
{
    if (!m_server.listen(QHostAddress(host), static_cast<quint16>(port))) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void SimTcpListener::dropAll()
{
    // The keys are copied first because a socket's disconnected handler removes it from the hash.
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *s : sockets)
        s->abort();
}

void SimTcpListener::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void SimTcpListener::readFrom(QTcpSocket *socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    while (it->size() >= MbapBytes) {
        const QByteArray &b = *it;
        // The MBAP length counts the unit byte and the PDU. A read request with length 6 takes 6 +
        // 6 = 12 bytes: six header bytes, then unit, function code and four data bytes.
        const int length = (static_cast<quint8>(b[4]) << 8) | static_cast<quint8>(b[5]);
        if (length < 2 || length > 254) {
            // Not Modbus: a server cannot resynchronise a byte stream, so the connection goes.
            socket->abort();
            return;
        }
        if (b.size() < 6 + length)
            return;
        const QByteArray header = b.left(4);
        const int unit = static_cast<quint8>(b[6]);
        const QModbusRequest request(QModbusPdu::FunctionCode(static_cast<quint8>(b[7])),
                                     b.mid(8, length - 2));
        // The frame is consumed before routing, so a frame for an unknown unit or a silent slave
        // is skipped without an answer.
        it->remove(0, 6 + length);

        SimSlave *slave = m_farm->slave(unit);
        if (!slave)
            continue;
        if (slave->faults().dropConnection) {
            // Any frames still buffered behind this one are abandoned with the connection.
            socket->abort();
            return;
        }
        const QModbusResponse response = slave->answer(request);
        if (!response.isValid())
            continue;
        QByteArray pdu;
        pdu.append(static_cast<char>(response.functionCode() | (response.isException() ? 0x80 : 0)));
        pdu.append(response.data());
        QByteArray adu = header;
        adu.append(static_cast<char>((pdu.size() + 1) >> 8));
        adu.append(static_cast<char>((pdu.size() + 1) & 0xFF));
        adu.append(static_cast<char>(unit));
        adu.append(pdu);
        const int lateMs = slave->faults().lateMs;
        if (lateMs <= 0) {
            socket->write(adu);
            continue;
        }
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(lateMs, this, [target, adu] {
            // The socket may be deleted or closed by the time the delay ends, and then the answer
            // is dropped.
            if (target && target->state() == QAbstractSocket::ConnectedState)
                target->write(adu);
        });
    }
}
