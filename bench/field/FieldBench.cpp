// field_bench: throughput and cost of acquisition against the terminal simulator.
//
//   1. Serial lines with real timing (the linetiming relay, 5 ms turnaround) at 9600, 19200 and
//      115200 Bd: one bus with one terminal and with four reading 24 input registers, and a full
//      "dravel-25" journal read; requests per second next to the wire + turnaround limit, for the
//      event-driven pacing, the tick pacing and a blocking libmodbus master on the same line.
//   2. The same on loopback TCP (the limit there is the spacing per terminal, 20 ms).
//   3. 64 TCP ports with 4 terminals each: CPU time per transaction of both pacings and of libmodbus,
//      the tick routine's own share, and the system-call floor of the load on this machine.
//   4. The same 64 x 4 field on inert ports: the bus engine alone.
//   5. CPU per exchange against libmodbus at 1, 4, 16 and 64 TCP ports of 4 terminals, in rounds that
//      interleave the two masters (min/median/max over the rounds, and the ratio paired by round).
//
// Usage: field_bench [--seconds N] [--cases serial,tcp,load,inert,compare] [--bauds 9600,19200,115200]
//                    [--rounds R] [--ports 1,4,16,64]
// (needs termsim, linetiming and libmodbus_master next to it)

#include "AcqTiming.h"
#include "MultiReader.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TDravel.h"
#include "TJournal25.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"
#include "VesBus.h"
#include "VesLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A reader that counts complete answers.
class CountingReader : public MultiReader
{
public:
    using MultiReader::MultiReader;
    // Counts only calls that carry data and leave nothing pending, so a request answered in
    // several parts counts once, and calls with length 0 or less never count.
    long answers = 0;
    void HandleResponse(const std::uint8_t *data, int length) override
    {
        // The base reader handles the answer first, so pending() reflects this answer.
        MultiReader::HandleResponse(data, length);
        if (length > 0 && pending() == 0)
            ++answers;
    }
};

class BenchTerm : public TDravel
{
public:
    CountingReader *reader = nullptr;
    // One CountingReader on the terminal's address; Configure(4, 0, 24, …) matches Modbus function
    // 4, read input registers, from register 0, 24 of them. KeepRequest takes ownership and hands
    // back the pointer kept here.
    void BuildRequests() override
    {
        auto r = std::make_unique<CountingReader>(Address());
        r->Configure(4, 0, 24, true);
        reader = KeepRequest(std::move(r));
    }
    // Index 0 is the only request, so each terminal has exactly one.
    VesReq *GetRequest(int index) const override { return index == 0 ? reader : nullptr; }
    // The pointer is cleared with the requests, so run's counters skip a terminal that has none.
    void DropRequests() override { reader = nullptr; }
};

// A journal reader that starts a full read again whenever one ends.
class BenchJournal : public TJournal25
{
public:
    // 72 is the hour record count of a journal, matching the 73 answers per full read used in
    // printRates.
    BenchJournal(int address) : TJournal25(address, 72, 3) {}
    long answers = 0, journals = 0;
    // The serial is read before and after the base handling; a change means a full read has
    // finished, which is counted and then restarted.
    void HandleResponse(const std::uint8_t *data, int length) override
    {
        const auto serial = ReadSerial();
        TJournal25::HandleResponse(data, length);
        if (length > 0)
            ++answers;
        if (ReadSerial() != serial) {
            ++journals;
            Restart();
        }
    }
};

class JournalTerm : public TDravel
{
public:
    BenchJournal *journal = nullptr;
    void BuildRequests() override
    {
        // Restart right after building, so the first full read begins on the first tick.
        journal = KeepRequest(std::make_unique<BenchJournal>(Address()));
        journal->Restart();
    }
    VesReq *GetRequest(int index) const override { return index == 0 ? journal : nullptr; }
    void DropRequests() override { journal = nullptr; }
};

// CPU time of the calling thread in milliseconds; each call is a system call.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct CpuTimes
{
    double userMs = 0, systemMs = 0;
};

// User and system CPU of the whole process, all threads, in milliseconds.
CpuTimes processCpu()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3,
            ru.ru_stime.tv_sec * 1e3 + ru.ru_stime.tv_usec / 1e3};
}

