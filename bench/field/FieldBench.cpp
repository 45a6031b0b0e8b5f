// field_bench: throughput and cost of acquisition against the terminal simulator.
//
//   1. One bus, one terminal, a 24-register read with pause 0, over loopback TCP and over a
//      pseudo-terminal: transactions per second next to the tick model's limit (3 ticks each).
//   2. 64 ports with 4 terminals each over loopback TCP: CPU time of the tick routine per tick, and
//      the whole process's CPU time (socket handling of the event loop included) as a share of a core.
//   3. The same 64 x 4 field on inert ports: the bus engine alone.
//
// Usage: field_bench [--seconds N]   (needs termsim next to it and socat on PATH)

#include "AcqTiming.h"
#include "MultiReader.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TDravel.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"
#include "VesLog.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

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
    long answers = 0;
    void HandleResponse(const std::uint8_t *data, int length) override
    {
        MultiReader::HandleResponse(data, length);
        if (length > 0 && pending() == 0)
            ++answers;
    }
};

class BenchTerm : public TDravel
{
public:
    CountingReader *reader = nullptr;
    void BuildRequests() override
    {
        auto r = std::make_unique<CountingReader>(Address());
        r->Configure(4, 0, 24, true);
        reader = KeepRequest(std::move(r));
    }
    VesReq *GetRequest(int index) const override { return index == 0 ? reader : nullptr; }
    void DropRequests() override { reader = nullptr; }
};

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

CpuTimes processCpu()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return {ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3,
            ru.ru_stime.tv_sec * 1e3 + ru.ru_stime.tv_usec / 1e3};
}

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
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

struct RunResult
{
    double seconds = 0;
    long ticks = 0;
    long answers = 0;
    double tickCpuMs = 0;       // inside the tick routine
    double processUserMs = 0;   // whole process, in the program
    double processSystemMs = 0; // whole process, in the system's calls
};

// Runs the field's buses on a 20 ms timer like the acquisition timer, timing each tick.
RunResult run(TConvField &field, int seconds, int warmupMs)
{
    field.Rebuild();
    field.Start();
    RunResult r;
    bool measuring = false;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(AcqTiming::TimerPeriodMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const double t0 = measuring ? threadCpuMs() : 0;
        field.Tick();
        if (measuring) {
            r.tickCpuMs += threadCpuMs() - t0;
            ++r.ticks;
        }
    });
    timer.start();
    runEvents(warmupMs);
    auto answers = [&] {
        long n = 0;
        for (int i = 0; i < field.Terms()->Count(); ++i)
            if (auto *t = dynamic_cast<BenchTerm *>(field.Terms()->GetTerm(i)); t && t->reader)
                n += t->reader->answers;
        return n;
    };
    const long answers0 = answers();
    const CpuTimes cpu0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    measuring = true;
    runEvents(seconds * 1000);
    measuring = false;
    r.seconds = wall.elapsed() / 1000.0;
    const CpuTimes cpu1 = processCpu();
    r.processUserMs = cpu1.userMs - cpu0.userMs;
    r.processSystemMs = cpu1.systemMs - cpu0.systemMs;
    r.answers = answers() - answers0;
    timer.stop();
    field.Stop();
    return r;
}

void addTerms(TConvField &field, int portId, int count)
{
    for (int a = 1; a <= count; ++a) {
        auto *t = field.Terms()->Add(std::make_unique<BenchTerm>());
        t->SetPortId(portId);
        t->SetAddress(a);
    }
}

void printThroughput(const char *line, const RunResult &r)
{
    const double tickMs = r.seconds * 1000.0 / r.ticks;
    const double limit = 1000.0 / (3 * AcqTiming::TimerPeriodMs);
    const double rate = r.answers / r.seconds;
    std::printf("%-22s %8.2f tx/s  limit %5.2f tx/s  %5.1f %%  (tick %.2f ms)\n", line, rate, limit,
                100.0 * rate / limit, tickMs);
}

