/*
 * Gives each simulated terminal 256 input and 256 holding registers served by Qt's Modbus server.
 * A drifting belt-scale model is written into the input registers on each tick, and faults are
 * applied around the server's own request handling. answer() checks silence first, then a forced
 * exception, then the real answer with its byte count optionally spoiled. A registry maps kind
 * names to factories that families extend.
 */
#include "SimSlave.h"

#include <QMap>
#include <QtMath>

#include <cstring>

SimSlave::SimSlave(int address, QObject *parent) : QModbusServer(parent), m_address(address)
{
    setServerAddress(address);
    QModbusDataUnitMap map;
    map.insert(QModbusDataUnit::InputRegisters, {QModbusDataUnit::InputRegisters, 0, DefaultRegisters});
    map.insert(QModbusDataUnit::HoldingRegisters, {QModbusDataUnit::HoldingRegisters, 0, DefaultRegisters});
    setMap(map);
    // Seeds the input registers at once, so a read before the first farm update already finds
    // values. Being called from the constructor, this runs SimSlave's own tick even for a
    // subclass.
    tick(0);
}

QModbusResponse SimSlave::answer(const QModbusRequest &request)
{
    if (m_faults.silent)
        return QModbusResponse();
    return processRequest(request);
}

QModbusResponse SimSlave::processRequest(const QModbusPdu &request)
{
    if (m_faults.exceptionCode != 0)
        return QModbusExceptionResponse(request.functionCode(),
                                        QModbusExceptionResponse::ExceptionCode(m_faults.exceptionCode));
    QModbusResponse response = QModbusServer::processRequest(request);
    if (m_faults.badByteCount && !response.isException() && !response.data().isEmpty()) {
        const auto fc = request.functionCode();
        if (fc == QModbusPdu::ReadHoldingRegisters || fc == QModbusPdu::ReadInputRegisters) {
            QByteArray data = response.data();
            // Only the byte count is raised. Reading two registers gives count 4 with four data
            // bytes, which is sent as count 6 over the same four bytes.
            data[0] = static_cast<char>(static_cast<quint8>(data[0]) + 2);
            response.setData(data);
        }
    }
    return response;
}

bool SimSlave::setRegisters(QModbusDataUnit::RegisterType table, int start, const QList<quint16> &values)
{
    return setData(QModbusDataUnit(table, start, values));
}

quint16 SimSlave::registerValue(QModbusDataUnit::RegisterType table, int reg) const
{
    quint16 value = 0;
    data(table, static_cast<quint16>(reg), &value);
    return value;
}

void SimSlave::setUInt32(QModbusDataUnit::RegisterType table, int reg, quint32 value)
{
    setRegisters(table, reg, {static_cast<quint16>(value & 0xFFFFu), static_cast<quint16>(value >> 16)});
}

void SimSlave::setFloat(QModbusDataUnit::RegisterType table, int reg, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    setUInt32(table, reg, bits);
}

void SimSlave::tick(qint64 elapsedMs)
{
    // A belt scale at work: load and speed drift slowly around their set values, the counter grows
    // with the production.
    constexpr auto IR = QModbusDataUnit::InputRegisters;
    // The phase turns a full circle every 60 s of elapsed time. Adding the address puts each slave
    // at a different point of the wave.
    m_phase += static_cast<double>(elapsedMs) / 60000.0 * 2 * M_PI;
    const double load = 40.0 + 5.0 * std::sin(m_phase + m_address);        // kg/m
    const double speed = 1.6 + 0.05 * std::cos(m_phase * 0.5 + m_address); // m/s
    // kg/m times m/s gives kg/s, and 3.6 turns kg/s into t/h: 40 kg/m at 1.6 m/s is 230.4 t/h.
    const double productivity = load * speed * 3.6;                        // t/h
    // t/h times 1000/3600 is kg/s, so 230.4 t/h over 1000 ms adds 64 kg.
    m_counter += productivity * 1000.0 / 3600.0 * static_cast<double>(elapsedMs) / 1000.0;
    setFloat(IR, 0, static_cast<float>(load));
    setFloat(IR, 2, static_cast<float>(speed));
    setFloat(IR, 4, static_cast<float>(productivity));
    setFloat(IR, 6, 230.0f);
    setFloat(IR, 8, static_cast<float>(productivity - 230.0));
    setFloat(IR, 10, static_cast<float>(m_counter / 1000.0));
    // The counter register holds kg wrapped below 1 000 000 000, with the low half in register 12
    // and a zero high word in 14.
    setUInt32(IR, 12, static_cast<quint32>(m_counter) % 1000000000u);
    setUInt32(IR, 14, 0);
    setRegisters(IR, 20, {0, 1, 0x0001, 0x0001});
}

namespace {
QMap<QString, SimSlaveKinds::Factory> &registry()
{
    // A function-local static map built on first use, so "generic" is present before any family
    // adds its kinds.
    static QMap<QString, SimSlaveKinds::Factory> r{
        {QStringLiteral("generic"), [](int address) { return std::make_unique<SimSlave>(address); }}};
    return r;
}
} // namespace

void SimSlaveKinds::add(const QString &kind, Factory factory)
{
    registry().insert(kind, std::move(factory));
}

std::unique_ptr<SimSlave> SimSlaveKinds::create(const QString &kind, int address)
{
    auto it = registry().constFind(kind);
    if (it == registry().constEnd())
        return nullptr;
    return (*it)(address);
}

QStringList SimSlaveKinds::kinds()
{
    return registry().keys();
}