// Runs a nested event loop for ms milliseconds, so timers and sockets are served meanwhile.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A helper process that prints "ready..." once it serves.
struct Helper
{
    QProcess process;
    QString ready;
    // Waits up to 5 s for the start, then up to 10 s for a line beginning with ready, which it
    // keeps for the caller to parse. Earlier lines are discarded. On timeout it returns false and
    // leaves the process to the destructor.
    bool start(const QString &program, const QStringList &args)
    {
        process.start(program, args);
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            process.waitForReadyRead(100);
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith(QLatin1String("ready"))) {
                    ready = line;
                    return true;
                }
            }
        }
        return false;
    }
    ~Helper()
    {
        // A helper still running is killed and waited for up to 3 s, so no simulator or relay
        // outlives its case.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// Counts are differences over the measuring window only; warm-up is left out.
struct RunResult
{
    double seconds = 0;
    long ticks = 0;
    long answers = 0;
    long journals = 0;
    // Tick CPU is read only when ticks are timed.
    double tickCpuMs = 0;       // inside the tick routine
    double processUserMs = 0;   // whole process, in the program
    double processSystemMs = 0; // whole process, in the system's calls
};

// Runs the field's buses on a 20 ms timer like the acquisition timer, timing each tick.
// timeTicks: the CPU time of every tick routine is read (two system calls per tick, charged to the
// process like the rest); the comparison leaves them out, as libmodbus is not charged for them either.
RunResult run(TConvField &field, int seconds, int warmupMs, bool timeTicks = true)
{
    // Rebuild and Start come before the timer; warm-up runs with measuring false, so its ticks are
    // not counted. Answer and journal counters are cumulative, so they are read before and after
    // measuring, and the timer stops before the field.
    field.Rebuild();
    field.Start();
    RunResult r;
    bool measuring = false;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(AcqTiming::TimerPeriodMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Ticks are timed only inside the window and only when timeTicks is set; otherwise the two
        // clock reads per tick are skipped.
        const bool timed = measuring && timeTicks;
        const double t0 = timed ? threadCpuMs() : 0;
        field.Tick();
        if (timed) {
            r.tickCpuMs += threadCpuMs() - t0;
            ++r.ticks;
        }
    });
    timer.start();
    runEvents(warmupMs);
    auto answers = [&] {
        long n = 0;
        for (int i = 0; i < field.Terms()->Count(); ++i) {
            // dynamic_cast picks terminals of either bench kind; any other terminal adds nothing.
            if (auto *t = dynamic_cast<BenchTerm *>(field.Terms()->GetTerm(i)); t && t->reader)
                n += t->reader->answers;
            if (auto *t = dynamic_cast<JournalTerm *>(field.Terms()->GetTerm(i)); t && t->journal)
                n += t->journal->answers;
        }
        return n;
    };
    auto journals = [&] {
        long n = 0;
        for (int i = 0; i < field.Terms()->Count(); ++i)
            if (auto *t = dynamic_cast<JournalTerm *>(field.Terms()->GetTerm(i)); t && t->journal)
                n += t->journal->journals;
        return n;
    };
    // Snapshots of the cumulative counters; r.answers is the rise during measuring.
    const long answers0 = answers();
    const long journals0 = journals();
    const CpuTimes cpu0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    measuring = true;
    runEvents(seconds * 1000);
    measuring = false;
    // Taken from the wall clock rather than the requested seconds, so rates divide by the interval
    // that really passed.
    r.seconds = wall.elapsed() / 1000.0;
    const CpuTimes cpu1 = processCpu();
    r.processUserMs = cpu1.userMs - cpu0.userMs;
    r.processSystemMs = cpu1.systemMs - cpu0.systemMs;
    r.answers = answers() - answers0;
    r.journals = journals() - journals0;
    timer.stop();
    field.Stop();
    return r;
}

void addTerms(TConvField &field, int portId, int count)
{
    for (int a = 1; a <= count; ++a) {
        // Terminals get addresses 1 to count on port portId.
        auto *t = field.Terms()->Add(std::make_unique<BenchTerm>());
        t->SetPortId(portId);
        t->SetAddress(a);
    }
}

