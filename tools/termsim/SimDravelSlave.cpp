#include "SimDravelSlave.h"

#include <QtMath>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr double kWrapKg = 1000000000.0;

QDateTime onTheHour(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), 0));
}

quint32 wrapped(double kg)
{
    double v = std::fmod(kg, kWrapKg);
    if (v < 0)
        v += kWrapKg;
    return static_cast<quint32>(v);
}
} // namespace

SimDravelSlave::SimDravelSlave(int address, const Options &options)
    : SimSlave(address), m_options(options), m_counter(options.startCounterKg)
{
    // Journal windows and computed registers lie beyond the plain register table.
    m_hourStart = onTheHour(terminalNow());
    const double secondsIn = m_hourStart.secsTo(terminalNow());
    m_hourStartCounter = m_counter - secondsIn * 60.0; // about 216 t/h so far this hour
    fillHistory(m_hourStart.addSecs(-3600));
}

QDateTime SimDravelSlave::terminalNow() const
{
    return QDateTime::currentDateTime().addMSecs(m_offsetMs);
}

quint32 SimDravelSlave::counterKg() const
{
    return wrapped(m_counter);
}

quint32 SimDravelSlave::hourSummKg() const
{
    return static_cast<quint32>(std::max(0.0, m_counter - m_hourStartCounter));
}

void SimDravelSlave::fillHistory(const QDateTime &newestStart)
{
    m_journal.clear();
    double endCounter = m_hourStartCounter;
    for (int i = 0; i < std::min(m_options.historyHours, JournalDepth); ++i) {
        Hour h;
        h.start = newestStart.addSecs(-3600LL * i);
        // Figures that differ from hour to hour but are the same on every run for the same hour.
        const qint64 n = h.start.toSecsSinceEpoch() / 3600;
        h.stopped = (n % 4 == 0) ? 600 : 0;
        h.worked = static_cast<quint16>(3600 - h.stopped);
        h.summKg = static_cast<quint32>(180000 + (n * 7919) % 60000);
        h.counter = wrapped(endCounter);
        h.damaged = m_options.damagedHour && i == 2;
        endCounter -= h.summKg;
        m_journal.push_back(h);
    }
}

void SimDravelSlave::closeHour()
{
    Hour h;
    h.start = m_hourStart;
    h.counter = counterKg();
    h.summKg = hourSummKg();
    h.stopped = static_cast<quint16>(std::min(3600.0, m_hourStopped));
    h.worked = static_cast<quint16>(3600 - h.stopped);
    m_journal.push_front(h);
    ++m_closedHours;
    if (m_journal.size() > JournalDepth)
        m_journal.pop_back();
    m_hourStart = onTheHour(terminalNow());
    m_hourStartCounter = m_counter;
    m_hourStopped = 0;
}

SimDravelSlave::Live SimDravelSlave::live() const
{
    Live v;
    v.load = static_cast<float>(40.0 + 5.0 * std::sin(m_phase + address()));
    v.speed = m_running ? static_cast<float>(1.6 + 0.05 * std::cos(m_phase * 0.5 + address())) : 0.0f;
    v.productivity = v.load * v.speed * 3.6f;
    v.setpoint = m_setpoint;
    v.deviation = v.productivity - m_setpoint;
    v.accumulated = static_cast<float>(m_counter / 1000.0);
    v.counterLo = counterKg();
    v.counterHi = static_cast<quint32>(std::max(0.0, m_counter) / kWrapKg);
    v.alarms = 0;
    v.state = m_running ? 0x0001 : 0x0000;
    v.inputs = 0x05;
    v.outputs = m_running ? 0x01 : 0x00;
    return v;
}

void SimDravelSlave::writeLive()
{
    constexpr auto IR = QModbusDataUnit::InputRegisters;
    const Live v = live();
    setFloat(IR, 0, v.load);
    setFloat(IR, 2, v.speed);
    setFloat(IR, 4, v.productivity);
    setFloat(IR, 6, v.setpoint);
    setFloat(IR, 8, v.deviation);
    setFloat(IR, 10, v.accumulated);
    setUInt32(IR, 12, v.counterLo);
    setUInt32(IR, 14, v.counterHi);
    setRegisters(IR, 16, {0, 0, 0, 0});
    setRegisters(IR, 20, {v.alarms, v.state, v.inputs, v.outputs});
}