void printCost(const char *line, const RunResult &r, int ports)
{
    const double perTickUs = r.tickCpuMs * 1000.0 / r.ticks;
    const double tickShare = 100.0 * r.tickCpuMs / (r.seconds * 1000.0);
    const double userShare = 100.0 * r.processUserMs / (r.seconds * 1000.0);
    const double systemShare = 100.0 * r.processSystemMs / (r.seconds * 1000.0);
    std::printf("%-22s %7.1f us/tick in the tick routine (%.2f %% of a core); process %.2f %% of a core "
                "(program %.2f %%, system calls %.2f %%); %.0f tx/s over %d buses\n",
                line, perTickUs, tickShare, userShare + systemShare, userShare, systemShare,
                r.answers / r.seconds, ports);
}

// What the system charges for the two calls every Modbus TCP transaction needs at least (a send of
// the request, a receive of the answer) on loopback, and for a call that does nothing: the floor under
// the cost of many busy buses on this machine.
void printSystemCallFloor(double transactionsPerSecond)
{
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
    for (int i = 0; i < N; ++i) {
        ::send(client, buf, 12, MSG_DONTWAIT | MSG_NOSIGNAL);
        ::recv(server, buf, sizeof buf, MSG_DONTWAIT);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < N; ++i)
        ::getppid();
    const auto t2 = Clock::now();
    ::close(server);
    ::close(client);
    ::close(listener);
    const double pairUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / N;
    const double nullUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / N;
    std::printf(
        "%-22s send+receive %.1f us, empty system call %.2f us: %.0f tx/s cost at least %.2f %% of a core\n",
        "system calls", pairUs, nullUs, transactionsPerSecond, transactionsPerSecond * pairUs / 1e4);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOpt(QStringLiteral("seconds"), QStringLiteral("Measuring time per case."),
                                        QStringLiteral("s"), QStringLiteral("10"));
    parser.addOption(secondsOpt);
    parser.process(app);
    const int seconds = std::max(1, parser.value(secondsOpt).toInt());
    SetVesLogSink([](const QString &) {});

    const QString termsim = QCoreApplication::applicationDirPath() + QStringLiteral("/termsim");
    if (!QFileInfo::exists(termsim)) {
        std::fprintf(stderr, "termsim not found next to field_bench\n");
        return 1;
    }

    // 1a. Loopback TCP, one bus.
    {
        Helper sim;
        if (!sim.start(termsim, {"--tcp", "0", "--slaves", "1"}))
            return 1;
        TConvField field;
        auto *port = static_cast<TVesPortMBTCP *>(field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
        port->SetIpPort(sim.ready.section(QStringLiteral("tcp="), 1).toInt());
        addTerms(field, 1, 1);
        printThroughput("tcp, 1 bus", run(field, seconds, 500));
    }
    // 1b. Pseudo-terminal, one bus.
    {
        QTemporaryDir dir;
        QProcess socat;
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
        socat.start(QStringLiteral("socat"),
                    {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
            QThread::msleep(20);
        Helper sim;
        if (!sim.start(termsim, {"--rtu", b, "--slaves", "1"}))
            return 1;
        TConvField field;
        auto *port = static_cast<TVesPortMBRTU *>(field.Ports()->AddObjectItem(QStringLiteral("mbrtu")));
        port->SetDevice(a);
        addTerms(field, 1, 1);
        printThroughput("pty, 1 bus", run(field, seconds, 500));
        socat.terminate();
        socat.waitForFinished(3000);
    }
    // 2. 64 TCP ports x 4 terminals.
    {
        Helper sim;
        if (!sim.start(termsim, {"--tcp", "0", "--slaves", "1-4"}))
            return 1;
        const int tcpPort = sim.ready.section(QStringLiteral("tcp="), 1).toInt();
        TConvField field;
        for (int p = 1; p <= 64; ++p) {
            auto *port = static_cast<TVesPortMBTCP *>(field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
            port->SetIpPort(tcpPort);
            addTerms(field, p, 4);
        }
        const RunResult r = run(field, seconds, 1500);
        printCost("tcp, 64 x 4", r, 64);
        printSystemCallFloor(r.answers / r.seconds);
    }
    // 3. 64 inert ports x 4 terminals.
    {
        TConvField field;
        for (int p = 1; p <= 64; ++p) {
            field.Ports()->AddObjectItem(QStringLiteral("none"));
            addTerms(field, p, 4);
        }
        printCost("inert, 64 x 4", run(field, seconds, 200), 64);
    }
    return 0;
}