void addJournalTerm(TConvField &field, int portId)
{
    // The journal terminal always has address 1, which matches the simulator's 1:dravel-25 slave.
    auto *t = field.Terms()->Add(std::make_unique<JournalTerm>());
    t->SetPortId(portId);
    t->SetAddress(1);
}

// What a libmodbus master reported: "transactions N failed N journals N seconds S rate R cpu-us-per-tx C".
struct LibmodbusResult
{
    bool ok = false;
    double rate = 0, cpuUsPerTx = 0, seconds = 0;
    long failed = 0, journals = 0;
};

LibmodbusResult runLibmodbus(const QStringList &args, int seconds)
{
    LibmodbusResult r;
    // libmodbus_master must sit next to this program; without it the result stays not ok and the
    // tables print n/a.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/libmodbus_master");
    if (!QFileInfo::exists(program))
        return r;
    QProcess p;
    p.start(program, args + QStringList{QStringLiteral("--seconds"), QString::number(seconds)});
    // Waits the measuring time plus 30 s; a slower master leaves the result not ok.
    if (!p.waitForFinished((seconds + 30) * 1000))
        return r;
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Compiled once; matching starts at failed, so the leading transaction count is not captured.
    static const QRegularExpression re(QStringLiteral(
        R"(failed (\d+) journals (\d+) seconds ([\d.]+) rate ([\d.]+) cpu-us-per-tx ([\d.]+))"));
    const auto m = re.match(out);
    if (!m.hasMatch())
        return r;
    r.ok = true;
    r.failed = m.captured(1).toLong();
    r.journals = m.captured(2).toLong();
    r.seconds = m.captured(3).toDouble();
    r.rate = m.captured(4).toDouble();
    r.cpuUsPerTx = m.captured(5).toDouble();
    return r;
}

QString share(double rate, double limit)
{
    // Percentage of the limit, or a dash when there is none: rate 45 against limit 60 gives " 75.0
    // %".
    return limit > 0 ? QString::asprintf("%5.1f %%", 100.0 * rate / limit) : QStringLiteral("   -   ");
}

// One line of the throughput table: the limit, then each master's rate and its share of the limit.
void printRates(const QString &line, double limit, const RunResult &events, const RunResult &ticks,
                const LibmodbusResult &lib, bool journal)
{
    // Answers per second of a run, or 0 when it measured no time.
    auto rate = [](const RunResult &r) { return r.seconds > 0 ? r.answers / r.seconds : 0.0; };
    std::printf("%-30s limit %7.2f/s | events %7.2f/s %s | ticks %7.2f/s %s | libmodbus ", qPrintable(line),
                limit, rate(events), qPrintable(share(rate(events), limit)), rate(ticks),
                qPrintable(share(rate(ticks), limit)));
    if (lib.ok)
        std::printf("%7.2f/s %s", lib.rate, qPrintable(share(lib.rate, limit)));
    else
        std::printf("  n/a");
    if (journal) {
        // A full read is the index record and 72 hour records.
        auto perJournal = [](double rate) { return rate > 0 ? 73.0 / rate : 0.0; };
        std::printf(" | s per journal: events %.2f, ticks %.2f, libmodbus %.2f", perJournal(rate(events)),
                    perJournal(rate(ticks)), perJournal(lib.rate));
    }
    std::printf("\n");
    std::fflush(stdout);
}

void printCost(const char *line, const RunResult &r, int ports)
{
    // The shares are of one core over the measured wall time: 1500 ms of user time in 10 s is 15
    // %. It divides by r.ticks and r.seconds, so it needs a run with ticks timed, as both callers
    // make.
    const double perTickUs = r.tickCpuMs * 1000.0 / r.ticks;
    const double tickShare = 100.0 * r.tickCpuMs / (r.seconds * 1000.0);
    const double userShare = 100.0 * r.processUserMs / (r.seconds * 1000.0);
    const double systemShare = 100.0 * r.processSystemMs / (r.seconds * 1000.0);
    // All process CPU per answer: 3000 ms over 150 000 answers is 20 µs.
    const double perTxUs =
        r.answers > 0 ? (r.processUserMs + r.processSystemMs) * 1000.0 / static_cast<double>(r.answers) : 0.0;
    std::printf("%-22s %.2f us CPU per transaction; %.0f tx/s over %d buses; process %.2f %% of a core "
                "(program %.2f %%, system calls %.2f %%); tick routine %.1f us/tick (%.2f %%)\n",
                line, perTxUs, r.answers / r.seconds, ports, userShare + systemShare, userShare, systemShare,
                perTickUs, tickShare);
    std::fflush(stdout);
}

