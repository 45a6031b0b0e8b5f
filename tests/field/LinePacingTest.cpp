// Pacing on real lines: an RTU bus on a serial line with real timing (the linetiming relay, the
// terminal simulator behind it), and a Modbus TCP line where one terminal answers far too late.

#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "MultiReader.h"
#include "TJournal25.h"
#include "TestUtil.h"
#include "VesBus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

using FieldTest::Peer;

namespace {

// A reader that counts its complete answers and its failed polls.
class CountingReader : public MultiReader
{
public:
    using MultiReader::MultiReader;
    int good = 0, bad = 0;
    void HandleResponse(const std::uint8_t *data, int length) override
    {
        const int before = pending();
        MultiReader::HandleResponse(data, length);
        if (pending() == 0 && before > 0)
            ++good;
        else
            ++bad;
    }
};

// The acquisition timer of the field, for one bus.
struct Ticker
{
    QTimer timer;
    explicit Ticker(VesBus &bus)
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&bus] { bus.Step(); });
        timer.start();
    }
};

struct Burst
{
    bool toSlave;
    qint64 first, last;
    int bytes;
};

std::vector<Burst> readBursts(const QString &path)
{
    std::vector<Burst> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression re(QStringLiteral(R"(^(M>S|S>M) (\d+) (\d+) (\d+)$)"));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const auto m = re.match(QString::fromLatin1(line));
        if (m.hasMatch())
            out.push_back({m.captured(1) == QLatin1String("M>S"), m.captured(2).toLongLong(),
                           m.captured(3).toLongLong(), m.captured(4).toInt()});
    }
    return out;
}

} // namespace

TEST(RtuLineTiming, AnswersEndAtOnceAndTheSilenceIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString master = dir.filePath(QStringLiteral("master"));
    const QString slave = dir.filePath(QStringLiteral("slave"));
    const QString logPath = dir.filePath(QStringLiteral("line.log"));
    Peer relay(FieldTest::linetimingPath(),
               {QStringLiteral("--baud"), QStringLiteral("19200"), QStringLiteral("--turnaround-ms"),
                QStringLiteral("5"), QStringLiteral("--log"), logPath, master, slave});
    ASSERT_TRUE(relay.ok());
    Peer sim(FieldTest::termsimPath(),
             {QStringLiteral("--rtu"), slave, QStringLiteral("--slaves"), QStringLiteral("1,2")});
    ASSERT_TRUE(sim.ok());

    MbRtuPort port(0, 19200, master);
    port.SetEventDriven(true);
    port.SetAnswerTimeout(300);
    VesBus bus(&port);
    CountingReader a(1), b(2);
    a.Configure(4, 0, 24, true);
    b.Configure(4, 0, 24, true);
    bus.AddRequest(&a);
    bus.AddRequest(&b);
    bus.Start();
    ASSERT_TRUE(bus.eventDriven());
    Ticker ticker(bus);
    ASSERT_TRUE(FieldTest::runLoopUntil([&] { return a.good + b.good >= 20; }, 10000))
        << a.good << " " << b.good << " " << a.bad << " " << b.bad;
    ticker.timer.stop();
    bus.Stop();
    EXPECT_EQ(a.bad + b.bad, 0);

    // The relay's log: every request that follows an answer starts no earlier than 3.5 characters
    // after the answer's last byte, and (the point of ending answers at once) well before a tick
    // would have ended the answer; the median gap is compared with a tick, single gaps may suffer
    // from a loaded machine.
    const std::vector<Burst> bursts = readBursts(logPath);
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < bursts.size(); ++i) {
        if (bursts[i].toSlave && !bursts[i - 1].toSlave)
            gaps.push_back(bursts[i].first - bursts[i - 1].last);
        // The relay's own pacing: an answer of 53 bytes ends no earlier than the turnaround and its
        // 53 characters of 11 bits at 19200 Bd after the end of the request.
        if (!bursts[i].toSlave && bursts[i - 1].toSlave && bursts[i].bytes == 53) {
            EXPECT_GE(bursts[i].last - bursts[i - 1].last, 5000 + 53 * 11 * 1000000LL / 19200);
        }
    }
    ASSERT_GE(gaps.size(), 15u);
    EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), port.SilenceUs());
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], 10000) << "a tick-paced master waits at least one 20 ms tick";
}

namespace {
class LateTerminal : public ::testing::TestWithParam<bool>
{
};
} // namespace

TEST_P(LateTerminal, HealthyTerminalsKeepTheirRateAndValues)
{
    // Three terminals on one connection; the second answers 1.5 s late, well after its 600 ms time-out
    // (counted in ticks, which a loaded machine stretches), so its answers reach the connection while
    // other answers are awaited.
    Peer sim(FieldTest::termsimPath(),
             {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"), QStringLiteral("1-3"),
              QStringLiteral("--late"), QStringLiteral("2:1500")});
    ASSERT_TRUE(sim.ok());
    const auto m = QRegularExpression(QStringLiteral("tcp=(\\d+)")).match(sim.readyLine());
    ASSERT_TRUE(m.hasMatch());

    MbTcpPort port(QStringLiteral("127.0.0.1"), m.captured(1).toInt(), true);
    port.SetEventDriven(!GetParam());
    port.SetTimeouts(1000, 900); // 30 ticks of 20 ms: 600 ms
    VesBus bus(&port);
    std::vector<std::unique_ptr<CountingReader>> readers;
    for (int unit = 1; unit <= 3; ++unit) {
        readers.push_back(std::make_unique<CountingReader>(unit));
        readers.back()->Configure(4, 0, 24, true);
        bus.AddRequest(readers.back().get());
    }
    bus.Start();
    Ticker ticker(bus);
    // Long enough for several late answers to land in the third terminal's window.
    ASSERT_TRUE(FieldTest::runLoopUntil([&] { return readers[1]->bad >= 5; }, 15000));
    ticker.timer.stop();

    const int rounds = readers[1]->bad;
    for (int i : {0, 2}) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(readers[i]->bad, 0) << "no failed poll of a healthy terminal";
        EXPECT_GE(readers[i]->good, rounds - 1) << "one valid answer per round";
        EXPECT_TRUE(readers[i]->valid());
    }
    EXPECT_EQ(readers[1]->good, 0);
    EXPECT_FALSE(readers[1]->valid());
    bus.Stop();
}

