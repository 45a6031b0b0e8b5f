// The web page under load on the running demo: 50 browsers on the live stream and 5 report downloads
// at once, against the workstation polling the terminal simulator. Measures what the operator would
// feel - how late the GUI thread's timers run - what the acquisition keeps of its polling rate, and how
// much the process grows. Bounded: a fixed number of clients for a fixed time on loopback only.
//
//   build/bin/web_load_bench [seconds per phase, default 15] [pause in ms between one client's reports,
//                            default 1000; 0: each report client downloads without a pause]

#include "FieldTestUtil.h"
#include "TBusField.h"
#include "TConvField.h"
#include "TFormConvField.h"
#include "TFormQuarvel.h"
#include "TMsgBox.h"
#include "TQuarvelModules.h"
#include "TSrConfigPaths.h"
#include "TWebServer.h"
#include "TestUtil.h"
#include "VesBus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// 50 browsers hold the live stream open for the whole of each loaded slice.
constexpr int kStreamClients = 50;
constexpr int kReportClients = 5;
// The probe timer interval; its lateness is measured against this 20 ms.
constexpr int kProbeMs = 20;

// Reads VmRSS in kilobytes from /proc/self/status and returns 0 when the file or the line is
// missing.
qint64 rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Adds up the bus transactions of every port; a null field or a port without a bus adds nothing.
std::uint64_t transactions(TConvField *field)
{
    std::uint64_t n = 0;
    for (int i = 0; field && i < field->PortCount(); ++i)
        if (VesBus *bus = field->GetBus(i))
            n += bus->transactions();
    return n;
}

struct Phase
{
    // Worst and 99th-percentile delay of a probe expiry beyond its 20 ms interval.
    double maxLateMs = 0;
    double p99LateMs = 0;
    // Bus transactions per second over the phase.
    double pollRate = 0;
    qint64 peakRssKb = 0;
};

// Runs the GUI loop for a while with a probe timer on it; the lateness of each expiry is the time the
// GUI thread could not answer.
Phase runPhase(int seconds, TConvField *field)
{
    // The first expiry only sets last, because there is no earlier expiry to measure from. After
    // that, two expiries 45 ms apart count as 25 ms late, and faster ones count as 0.
    Phase p;
    std::vector<double> late;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last > 0)
            late.push_back(std::max(0.0, (now - last) / 1e6 - kProbeMs));
        last = now;
        // Memory is sampled at each expiry, so peakRssKb is the largest value seen at probe times.
        p.peakRssKb = std::max(p.peakRssKb, rssKb());
    });
    const std::uint64_t before = transactions(field);
    probe.start();
    QElapsedTimer run;
    run.start();
    // The loop is driven here, in slices of at most 50 ms, so the probe and all other GUI-thread
    // work run just as they would in the application.
    while (run.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    probe.stop();
    // The rate is taken from the transaction counters before and after the phase, divided by the
    // elapsed time.
    p.pollRate = (transactions(field) - before) * 1000.0 / run.elapsed();
    std::sort(late.begin(), late.end());
    if (!late.empty()) {
        p.maxLateMs = late.back();
        // For 250 samples, about one phase of 5 s, the index is 247. The product is always below
        // size, so the index stays in range.
        p.p99LateMs = late[static_cast<std::size_t>(late.size() * 0.99)];
    }
    return p;
}