// What the system charges for the two calls every Modbus TCP transaction needs at least (a send of
// the request, a receive of the answer) on loopback, and for a call that does nothing: the floor under
// the cost of many busy buses on this machine.
void printSystemCallFloor(double transactionsPerSecond)
{
    // A loopback pair: the zeroed address binds port 0, getsockname reads the port the system
    // chose, and the client connects to it before accept.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a);
    int server = ::accept(listener, nullptr, nullptr);
    char buf[64] = {};
    constexpr int N = 20000;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    // Sends 12 bytes, the size of a Modbus TCP read request (7-byte header and 5 PDU bytes), and
    // receives them; MSG_DONTWAIT keeps either call from blocking, and MSG_NOSIGNAL avoids
    // SIGPIPE.
    for (int i = 0; i < N; ++i) {
        ::send(client, buf, 12, MSG_DONTWAIT | MSG_NOSIGNAL);
        ::recv(server, buf, sizeof buf, MSG_DONTWAIT);
    }
    const auto t1 = Clock::now();
    // getppid does almost nothing, so this loop measures the bare cost of entering the kernel.
    for (int i = 0; i < N; ++i)
        ::getppid();
    const auto t2 = Clock::now();
    ::close(server);
    ::close(client);
    ::close(listener);
    const double pairUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / N;
    const double nullUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / N;
    // tx/s × µs per pair ÷ 10⁴ is the percentage of one core: 12 800 tx/s at 3 µs use 38 400 µs
    // each second, which is 3.84 %.
    std::printf(
        "%-22s send+receive %.1f us, empty system call %.2f us: %.0f tx/s cost at least %.2f %% of a core\n",
        "system calls", pairUs, nullUs, transactionsPerSecond, transactionsPerSecond * pairUs / 1e4);
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The first field of /proc/loadavg is the one-minute load average; -1 when the file cannot be
    // read.
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

// Takes the vector by value so sorting leaves the caller's alone; an empty vector gives zeros.
Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // An even count averages the two middle values: 1, 4, 2, 3 sorts to 1, 2, 3, 4, giving a
    // median of 2.5.
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

// CPU per exchange of the event-driven buses and of the blocking libmodbus loop on the same terminals,
// one after the other in every round, the order swapped each round, so that both meet the same load
// of the machine.
void compareWithLibmodbus(const QString &termsim, const QList<int> &portCounts, int rounds, int seconds)
{
    // One simulator with terminals 1 to 4 serves every port count and round; if it fails to start,
    // the comparison prints nothing.
    Helper sim;
    if (!sim.start(termsim, {"--tcp", "0", "--slaves", "1-4", "--update-ms", "0"}))
        return;
    // The port is the text after tcp= in the ready line, up to the next space.
    const QString tcpPort = sim.ready.section(QStringLiteral("tcp="), 1).section(QLatin1Char(' '), 0, 0);
    for (const int ports : portCounts) {
        std::vector<double> ours, theirs, ratios, rates, loads;
        for (int round = 0; round < rounds; ++round) {
            double oursUs = 0, theirsUs = 0;
            for (int turn = 0; turn < 2; ++turn) {
                // Load is sampled before each turn, two samples per round.
                loads.push_back(loadAverage());
                // Even rounds run the event-driven buses first, odd rounds run libmodbus first.
                if ((turn == 0) == (round % 2 == 0)) {
                    TConvField field;
                    for (int p = 1; p <= ports; ++p) {
                        auto *port = static_cast<TVesPortMBTCP *>(
                            field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
                        port->SetIpPort(tcpPort.toInt());
                        addTerms(field, p, 4);
                    }
                    // Tick timing is off, so the reckoning leaves out the clock calls that
                    // libmodbus does not make; warm-up is 1 s.
                    const RunResult r = run(field, seconds, 1000, false);
                    // Process CPU per answer, or 0 when none came.
                    oursUs = r.answers > 0 ? (r.processUserMs + r.processSystemMs) * 1000.0 / r.answers : 0;
                    rates.push_back(r.answers / r.seconds);
                } else {
                    const LibmodbusResult lib =
                        runLibmodbus({QStringLiteral("--tcp"), tcpPort, QStringLiteral("--connections"),
                                      QString::number(ports), QStringLiteral("--units"), QStringLiteral("4")},
                                     seconds);
                    // A failed libmodbus run gives 0, and such a round adds no ratio, so the ratio
                    // spread can cover fewer rounds than the others.
                    theirsUs = lib.ok ? lib.cpuUsPerTx : 0;
                }
            }
            ours.push_back(oursUs);
            theirs.push_back(theirsUs);
            if (theirsUs > 0)
                ratios.push_back(oursUs / theirsUs);
        }
        const Spread o = spread(ours), t = spread(theirs), q = spread(ratios), r = spread(rates),
                     l = spread(loads);
        std::printf("compare %2d x 4: events %.1f/%.1f/%.1f us CPU per exchange (%.0f-%.0f exchanges/s); "
                    "libmodbus %.1f/%.1f/%.1f us; ours/libmodbus by round %.2f/%.2f/%.2f "
                    "(min/median/max of %d rounds; load average %.1f-%.1f)\n",
                    ports, o.min, o.median, o.max, r.min, r.max, t.min, t.median, t.max, q.min, q.median,
                    q.max, rounds, l.min, l.max);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A core application is enough here, as nothing is painted.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Measuring time per case."),
                                        QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption casesOpt(QStringLiteral("cases"), QStringLiteral("Cases to run."),
                                      QStringLiteral("list"), QStringLiteral("serial,tcp,load,inert"));
    const QCommandLineOption baudsOpt(QStringLiteral("bauds"),
                                      QStringLiteral("Baud rates of the serial cases."),
                                      QStringLiteral("list"), QStringLiteral("9600,19200,115200"));
    const QCommandLineOption roundsOpt(QStringLiteral("rounds"), QStringLiteral("Rounds of the comparison."),
                                       QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption portsOpt(QStringLiteral("ports"),
                                      QStringLiteral("Port counts of the comparison."),
                                      QStringLiteral("list"), QStringLiteral("1,4,16,64"));
    parser.addOptions({secondsOpt, casesOpt, baudsOpt, roundsOpt, portsOpt});
    parser.process(app);
    // At least one second; a value that is not a number reads as 0 and becomes 1.
    const int seconds = std::max(1, parser.value(secondsOpt).toInt());
    // Log messages are discarded, so the output holds only the result lines.
    SetVesLogSink([](const QString &) {});

    const QString termsim = QCoreApplication::applicationDirPath() + QStringLiteral("/termsim");
    if (!QFileInfo::exists(termsim)) {
        std::fprintf(stderr, "termsim not found next to field_bench\n");
        return 1;
    }

    // compare is not in the default list and runs only when named.
    const QStringList cases = parser.value(casesOpt).split(QLatin1Char(','));
    const QString linetiming = QCoreApplication::applicationDirPath() + QStringLiteral("/linetiming");
    // Passed to the relay and used in the serial limit.
    constexpr int TurnaroundMs = 5;

    // 1. Serial lines with real timing.
    if (cases.contains(QLatin1String("serial"))) {
        for (const QString &baudText : parser.value(baudsOpt).split(QLatin1Char(','))) {
            const int baud = baudText.toInt();
            // Static across bauds and workloads, so each line opened anywhere gets the next relay
            // log number.
            static int logCount = 0;
            for (int workload = 0; workload < 3; ++workload) {
                // Workload 0 is one terminal, 1 is four terminals, and 2 is a journal read from
                // one terminal.
                const int terms = workload == 1 ? 4 : 1;
                const bool journal = workload == 2;
                // Every master gets a line and a simulator of its own, so that no answer still on its
                // way to one master reaches the next.
                struct Line
                {
                    QTemporaryDir dir;
                    QString master = dir.filePath(QStringLiteral("master"));
                    QString slave = dir.filePath(QStringLiteral("slave"));
                    Helper relay, sim;
                };
                // Starts the relay between the master and slave device paths, then the simulator
                // on the slave side; if either does not report ready, main ends with 1.
                auto openLine = [&](Line &line) {
                    QStringList relayArgs{QStringLiteral("--baud"), baudText,
                                          QStringLiteral("--turnaround-ms"), QString::number(TurnaroundMs)};
                    if (const QString log = qEnvironmentVariable("FIELD_BENCH_RELAY_LOG"); !log.isEmpty())
                        relayArgs << QStringLiteral("--log") << log + QString::number(++logCount);
                    return line.relay.start(linetiming, relayArgs + QStringList{line.master, line.slave}) &&
                           line.sim.start(termsim,
                                          {"--rtu", line.slave, "--baud", baudText, "--slaves",
                                           journal ? QStringLiteral("1:dravel-25") : QStringLiteral("1-4"),
                                           "--update-ms", "0"});
                };
                RunResult results[2];
                // Pass 0 uses event pacing and pass 1 tick pacing, each on a fresh Line whose
                // helpers are killed when it goes out of scope.
                for (int tick = 0; tick < 2; ++tick) {
                    Line line;
                    if (!openLine(line))
                        return 1;
                    TConvField field;
                    auto *port =
                        static_cast<TVesPortMBRTU *>(field.Ports()->AddObjectItem(QStringLiteral("mbrtu")));
                    // The master end of the relay's line is the device the port opens.
                    port->SetDevice(line.master);
                    port->SetBaud(baud);
                    port->SetTickPacing(tick == 1);
                    if (journal)
                        addJournalTerm(field, 1);
                    else
                        addTerms(field, 1, terms);
                    // Warm-up of 700 ms before measuring.
                    results[tick] = run(field, seconds, 700);
                }
                Line line;
                if (!openLine(line))
                    return 1;
                QStringList libArgs{QStringLiteral("--rtu"), line.master, QStringLiteral("--baud"), baudText};
                if (journal)
                    libArgs << QStringLiteral("--journal");
                else
                    libArgs << QStringLiteral("--units") << QString::number(terms);
                const LibmodbusResult lib = runLibmodbus(libArgs, seconds);
                // Request 6 + 2 bytes; answer 3 + 48 + 2 (24 registers) or 3 + 28 + 2 (a journal record).
                const int bytes = 8 + (journal ? 33 : 53);
                // An RTU character takes 11 bits on the wire: at 9600 Bd, 61 bytes take 0.0699 s,
                // plus 0.005 s turnaround, which is 0.0749 s and a limit of 13.35 answers/s.
                const double limit = 1.0 / (bytes * 11.0 / baud + TurnaroundMs / 1000.0);
                printRates(QStringLiteral("rtu %1 Bd, %2")
                               .arg(baud)
                               .arg(journal ? QStringLiteral("journal")
                                            : QStringLiteral("%1 term, 24 reg").arg(terms)),
                           limit, results[0], results[1], lib, journal);
            }
        }
    }
    // 2. Loopback TCP.
    if (cases.contains(QLatin1String("tcp"))) {
        for (int workload = 0; workload < 3; ++workload) {
            const int terms = workload == 1 ? 4 : 1;
            const bool journal = workload == 2;
            Helper sim;
            // One simulator per workload serves both pacings and libmodbus.
            if (!sim.start(termsim, {"--tcp", "0", "--slaves",
                                     journal ? QStringLiteral("1:dravel-25") : QStringLiteral("1-4"),
                                     "--update-ms", "0"}))
                return 1;
            // Same ready-line parse as in the comparison.
            const QString tcpPort =
                sim.ready.section(QStringLiteral("tcp="), 1).section(QLatin1Char(' '), 0, 0);
            RunResult results[2];
            for (int tick = 0; tick < 2; ++tick) {
                TConvField field;
                auto *port =
                    static_cast<TVesPortMBTCP *>(field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
                port->SetIpPort(tcpPort.toInt());
                port->SetTickPacing(tick == 1);
                if (journal)
                    addJournalTerm(field, 1);
                else
                    addTerms(field, 1, terms);
                results[tick] = run(field, seconds, 700);
            }
            QStringList libArgs{QStringLiteral("--tcp"), tcpPort};
            if (journal)
                libArgs << QStringLiteral("--journal");
            else
                libArgs << QStringLiteral("--units") << QString::number(terms);
            const LibmodbusResult lib = runLibmodbus(libArgs, seconds);
            // The limit on TCP is the spacing of requests to one terminal (one tick).
            const double limit = terms * 1000.0 / AcqTiming::TimerPeriodMs;
            printRates(journal ? QStringLiteral("tcp, journal")
                               : QStringLiteral("tcp, %1 term, 24 reg").arg(terms),
                       limit, results[0], results[1], lib, journal);
        }
    }
    // 3. 64 TCP ports x 4 terminals: CPU per transaction.
    if (cases.contains(QLatin1String("load"))) {
        Helper sim;
        if (!sim.start(termsim, {"--tcp", "0", "--slaves", "1-4", "--update-ms", "0"}))
            return 1;
        const QString tcpPort = sim.ready.section(QStringLiteral("tcp="), 1).section(QLatin1Char(' '), 0, 0);
        // The event-driven rate feeds the system-call floor printed after libmodbus.
        double eventsRate = 0;
        for (int tick = 0; tick < 2; ++tick) {
            TConvField field;
            // All 64 ports connect to the same simulator port, each carrying terminals 1 to 4.
            for (int p = 1; p <= 64; ++p) {
                auto *port =
                    static_cast<TVesPortMBTCP *>(field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
                port->SetIpPort(tcpPort.toInt());
                port->SetTickPacing(tick == 1);
                addTerms(field, p, 4);
            }
            // Warm-up of 1.5 s before measuring.
            const RunResult r = run(field, seconds, 1500);
            printCost(tick == 1 ? "tcp 64 x 4, ticks" : "tcp 64 x 4, events", r, 64);
            if (tick == 0)
                eventsRate = r.answers / r.seconds;
        }
        const LibmodbusResult lib =
            runLibmodbus({QStringLiteral("--tcp"), tcpPort, QStringLiteral("--connections"),
                          QStringLiteral("64"), QStringLiteral("--units"), QStringLiteral("4")},
                         seconds);
        if (lib.ok)
            std::printf("%-22s %.2f us CPU per transaction; %.0f tx/s over 64 connections (%ld failed)\n",
                        "tcp 64 x 4, libmodbus", lib.cpuUsPerTx, lib.rate, lib.failed);
        // Uses the event-driven rate; it stays 0 if that run had no answers.
        printSystemCallFloor(eventsRate);
    }
    // 5. Against libmodbus in interleaved rounds.
    if (cases.contains(QLatin1String("compare"))) {
        QList<int> portCounts;
        // Entries that are not positive numbers are skipped.
        for (const QString &n : parser.value(portsOpt).split(QLatin1Char(',')))
            if (n.toInt() > 0)
                portCounts.append(n.toInt());
        // This comparison runs before the inert case; rounds are at least 1.
        compareWithLibmodbus(termsim, portCounts, std::max(1, parser.value(roundsOpt).toInt()), seconds);
    }
    // 4. 64 inert ports x 4 terminals.
    if (cases.contains(QLatin1String("inert"))) {
        TConvField field;
        for (int p = 1; p <= 64; ++p) {
            // none ports do no I/O, so the cost printed is the bus engine and tick routine alone.
            field.Ports()->AddObjectItem(QStringLiteral("none"));
            addTerms(field, p, 4);
        }
        // A short 200 ms warm-up before measuring.
        printCost("inert, 64 x 4", run(field, seconds, 200), 64);
    }
    // Returns 0 once the cases have run; failures to start a helper return 1 earlier.
    return 0;
}
