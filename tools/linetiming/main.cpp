// linetiming: a serial line with real timing between two pseudo-terminals, for tests and benchmarks
// of the Modbus RTU master. Bytes pass at the pace of the baud rate (11 bits per character) on one
// half-duplex wire, and the slave's answer is held back by its turnaround.
//
//   linetiming --baud 19200 --turnaround-ms 5 [--log FILE] [--no-control] MASTER-LINK SLAVE-LINK
//
// The workstation opens MASTER-LINK, the terminals (termsim --rtu) SLAVE-LINK. "ready" is printed
// once both exist; the end of standard input, SIGTERM or SIGINT stops the relay. The log has one line
// per burst: direction (M>S, S>M), arrival of its first byte and delivery of its last byte in
// microseconds since the start, and its byte count.

#include "LineRelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("linetiming"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serial line timing between two pseudo-terminals"));
    parser.addHelpOption();
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Baud rate."),
                                     QStringLiteral("baud"), QStringLiteral("19200"));
    const QCommandLineOption turnOpt(
        QStringLiteral("turnaround-ms"),
        QStringLiteral("Slave turnaround after the end of a request, ms (fractions allowed)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption logOpt(
        QStringLiteral("log"), QStringLiteral("Write one line per burst of bytes."), QStringLiteral("file"));
    const QCommandLineOption noControlOpt(
        QStringLiteral("no-control"),
        QStringLiteral("Ignore standard input (by default its end stops the relay)."));
    parser.addOptions({baudOpt, turnOpt, logOpt, noControlOpt});
    parser.addPositionalArgument(QStringLiteral("master"), QStringLiteral("Link for the workstation's end."));
    parser.addPositionalArgument(QStringLiteral("slave"), QStringLiteral("Link for the terminals' end."));
    parser.process(app);

    const QStringList links = parser.positionalArguments();
    bool baudOk = false, turnOk = false;
    LineRelay::Settings settings;
    settings.baud = parser.value(baudOpt).toInt(&baudOk);
    const double turnMs = parser.value(turnOpt).toDouble(&turnOk);
    if (links.size() != 2 || !baudOk || settings.baud <= 0 || !turnOk || turnMs < 0) {
        std::fprintf(stderr,
                     "linetiming: give a positive baud rate, a turnaround of 0 ms or more and two links\n");
        return 2;
    }
    settings.turnaround = std::chrono::microseconds(static_cast<long long>(turnMs * 1000));
    settings.masterLink = links[0].toStdString();
    settings.slaveLink = links[1].toStdString();
    settings.logPath = parser.value(logOpt).toStdString();
    settings.watchStdin = !parser.isSet(noControlOpt);

    LineRelay relay(settings);
    std::string error;
    if (!relay.open(&error)) {
        std::fprintf(stderr, "linetiming: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready baud=%d turnaround-us=%lld\n", settings.baud,
                static_cast<long long>(settings.turnaround.count()));
    std::fflush(stdout);
    return relay.run();
}
