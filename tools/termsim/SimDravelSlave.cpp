#include "SimDravelSlave.h"

#include <QMap>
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

QString &lineKey()
{
    static QString key;
    return key;
}

qint64 &clockOffsetMs()
{
    static qint64 offset = 0;
    return offset;
}

QMap<int, double> &flowShares()
{
    static QMap<int, double> shares;
    return shares;
}

// Command codes of the feed's start and stop buttons.
constexpr int kStartCommand = 1;
constexpr int kStopCommand = 2;

// FNV-1a: a stable hash of the line and address, the same on every run and platform.
quint32 fnv1a(const QByteArray &bytes)
{
    quint32 h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return h;
}

// A number in [0, 1) drawn from a seed and a salt, again stable across runs.
double unit(quint32 seed, quint32 salt)
{
    quint32 x = seed ^ (salt * 0x9E3779B9u);
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return static_cast<double>(x) / 4294967296.0;
}

quint32 wrapped(double kg)
{
    double v = std::fmod(kg, kWrapKg);
    if (v < 0)
        v += kWrapKg;
    return static_cast<quint32>(v);
}
} // namespace

void SimDravelSlave::setLineKey(const QString &key)
{
    lineKey() = key;
}

void SimDravelSlave::setClockOffset(qint64 ms)
{
    clockOffsetMs() = ms;
}

bool SimDravelSlave::setFlowShares(const QString &list, QString *error)
{
    flowShares().clear();
    for (const QString &entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        bool okAddress = false, okShare = false;
        const int address = parts.value(0).toInt(&okAddress);
        const double share = parts.value(1).toDouble(&okShare);
        if (parts.size() != 2 || !okAddress || !okShare || share < 0 || share > 10) {
            *error = QStringLiteral("bad flow entry ") + entry;
            return false;
        }
        flowShares().insert(address, share);
    }
    return true;
}

SimDravelSlave::Profile SimDravelSlave::profileFor(const QString &line, int address)
{
    Profile p;
    p.seed = fnv1a((line + QStringLiteral("#") + QString::number(address)).toUtf8());
    if (flowShares().contains(address)) {
        // The plant's flow: its rhythm and its stops are the plant's, the same for every terminal on it.
        const quint32 plant = fnv1a(QByteArrayLiteral("plant flow"));
        p.share = flowShares().value(address);
        p.nominal = PlantNominal * p.share;
        p.speed = 1.40 + std::floor(unit(p.seed, 2) * 40.0) / 100.0;
        p.periodS = 45.0 + std::floor(unit(plant, 3) * 46.0);
        p.phase = unit(plant, 4) * 2 * M_PI;
        p.stopEvery = 3 + static_cast<int>(unit(plant, 5) * 4.0);
        p.stopOffset = static_cast<int>(unit(plant, 6) * p.stopEvery);
        p.seed = plant;
        return p;
    }
    // 260..420 t/h: every past hour, even one with a stop, stays above 180 t.
    p.nominal = 260.0 + std::floor(unit(p.seed, 1) * 161.0);
    p.speed = 1.40 + std::floor(unit(p.seed, 2) * 40.0) / 100.0;
    p.periodS = 45.0 + std::floor(unit(p.seed, 3) * 46.0);
    p.phase = unit(p.seed, 4) * 2 * M_PI;
    p.stopEvery = 3 + static_cast<int>(unit(p.seed, 5) * 4.0);
    p.stopOffset = static_cast<int>(unit(p.seed, 6) * p.stopEvery);
    return p;
}

SimDravelSlave::SimDravelSlave(int address, const Options &options)
    : SimSlave(address), m_options(options), m_profile(profileFor(lineKey(), address)),
      m_offsetMs(clockOffsetMs()), m_counter(options.startCounterKg)
{
    // A terminal of the plain kinds has its own totaliser reading; the kinds that test a particular
    // counter keep theirs.
    if (options.startCounterKg == Options().startCounterKg)
        m_counter += std::floor(unit(m_profile.seed, 7) * 400000.0) * 1000.0;
    // Journal windows and computed registers lie beyond the plain register table.
    m_hourStart = onTheHour(terminalNow());
    const double secondsIn = m_hourStart.secsTo(terminalNow());
    m_hourStartCounter = m_counter - secondsIn * m_profile.nominal / 3.6; // the nominal so far this hour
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
        h.stopped = ((n + m_profile.stopOffset) % m_profile.stopEvery == 0) ? 600 : 0;
        h.worked = static_cast<quint16>(3600 - h.stopped);
        // 85..100 % of the nominal while the belt ran.
        const double share = 0.85 + 0.15 * unit(m_profile.seed, static_cast<quint32>(n));
        h.summKg = static_cast<quint32>(m_profile.nominal * 1000.0 * share * h.worked / 3600.0);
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
    if (m_profile.share >= 0) {
        // A share of the plant's flow, whose wave runs on the clock: every terminal of the plant, in
        // this process or another, carries the same part of the same flow at the same moment.
        const double seconds = static_cast<double>(terminalNow().toMSecsSinceEpoch() % 86400000LL) / 1000.0;
        const double wave = seconds * 2 * M_PI / m_profile.periodS + m_profile.phase;
        const double flow = m_profile.nominal * (1.0 + 0.1 * std::sin(wave)); // t/h
        v.speed = m_running ? static_cast<float>(m_profile.speed) : 0.0f;
        v.load = static_cast<float>(flow / (3.6 * m_profile.speed));
        v.productivity = m_running ? static_cast<float>(flow) : 0.0f;
    } else {
        // The load swings by a tenth around what gives the nominal at the belt's speed.
        const double wave = m_phase * 60.0 / m_profile.periodS + m_profile.phase;
        v.load =
            static_cast<float>(m_profile.nominal / (3.6 * m_profile.speed) * (1.0 + 0.1 * std::sin(wave)));
        v.speed = m_running ? static_cast<float>(m_profile.speed + 0.05 * std::cos(wave * 0.5)) : 0.0f;
        v.productivity = v.load * v.speed * 3.6f;
    }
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
            if (reg == 2) {
                printLine(QStringLiteral("command %1 %2").arg(address()).arg(word(2)));
                // The feed's buttons act on the belt: it stops and starts, and its lamps follow.
                if (word(2) == kStartCommand)
                    m_running = true;
                else if (word(2) == kStopCommand)
                    m_running = false;
            } else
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
    if ((request.functionCode() == QModbusPdu::WriteMultipleRegisters ||
         request.functionCode() == QModbusPdu::WriteSingleRegister) &&
        !response.isException())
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
        m_hourStartCounter = m_counter - m_hourStart.secsTo(set) * m_profile.nominal / 3.6;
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