void SimDravelSlave::tick(qint64 elapsedMs)
{
    m_phase += static_cast<double>(elapsedMs) / 60000.0 * 2 * M_PI;
    const Live v = live();
    m_counter +=
        static_cast<double>(v.productivity) * 1000.0 / 3600.0 * static_cast<double>(elapsedMs) / 1000.0;
    if (!m_running)
        m_hourStopped += static_cast<double>(elapsedMs) / 1000.0;
    if (onTheHour(terminalNow()) != m_hourStart)
        closeHour();
    layoutRegisters();
}

QModbusResponse SimDravelSlave::processRequest(const QModbusPdu &request)
{
    if (faults().exceptionCode == 0) {
        const QByteArray d = request.data();
        const auto word = [&d](int i) {
            return static_cast<quint16>((static_cast<quint8>(d[i]) << 8) | static_cast<quint8>(d[i + 1]));
        };
        if (request.functionCode() == QModbusPdu::WriteSingleRegister && d.size() == 4) {
            const int reg = word(0);
            if (reg == 2)
                printLine(QStringLiteral("command %1 %2").arg(address()).arg(word(2)));
            else
                printLine(QStringLiteral("write %1 %2 %3").arg(address()).arg(reg).arg(word(2)));
        } else if (request.functionCode() == QModbusPdu::WriteMultipleRegisters && d.size() >= 5) {
            const int start = word(0);
            const int count = word(2);
            if (d.size() >= 5 + 2 * count) {
                QList<quint16> values;
                for (int i = 0; i < count; ++i)
                    values << word(5 + 2 * i);
                if (start == 0 && count == 2) {
                    const quint32 bits = values[0] | (static_cast<quint32>(values[1]) << 16);
                    float f = 0;
                    std::memcpy(&f, &bits, sizeof f);
                    m_setpoint = f;
                    printLine(QStringLiteral("setpoint %1 %2").arg(address()).arg(static_cast<double>(f)));
                } else {
                    QString line = QStringLiteral("write %1 %2").arg(address()).arg(start);
                    for (quint16 v : values)
                        line += QStringLiteral(" %1").arg(v);
                    printLine(line);
                }
            }
        }
    }
    QModbusResponse response = SimSlave::processRequest(request);
    if (request.functionCode() == QModbusPdu::WriteMultipleRegisters && !response.isException())
        layoutRegisters();
    return response;
}

QModbusResponse SimDravelSlave::processPrivateRequest(const QModbusPdu &request)
{
    constexpr int SetClock = 0x50;
    const QByteArray d = request.data();
    if (static_cast<int>(request.functionCode()) != SetClock || d.size() != 7)
        return SimSlave::processPrivateRequest(request);
    auto b = [&d](int i) { return static_cast<int>(static_cast<quint8>(d[i])); };
    const QDate date(b(6) * 100 + b(5), b(4), b(3));
    const QTime time(b(0), b(1), b(2));
    const QDateTime set(date, time);
    if (!set.isValid())
        return QModbusExceptionResponse(request.functionCode(), QModbusExceptionResponse::IllegalDataValue);
    const QDateTime before = terminalNow();
    m_offsetMs = QDateTime::currentDateTime().msecsTo(set);
    printLine(QStringLiteral("clock %1 %2")
                  .arg(address())
                  .arg(set.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    if (std::abs(before.msecsTo(set)) > 3600 * 1000) {
        // A clock far off: the journal is laid out anew behind the new hour, as if the terminal had
        // always run on the right time.
        m_hourStart = onTheHour(set);
        m_hourStartCounter = m_counter - m_hourStart.secsTo(set) * 60.0;
        m_hourStopped = 0;
        fillHistory(m_hourStart.addSecs(-3600));
    }
    layoutRegisters();
    return QModbusResponse(request.functionCode(), d);
}

void SimDravelSlave::printLine(const QString &line) const
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}
