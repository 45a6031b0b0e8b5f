// termsim: a Modbus peer of the workstation for tests, benchmarks and bench work. It serves simulated
// terminals over Modbus TCP on a local address and over Modbus RTU on a serial device (a
// pseudo-terminal in tests), and takes commands on standard input to misbehave on purpose.

#include "Dravel25Slave.h"
#include "DravelUsdSlave.h"
#include "SimControl.h"
#include "SimDravelSlave.h"
#include "SimFarm.h"
#include "SimRtuLine.h"
#include "SimStation.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
// "1,2,5-8:generic" style list of addresses with an optional kind each.
bool parseSlaves(const QString &text, SimFarm *farm, bool frozen, QString *error)
{
    // Each comma-separated entry is one address or an inclusive range, with the kind after a
    // colon. "5-8:generic" creates slaves 5, 6, 7 and 8, while "9-5" and anything outside 1..247
    // is refused.
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        // The kind defaults to generic only when there is no colon. "1:" gives an empty kind,
        // which is looked up as it stands.
        const QString kind = parts.value(1, QStringLiteral("generic"));
        const QStringList range = parts.value(0).split(QLatin1Char('-'));
        bool ok1 = false, ok2 = true;
        const int first = range.value(0).toInt(&ok1);
        const int last = range.size() > 1 ? range.value(1).toInt(&ok2) : first;
        if (!ok1 || !ok2 || first < 1 || last > 247 || first > last) {
            *error = QStringLiteral("bad slave entry ") + entry;
            return false;
        }
        for (int a = first; a <= last; ++a) {
            auto slave = SimSlaveKinds::create(kind, a);
            if (!slave) {
                *error = QStringLiteral("unknown kind ") + kind + QStringLiteral(" (known: ") +
                         SimSlaveKinds::kinds().join(QLatin1Char(' ')) + QLatin1Char(')');
                return false;
            }
            // The farm skips frozen slaves on its updates, so with --static their values stay
            // where construction left them.
            slave->setFrozen(frozen);
            // The range check above keeps addresses within 1..247, so here addSlave can only fail
            // on a duplicate address.
            if (!farm->addSlave(std::move(slave))) {
                *error = QStringLiteral("slave %1 given twice").arg(a);
                return false;
            }
        }
    }
    return true;
}

