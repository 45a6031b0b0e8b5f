/*
 * Runs a line-oriented control channel on standard input for the simulator's stations. A socket
 * notifier calls readInput whenever input arrives; readInput collects bytes until whole lines are
 * present, hands each line to execute and prints the answer at once. execute handles quit and drop
 * itself. Every other command reaches its terminal through slaveNamed, then changes its faults,
 * freezes it, or reads or writes its registers.
 */
#include "SimControl.h"

#include "SimFarm.h"
#include "SimTcpListener.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

// m_stations is kept by reference, so the vector of stations must outlive this object.
SimControl::SimControl(const std::vector<SimStation> &stations, QObject *parent)
    : QObject(parent), m_stations(stations), m_notifier(STDIN_FILENO, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &SimControl::readInput);
}

void SimControl::readInput()
{
    char chunk[512];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // The controlling side went away: nothing can stop us any more but a signal, so stop now.
        m_notifier.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    // Bytes after the last newline stay in m_pending until a later read completes their line.
    m_pending.append(chunk, n);
    qsizetype eol;
    while ((eol = m_pending.indexOf('\n')) >= 0) {
        // Trimming also drops a carriage return, so lines ending in CR LF work too.
        const QString line = QString::fromUtf8(m_pending.left(eol)).trimmed();
        m_pending.remove(0, eol + 1);
        if (line.isEmpty())
            continue;
        const QString reply = execute(line);
        std::printf("%s\n", qPrintable(reply));
        // Each answer is flushed at once, so a controlling side that waits for the reply receives
        // it without delay.
        std::fflush(stdout);
    }
}

SimSlave *SimControl::slaveNamed(const QString &name) const
{
    const QStringList parts = name.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return nullptr;
    bool okStation = true, okAddress = false;
    // "2/17" names address 17 of station 2, and a bare "17" names address 17 of station 1; an
    // empty or non-numeric part yields null.
    const int station = parts.size() == 2 ? parts[0].toInt(&okStation) : 1;
    const int address = parts.last().toInt(&okAddress);
    if (!okStation || !okAddress || station < 1 || station > static_cast<int>(m_stations.size()))
        return nullptr;
    return m_stations[static_cast<std::size_t>(station - 1)].farm->slave(address);
}

QString SimControl::execute(const QString &line)
{
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString cmd = w.value(0);
    // A success answer echoes the whole command line.
    auto ok = [&]() -> QString { return QStringLiteral("ok ") + line; };
    auto fail = [](const QString &why) -> QString { return QStringLiteral("error ") + why; };

    if (cmd == QLatin1String("quit")) {
        QCoreApplication::quit();
        return ok();
    }
    if (cmd == QLatin1String("drop")) {
        for (const SimStation &station : m_stations)
            if (station.tcp)
                station.tcp->dropAll();
        return ok();
    }
    // Every command below names its terminal in the second word; if that word is missing, the
    // answer is "error no slave " with nothing after it.
    SimSlave *slave = slaveNamed(w.value(1));
    if (!slave)
        return fail(QStringLiteral("no slave ") + w.value(1));

    auto table = [&](const QString &name, bool *good) {
        *good = true;
        if (name == QLatin1String("input"))
            return QModbusDataUnit::InputRegisters;
        if (name == QLatin1String("holding"))
            return QModbusDataUnit::HoldingRegisters;
        *good = false;
        return QModbusDataUnit::Invalid;
    };

    if (cmd == QLatin1String("fault")) {
        SimFaults &f = slave->faults();
        const QString kind = w.value(2);
        // Faults add up across commands, and only "none" clears them all; a missing or non-numeric
        // value after late or exception sets that field to 0.
        if (kind == QLatin1String("none"))
            f = SimFaults();
        else if (kind == QLatin1String("silent"))
            f.silent = true;
        else if (kind == QLatin1String("crc"))
            f.badCrc = true;
        else if (kind == QLatin1String("bytecount"))
            f.badByteCount = true;
        else if (kind == QLatin1String("drop"))
            f.dropConnection = true;
        else if (kind == QLatin1String("late"))
            f.lateMs = w.value(3).toInt();
        else if (kind == QLatin1String("exception"))
            f.exceptionCode = w.value(3).toInt();
        else
            return fail(QStringLiteral("unknown fault ") + kind);
        return ok();
    }
    if (cmd == QLatin1String("freeze")) {
        // Any word but "off", or no word at all, freezes the terminal.
        slave->setFrozen(w.value(2) != QLatin1String("off"));
        return ok();
    }
    if (cmd == QLatin1String("set") || cmd == QLatin1String("get")) {
        bool good = false;
        const auto t = table(w.value(2), &good);
        bool regOk = false;
        const int reg = w.value(3).toInt(&regOk);
        if (!good || !regOk)
            return fail(QStringLiteral("usage: ") + cmd + QStringLiteral(" <addr> input|holding <reg> ..."));
        if (cmd == QLatin1String("get"))
            return QStringLiteral("value %1").arg(slave->registerValue(t, reg));
        QList<quint16> values;
        for (int i = 4; i < w.size(); ++i)
            values << static_cast<quint16>(w[i].toInt(nullptr, 0));
        if (values.isEmpty() || !slave->setRegisters(t, reg, values))
            return fail(QStringLiteral("registers out of range"));
        return ok();
    }
    return fail(QStringLiteral("unknown command ") + cmd);
}