// Posts the login form and returns the session cookie as "qsid=..." up to the ';'. It returns an
// empty array if the connection fails or the reply has no such cookie.
QByteArray login(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return {};
    const QByteArray body = "login=admin&password=Tilda";
    s.write("POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray data;
    // With Connection: close, reading ends when the server closes the socket or 5 s pass without
    // data.
    while (s.waitForReadyRead(5000))
        data += s.readAll();
    const qsizetype at = data.indexOf("qsid=");
    return at < 0 ? QByteArray() : data.mid(at, data.indexOf(';', at) - at);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The phase length is clamped to 5 to 120 s, and the pause between one client's reports to 0
    // to 60 000 ms.
    const int seconds = argc > 1 ? std::clamp(atoi(argv[1]), 5, 120) : 15;
    const int pauseMs = argc > 2 ? std::clamp(atoi(argv[2]), 0, 60000) : 1000;
    // Every message box is answered Cancel, so no dialog can block the GUI thread during the run.
    TMsgBox::setAnswerer([](const TMsgBox::Request &) { return QMessageBox::Cancel; });

    QTemporaryDir root;
    // The demo is copied into a temporary folder, so the edits below never touch the source tree.
    if (!TestUtil::copyTree(QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo")),
                            root.path()))
        return 2;
    FieldTest::PtyPair pty;
    const QString termsim = FieldTest::termsimPath();
    // Port 0 lets each simulator pick a free TCP port, which is read back through tcpPort().
    FieldTest::Peer stationA(termsim, {"--tcp", "0", "--slaves", "1:dravel-25,2:dravel-usd"});
    FieldTest::Peer stationB(termsim, {"--tcp", "0", "--slaves", "1:dravel-usd"});
    // The RTU simulator serves one end of the pseudo-terminal pair; the workstation is pointed at
    // the other end.
    FieldTest::Peer rtuLine(termsim, {"--rtu", pty.b(), "--slaves", "1:dravel-25,2:dravel-usd"});
    if (!pty.ok() || !stationA.ok() || !stationB.ok() || !rtuLine.ok()) {
        std::fprintf(stderr, "the terminal simulator did not start\n");
        return 2;
    }
    {
        const QString path = root.filePath(QStringLiteral("Project/field.xml"));
        QByteArray xml = TestUtil::readFile(path);
        auto attr = [](const char *name, const QByteArray &value) -> QByteArray {
            QByteArray out(name);
            out += "=\"";
            out += value;
            out += '"';
            return out;
        };
        // The demo's fixed ports and serial device are replaced by the ones the simulators
        // actually got. Only exact attribute texts are matched.
        xml.replace(attr("IpPort", "15020"), attr("IpPort", QByteArray::number(stationA.tcpPort())));
        xml.replace(attr("IpPort", "15021"), attr("IpPort", QByteArray::number(stationB.tcpPort())));
        xml.replace(attr("Device", "/tmp/quarvel-demo/ttyV0"), attr("Device", pty.a().toUtf8()));
        TestUtil::writeFile(path, xml);
        const QString settings = root.filePath(QStringLiteral("ConvSettings.ini"));
        // Web port 0 lets the server choose a free port, which is read back through Port() once
        // the server has started.
        TestUtil::writeFile(settings, TestUtil::readFile(settings).replace("Port=8080", "Port=0"));
    }
    QDir::setCurrent(root.path());
    // The configuration root is reset after the working folder changes, so the copied project is
    // the one used.
    ResetConfigRootForTests();

    auto ws = std::make_unique<TQuarvelModules>();
    ws->mainWindow->show();
    if (!TestUtil::waitFor([&] { return ws->mainWindow->Started(); }, 15000) || !ws->mainWindow->Web()) {
        std::fprintf(stderr, "the workstation or its web page did not start\n");
        return 2;
    }
    TConvField *field = ws->monitor->Field();
    const quint16 port = ws->mainWindow->Web()->Port();
    // Let the start-up journal reads and the first hours settle.
    runPhase(5, field);

    const QByteArray cookie = login(port);
    if (cookie.isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        return 2;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> streamsOpen{0};
    std::atomic<qint64> events{0}, reports{0}, reportBytes{0}, reportFailures{0};
    const QDateTime to = QDateTime::currentDateTime();
    // Each report client asks for a PDF of the last 24 hours up to the start time; the same query
    // is used for the whole run.
    const QByteArray query =
        "/api/report?name=" + QByteArray("Сводка").toPercentEncoding() +
        "&format=pdf&from=" + to.addDays(-1).toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toLatin1() +
        "&to=" + to.toString(QStringLiteral("yyyy-MM-ddTHH:mm")).toLatin1();
    auto startClients = [&] {
        std::vector<std::unique_ptr<QThread>> clients;
        // stop is cleared before the threads start, because the previous round left it set.
        stop = false;
        for (int i = 0; i < kStreamClients; ++i)
            clients.emplace_back(QThread::create([&] {
                QTcpSocket s;
                s.connectToHost(QStringLiteral("127.0.0.1"), port);
                if (!s.waitForConnected(5000))
                    return;
                s.write("GET /api/live HTTP/1.1\r\nHost: x\r\nCookie: " + cookie + "\r\n\r\n");
                // streamsOpen counts only clients whose connection succeeded and is still being
                // read.
                ++streamsOpen;
                while (!stop && s.state() == QAbstractSocket::ConnectedState)
                    if (s.waitForReadyRead(200))
                        events += s.readAll().count("data: ");
                --streamsOpen;
            }));
        for (int i = 0; i < kReportClients; ++i)
            clients.emplace_back(QThread::create([&] {
                while (!stop) {
                    QTcpSocket s;
                    s.connectToHost(QStringLiteral("127.0.0.1"), port);
                    if (!s.waitForConnected(5000))
                        return;
                    s.write("GET " + query + " HTTP/1.1\r\nHost: x\r\nCookie: " + cookie +
                            "\r\nConnection: close\r\n\r\n");
                    QByteArray data;
                    QElapsedTimer t;
                    t.start();
                    while (t.elapsed() < 60000 && s.state() == QAbstractSocket::ConnectedState)
                        if (s.waitForReadyRead(200))
                            data += s.readAll();
                    data += s.readAll();
                    // A download counts as a success only with a 200 status line and a body that
                    // contains %PDF; anything else counts as a failure.
                    if (data.startsWith("HTTP/1.1 200") && data.contains("%PDF")) {
                        ++reports;
                        reportBytes += data.size();
                    } else {
                        ++reportFailures;
                    }
                    // The pause runs in 50 ms steps so that stop ends it early; with pauseMs 0 the
                    // next download starts at once.
                    for (int waited = 0; waited < pauseMs && !stop; waited += 50)
                        QThread::msleep(50);
                }
            }));
        for (auto &c : clients)
            c->start();
        return clients;
    };
    // The join waits in 20 ms steps and runs the event loop between them, so the GUI thread keeps
    // serving while the clients wind down. A report client sees stop only after its current
    // download.
    auto stopClients = [&](std::vector<std::unique_ptr<QThread>> &clients) {
        stop = true;
        for (auto &c : clients)
            while (!c->wait(20))
                QCoreApplication::processEvents();
        clients.clear();
    };

    // Quiet and loaded slices alternate, so that what the machine's other users do falls on both alike.
    constexpr int kSlice = 5;
    // The default of 15 s gives 3 rounds of a 5 s quiet slice followed by a 5 s loaded slice;
    // anything under 10 s still runs one round.
    const int rounds = std::max(1, seconds / kSlice);
    std::vector<Phase> quiet, busy;
    const qint64 rssBefore = rssKb();
    qint64 peakRss = rssBefore;
    int streamsAtEnd = 0;
    for (int r = 0; r < rounds; ++r) {
        quiet.push_back(runPhase(kSlice, field));
        auto clients = startClients();
        busy.push_back(runPhase(kSlice, field));
        // Open streams are read before the clients are stopped, while they are still connected.
        streamsAtEnd = streamsOpen;
        stopClients(clients);
        peakRss = std::max(peakRss, busy.back().peakRssKb);
    }
    const qint64 rssAfter = rssKb();
    // The web page's only work on the GUI thread: copying the figures and operators at each tick.
    double tickMaxUs = 0, tickSumUs = 0;
    constexpr int kTicks = 1000;
    for (int i = 0; i < kTicks; ++i) {
        QElapsedTimer t;
        t.start();
        ws->mainWindow->Web()->Tick();
        const double us = t.nsecsElapsed() / 1000.0;
        tickMaxUs = std::max(tickMaxUs, us);
        tickSumUs += us;
    }
    // Lateness takes the worst slice; the poll rate takes the median slice, so a single disturbed
    // slice does not move it. With 3 slices the median is index 1.
    auto summary = [](std::vector<Phase> slices) {
        Phase p;
        std::vector<double> rates;
        for (const Phase &s : slices) {
            p.maxLateMs = std::max(p.maxLateMs, s.maxLateMs);
            p.p99LateMs = std::max(p.p99LateMs, s.p99LateMs);
            rates.push_back(s.pollRate);
        }
        std::sort(rates.begin(), rates.end());
        p.pollRate = rates[rates.size() / 2];
        return p;
    };
    const Phase idle = summary(quiet);
    Phase loaded = summary(busy);
    loaded.peakRssKb = peakRss;
    // A ratio of 0 means there was no polling at all in the quiet slices.
    const double ratio = idle.pollRate > 0 ? loaded.pollRate / idle.pollRate : 0;
    // Growth is measured from the memory before the first round to the highest peak seen in any
    // loaded slice.
    const double growthMb = (loaded.peakRssKb - rssBefore) / 1024.0;
    std::printf("seconds                    %d quiet and %d loaded in slices of %d, pause between a client's "
                "reports %d ms\n",
                rounds * kSlice, rounds * kSlice, kSlice, pauseMs);
    std::printf("GUI timer lateness max     idle %.1f ms, loaded %.1f ms (target <= 20 ms)\n", idle.maxLateMs,
                loaded.maxLateMs);
    std::printf("web copy at a GUI tick     mean %.0f us, max %.0f us over %d ticks\n", tickSumUs / kTicks,
                tickMaxUs, kTicks);
    std::printf("GUI timer lateness p99     idle %.1f ms, loaded %.1f ms\n", idle.p99LateMs,
                loaded.p99LateMs);
    std::printf("polling rate (median)      idle %.1f/s, loaded %.1f/s, ratio %.3f (target >= 0.95)\n",
                idle.pollRate, loaded.pollRate, ratio);
    std::printf("process memory             before %.1f MB, peak %.1f MB, after %.1f MB, growth %.1f MB "
                "(target < 50 MB)\n",
                rssBefore / 1024.0, loaded.peakRssKb / 1024.0, rssAfter / 1024.0, growthMb);
    std::printf("live streams               %d open at the end, %lld events (%.1f per client and second)\n",
                streamsAtEnd, static_cast<long long>(events.load()),
                events.load() / double(kStreamClients) / (rounds * kSlice));
    std::printf("reports                    %lld PDF downloads (%lld bytes), %lld failed\n",
                static_cast<long long>(reports.load()), static_cast<long long>(reportBytes.load()),
                static_cast<long long>(reportFailures.load()));
    // Acquisition stops before the workstation is destroyed.
    if (auto *f = ws->monitor->Field())
        f->StopAcquisition();
    ws.reset();
    // The working folder moves out of the temporary copy before that copy is removed.
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