// "2:800,5:300": the slaves that answer late from the start, and by how many milliseconds.
bool parseLate(const QString &text, SimFarm *farm, QString *error)
{
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        bool okAddress = false, okMs = false;
        const int address = parts.value(0).toInt(&okAddress);
        const int ms = parts.value(1).toInt(&okMs);
        // The slave must already be in the farm, so a station's late list is parsed after its
        // slave list. "2:800" makes address 2 answer 800 ms late.
        SimSlave *slave = okAddress ? farm->slave(address) : nullptr;
        // An entry with no colon, a second colon, a negative delay or an address with no slave
        // fails the whole list.
        if (parts.size() != 2 || !okMs || ms < 0 || !slave) {
            *error = QStringLiteral("bad late entry ") + entry;
            return false;
        }
        slave->faults().lateMs = ms;
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("termsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated weighing terminals over Modbus TCP and RTU"));
    parser.addHelpOption();
    const QCommandLineOption tcpOpt(QStringLiteral("tcp"),
                                    QStringLiteral("Serve Modbus TCP on this port (0: any free port); "
                                                   "each --tcp is a station of its own."),
                                    QStringLiteral("port"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("Address to listen on."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption rtuOpt(QStringLiteral("rtu"),
                                    QStringLiteral("Serve Modbus RTU on this serial device."),
                                    QStringLiteral("device"));
    const QCommandLineOption baudOpt(QStringLiteral("baud"),
                                     QStringLiteral("Baud rate of the serial device."),
                                     QStringLiteral("baud"), QStringLiteral("19200"));
    const QCommandLineOption slavesOpt(
        QStringLiteral("slaves"),
        QStringLiteral("Slave addresses with optional kind, e.g. 1,2,5-8:generic; one per station."),
        QStringLiteral("list"), QStringLiteral("1"));
    const QCommandLineOption updateOpt(QStringLiteral("update-ms"),
                                       QStringLiteral("Period of value changes (0: never)."),
                                       QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption lateOpt(
        QStringLiteral("late"),
        QStringLiteral("Slaves that answer late, e.g. 2:800 (address:ms, comma-separated)."),
        QStringLiteral("list"));
    const QCommandLineOption staticOpt(QStringLiteral("static"), QStringLiteral("Start with frozen values."));
    const QCommandLineOption noControlOpt(
        QStringLiteral("no-control"), QStringLiteral("Ignore standard input (by default commands are read "
                                                     "from it and its end stops the simulator)."));
    const QCommandLineOption lineOpt(
        QStringLiteral("line"),
        QStringLiteral("Name of the line for the terminals' simulated figures (default: the --tcp port and "
                       "--rtu device as given); one per station."),
        QStringLiteral("name"));
    // --line, --clock-offset and --flow are added separately below. Every option is registered
    // before process() parses the arguments.
    parser.addOptions(
        {tcpOpt, hostOpt, rtuOpt, baudOpt, slavesOpt, lateOpt, updateOpt, staticOpt, noControlOpt});
    const QCommandLineOption clockOpt(
        QStringLiteral("clock-offset"),
        QStringLiteral("Seconds the terminals' clocks stand ahead of the system clock at start (negative: "
                       "behind), e.g. the offset of a workstation whose clock a test has moved."),
        QStringLiteral("seconds"), QStringLiteral("0"));
    parser.addOption(lineOpt);
    parser.addOption(clockOpt);
    const QCommandLineOption flowOpt(
        QStringLiteral("flow"),
        QStringLiteral(
            "Share of the plant's one ore flow that terminals carry, e.g. 1:1,2:0.4 "
            "(address:share); the shares of a plant's outgoing belts add up to 1. One per station."),
        QStringLiteral("list"));
    parser.addOption(flowOpt);
    parser.process(app);

    // Every --tcp is a station of its own; --slaves, --late and --line go with the stations in the order
    // given, and the last one given serves the stations after it. The RTU line serves the terminals of
    // the first station (with no --tcp it is that station).
    const QStringList tcpPorts = parser.values(tcpOpt);
    // With no --tcp there is still one station, the one the RTU line serves.
    const int stationCount = std::max<int>(1, static_cast<int>(tcpPorts.size()));
    const auto nth = [&parser](const QCommandLineOption &option, int i) {
        const QStringList values = parser.values(option);
        // Returns the i-th value, or the last value when fewer were given than there are stations,
        // or an empty string when the option is absent.
        return values.isEmpty() ? QString() : values.value(std::min<int>(i, values.size() - 1));
    };
    // Each terminal's figures follow from its station's line as given here and its address. A station
    // alone keeps the line name it always had; a name that an earlier station already took is told apart
    // by the station's number, so that address 1 on two stations gives two terminals.
    QStringList lineKeys;
    for (int i = 0; i < stationCount; ++i) {
        QString key = nth(lineOpt, i);
        // Without --line the key comes from the station's port and, for the first station only,
        // the RTU device. "--tcp 5020 --tcp 5021 --rtu /dev/ttyS1" gives "tcp:5020 rtu:/dev/ttyS1"
        // and "tcp:5021".
        if (!parser.isSet(lineOpt)) {
            QStringList line;
            if (!tcpPorts.isEmpty())
                line << QStringLiteral("tcp:") + tcpPorts[i];
            if (i == 0 && parser.isSet(rtuOpt))
                line << QStringLiteral("rtu:") + parser.value(rtuOpt);
            key = line.join(QLatin1Char(' '));
        }
        // "--tcp 0 --tcp 0" gives "tcp:0" and "tcp:0 station 2", so the two stations still get
        // distinct figures.
        if (lineKeys.contains(key))
            key += QStringLiteral(" station %1").arg(i + 1);
        lineKeys << key;
    }

    bool clockOk = false;
    const qint64 clockOffset = parser.value(clockOpt).toLongLong(&clockOk);
    // More than a century either way is a mistake, not a clock.
    if (!clockOk || std::abs(clockOffset) > 100LL * 366 * 86400) {
        std::fprintf(stderr, "termsim: bad clock offset %s\n", qPrintable(parser.value(clockOpt)));
        return 2;
    }
    // Set before any slave is created, because the terminals' clocks start from this offset.
    SimDravelSlave::setClockOffset(clockOffset * 1000);

    // Family kinds must be registered before parseSlaves looks them up by name.
    registerDravel25Slaves();
    registerDravelUsdSlaves();
    std::vector<SimStation> stations(static_cast<std::size_t>(stationCount));
    QString error;
    for (int i = 0; i < stationCount; ++i) {
        SimStation &station = stations[static_cast<std::size_t>(i)];
        // Each station's farm gets its own timer with the same update period, and a period of 0
        // leaves its values unmoved.
        station.farm = std::make_unique<SimFarm>(parser.value(updateOpt).toInt());
        // The line key and flow shares are static settings read when terminals are created. They
        // are therefore set per station, just before that station's slaves are parsed.
        SimDravelSlave::setLineKey(lineKeys[i]);
        if (!SimDravelSlave::setFlowShares(nth(flowOpt, i), &error)) {
            std::fprintf(stderr, "termsim: %s\n", qPrintable(error));
            return 2;
        }
        // Without --slaves every station gets the default list "1". Otherwise each takes its own
        // list, and the last one given serves any stations beyond it.
        const QString slaves = parser.isSet(slavesOpt) ? nth(slavesOpt, i) : parser.value(slavesOpt);
        if (!parseSlaves(slaves, station.farm.get(), parser.isSet(staticOpt), &error) ||
            !parseLate(nth(lateOpt, i), station.farm.get(), &error)) {
            std::fprintf(stderr, "termsim: %s\n", qPrintable(error));
            return 2;
        }
    }

    std::unique_ptr<SimRtuLine> rtu;
    QString ready = QStringLiteral("ready");
    // Only stations with a --tcp get a listener. For port 0 the ready line reports the port the
    // system actually chose.
    for (int i = 0; i < static_cast<int>(tcpPorts.size()); ++i) {
        SimStation &station = stations[static_cast<std::size_t>(i)];
        station.tcp = std::make_unique<SimTcpListener>(station.farm.get());
        if (!station.tcp->listen(parser.value(hostOpt), tcpPorts[i].toInt(), &error)) {
            std::fprintf(stderr, "termsim: tcp %s: %s\n", qPrintable(tcpPorts[i]), qPrintable(error));
            // A listen or open failure ends with status 1, while bad arguments end with status 2.
            return 1;
        }
        ready += QStringLiteral(" tcp=%1").arg(station.tcp->port());
    }
    if (parser.isSet(rtuOpt)) {
        // The RTU line always serves the first station's farm.
        rtu = std::make_unique<SimRtuLine>(stations.front().farm.get());
        if (!rtu->open(parser.value(rtuOpt), parser.value(baudOpt).toInt(), &error)) {
            std::fprintf(stderr, "termsim: rtu: %s\n", qPrintable(error));
            return 1;
        }
        ready += QStringLiteral(" rtu=") + parser.value(rtuOpt);
    }
    // Reached with neither --tcp nor --rtu: the slaves exist, but nothing would carry requests to
    // them.
    if (tcpPorts.isEmpty() && !rtu) {
        std::fprintf(stderr, "termsim: nothing to serve: give --tcp and/or --rtu\n");
        return 2;
    }
    std::unique_ptr<SimControl> control;
    // The control is given every station. With --no-control standard input is left unread.
    if (!parser.isSet(noControlOpt))
        control = std::make_unique<SimControl>(stations);
    // The ready line is printed only after every listener and the serial device are open, and it
    // names the actual TCP ports. It is flushed at once so that a reader on a pipe gets it
    // immediately.
    std::printf("%s\n", qPrintable(ready));
    std::fflush(stdout);
    return app.exec();
}