INSTANTIATE_TEST_SUITE_P(Pacing, LateTerminal, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Ticks" : "Events"; });

namespace {
QString countingSlaveScript()
{
    return TestUtil::sourceDir() + QStringLiteral("/tests/field/peers/counting_slave.py");
}

// When the slave saw a unit's requests, in ms of its own clock.
std::vector<double> requestTimes(Peer &slave, int unit)
{
    std::vector<double> out;
    const QStringList words = slave.command(QStringLiteral("times %1").arg(unit)).split(QLatin1Char(' '));
    for (qsizetype i = 1; i < words.size(); ++i)
        out.push_back(words[i].toDouble());
    return out;
}

double slaveNow(Peer &slave)
{
    return slave.command(QStringLiteral("now")).section(QLatin1Char(' '), 1).toDouble();
}

double requestsPerSecond(Peer &slave, int unit, double fromMs, double toMs)
{
    const QString reply = slave.command(QStringLiteral("count %1 %2 %3").arg(unit).arg(fromMs).arg(toMs));
    return reply.section(QLatin1Char(' '), 1).toDouble() * 1000.0 / (toMs - fromMs);
}
} // namespace

// A terminal answering long after its time-out, polled for its live values and for its journal,
// used to take most of its line's time: the two healthy terminals beside it fell to a fiftieth of
// their rate. Held back, it may cost them no more than a tenth, counted by the slave itself over a
// whole hold (from one try of the failing terminal to the next).
TEST(SlowTerminal, OthersKeepTheirRate)
{
    Peer slave(FieldTest::systemPython(),
               {countingSlaveScript(), QStringLiteral("--units"), QStringLiteral("1,2,3")});
    ASSERT_TRUE(slave.ok());
    MbTcpPort port(QStringLiteral("127.0.0.1"), slave.tcpPort(), true);
    port.SetEventDriven(!FieldTest::tickPacing());
    port.SetTimeouts(1000, 500);
    VesBus bus(&port);
    std::vector<std::unique_ptr<MultiReader>> live;
    std::vector<std::unique_ptr<TJournal25>> journals;
    for (int unit = 1; unit <= 3; ++unit) {
        live.push_back(std::make_unique<MultiReader>(unit));
        live.back()->Configure(4, 0, 24, true);
        bus.AddRequest(live.back().get());
        journals.push_back(std::make_unique<TJournal25>(unit, 6, 0));
        journals.back()->Restart();
        bus.AddRequest(journals.back().get());
    }
    bus.Start();
    Ticker ticker(bus);
    ASSERT_TRUE(FieldTest::runLoopUntil(
        [&] {
            return journals[0]->CompletedReads() > 0 && journals[1]->CompletedReads() > 0 &&
                   journals[2]->CompletedReads() > 0 && live[2]->valid();
        },
        5000));

    const auto healthyRates = [&](double fromMs, double toMs) {
        return std::array<double, 2>{requestsPerSecond(slave, 1, fromMs, toMs),
                                     requestsPerSecond(slave, 2, fromMs, toMs)};
    };
    const double baselineFrom = slaveNow(slave);
    FieldTest::runLoopUntil([] { return false; }, 2000);
    const double baselineTo = slaveNow(slave);
    const auto baseline = healthyRates(baselineFrom, baselineTo);

    // From now on the third terminal answers 800 ms late, after its time-out, and its journal is due.
    ASSERT_EQ(slave.command(QStringLiteral("slow 3 800")), QStringLiteral("ok"));
    journals[2]->Restart();
    const double slowFrom = slaveNow(slave);
    // A hold of at least 7 s, ended by the next try.
    double holdFrom = 0, holdTo = 0;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    ASSERT_TRUE(FieldTest::runLoopUntil(
        [&] {
            // Asked seldom: waiting for the slave's reply holds up the event loop that drives the bus.
            if (holdTo > 0)
                return true;
            if (sinceAsked.elapsed() < 1000)
                return false;
            sinceAsked.restart();
            const auto t = requestTimes(slave, 3);
            for (std::size_t i = 1; i < t.size(); ++i) {
                if (t[i - 1] > slowFrom && t[i] - t[i - 1] >= 7000) {
                    holdFrom = t[i - 1];
                    holdTo = t[i];
                    return true;
                }
            }
            return false;
        },
        40000));
    ticker.timer.stop();
    EXPECT_FALSE(live[2]->valid());
    EXPECT_TRUE(journals[2]->isActive() && journals[2]->CompletedReads() == 0) << "its journal waits";
    const auto held = healthyRates(holdFrom, holdTo);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i + 1);
        EXPECT_GT(baseline[i], 0);
        EXPECT_GE(held[i], 0.9 * baseline[i]) << "requests per second, against " << baseline[i] << " before";
        EXPECT_TRUE(live[i]->valid());
    }
    bus.Stop();
}
