// End to end: the terminal simulator serves both terminal families over Modbus TCP and over a
// pseudo-terminal; a field built from a field.xml fixture polls them on its own timer. Live values,
// the clock-setting frames seen by the simulator, journal hours in the hour queue, and writes.

#include "FieldTestUtil.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel.h"
#include "TFieldClock.h"
#include "TJournal.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"
#include "TVesPort.h"
#include "TVesPortCollection.h"
#include "TestUtil.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {
// termsim with every line it prints kept.
class Simulator
{
public:
    // The output handler is connected before start so that no line printed early is lost. ok()
    // needs a start within 5 s, then within 10 s either a "ready" line or the process leaving the
    // Running state; if it exits first, the final check fails on the empty ready line.
    explicit Simulator(const QStringList &args)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(FieldTest::termsimPath(), args);
        m_ok =
            m_process.waitForStarted(5000) &&
            TestUtil::waitFor(
                [this] { return !readyLine().isEmpty() || m_process.state() != QProcess::Running; }, 10000) &&
            !readyLine().isEmpty();
    }
    // Kills the simulator and waits up to 3 s, so that no process outlives the test.
    ~Simulator()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ok() const { return m_ok; }
    // Returns the first line starting with "ready", or an empty string if there is none yet.
    QString readyLine() const
    {
        for (const QString &l : m_lines)
            if (l.startsWith(QLatin1String("ready")))
                return l;
        return QString();
    }
    // Reads the first "tcp=N" in the ready line; 0 when it is absent or there is no ready line.
    int tcpPort() const
    {
        const auto m = QRegularExpression(QStringLiteral("tcp=(\\d+)")).match(readyLine());
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    QStringList linesStarting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : m_lines)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

private:
    QProcess m_process;
    QStringList m_lines;
    bool m_ok = false;
};

using Hour = std::tuple<int, int, int, int>;
// Year, month, day, hour in that order, so tuple comparison and std::set ordering follow time:
// rbegin() is the newest hour and EXPECT_LT means earlier.
Hour hourOf(const THourStat &s)
{
    return {s.Year, s.Month, s.Day, s.Hour};
}
Hour hourOf(const QDateTime &t)
{
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour()};
}

class TermFamilies : public ::testing::Test
{
protected:
    // The temporary directory becomes the working directory with a Project folder in it, for
    // writeField's Project/field.xml. The clock source is cleared and the field clock reset, so
    // each test starts on its own time. Every hour the statistics emit is kept under its conveyor
    // id.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        ResetConfigRootForTests();
        QDir(m_dir.path()).mkpath(QStringLiteral("Project"));
        TClock::setSource(nullptr);
        TFieldClock::Global().Reset();
        TStatQueues::SetHourSink([this](const TConvHourStat &s) { m_hours[s.ConvId].push_back(s.Stat); });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is removed before the fixture goes away.
        TStatQueues::SetHourSink(nullptr);
        QDir::setCurrent(m_oldCurrent);
        ResetConfigRootForTests();
    }
    // Fills the fixture's placeholders with the simulator's real TCP port and the serial device
    // path.
    void writeField(int tcpPort, const QString &device)
    {
        QByteArray xml = TestUtil::readFile(TestUtil::sourceDir() +
                                            QStringLiteral("/tests/field/fixtures/TermFamilies/field.xml"));
        xml.replace("@TCP_PORT@", QByteArray::number(tcpPort));
        xml.replace("@RTU_DEVICE@", device.toUtf8());
        ASSERT_TRUE(TestUtil::writeFile(m_dir.filePath(QStringLiteral("Project/field.xml")), xml));
    }
    static void setPacing(TConvField &field)
    {
        for (int i = 0; i < field.Ports()->Count(); ++i)
            field.Ports()->port(i)->SetTickPacing(FieldTest::tickPacing());
    }
    // Hours emitted for a conveyor, each once.
    std::set<Hour> hoursOf(int convId) const
    {
        // A std::set, so an hour emitted more than once is counted once.
        std::set<Hour> out;
        if (auto it = m_hours.find(convId); it != m_hours.end())
            for (const THourStat &s : it->second)
                out.insert(hourOf(s));
        return out;
    }

    QTemporaryDir m_dir;
    // Taken when the fixture is constructed, before SetUp changes the working directory, so
    // TearDown can restore it.
    QString m_oldCurrent = QDir::currentPath();
    std::map<int, std::vector<THourStat>> m_hours;
};
} // namespace

TEST_F(TermFamilies, SimulatorOverTcpAndPseudoTerminal)
{
    // Computer and terminals on one clock, half an hour from an hour change: the hour in progress and
    // the journal's newest hour stay put while the test looks at them.
    FieldTest::SharedClock clock(FieldTest::SharedClock::halfPastThisHour());
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok()) << "socat is needed for the pseudo-terminal pair";
    // Four terminals on one simulator, two families each in a normal and a "damaged" variant,
    // served both on TCP (port given as 0, the real port read back from the ready line) and on the
    // pty's b side. The field uses the a side.
    Simulator sim(
        QStringList{QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--rtu"), pty.b(),
                    QStringLiteral("--slaves"),
                    QStringLiteral("1:dravel-25,2:dravel-usd,3:dravel-25-damaged,4:dravel-usd-damaged"),
                    QStringLiteral("--update-ms"), QStringLiteral("200")} +
        clock.termsimArgs());
    ASSERT_TRUE(sim.ok());
    writeField(sim.tcpPort(), pty.a());

    TConvField field;
    // LoadField returns an error text; an empty one means the field loaded.
    ASSERT_EQ(field.LoadField().toStdString(), "");
    ASSERT_EQ(field.Terms()->Count(), 4);
    setPacing(field);
    field.Rebuild();
    // One port for the TCP line and one for the serial line.
    ASSERT_EQ(field.PortCount(), 2);
    field.StartAcquisition();
    field.TriggerTerms(TConvField::tkAll);

    auto conv = [&field](int i) { return field.Convs()->conveyer(i); };
    // Waits up to 30 s for every conveyor to have valid live values and a journal with a nonzero
    // ReadSerial, at least four clock frames seen by the simulator, and four hours for conveyor
    // 14.
    const bool done = TestUtil::waitFor(
        [&] {
            for (int i = 0; i < 4; ++i) {
                const TJournal *j = conv(i)->Term()->GetJournal();
                if (!conv(i)->Live().IsValid() || !j || j->ReadSerial() == 0)
                    return false;
            }
            return sim.linesStarting(QStringLiteral("clock ")).size() >= 4 && hoursOf(14).size() >= 4;
        },
        30000);
    // Taken after the wait, for the clock and hour checks below.
    const QDateTime now = clock.now();
    ASSERT_TRUE(done) << "live " << conv(0)->Live().IsValid() << conv(1)->Live().IsValid()
                      << conv(2)->Live().IsValid() << conv(3)->Live().IsValid() << ", clocks "
                      << sim.linesStarting(QStringLiteral("clock ")).join(QLatin1Char('|')).toStdString();

    // Live values of both families on both lines: the simulated belt runs at about 230 t/h.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(conv(i)->Live().Productivity, 100.0f);
        EXPECT_FLOAT_EQ(conv(i)->Live().Setpoint, 230.0f);
        // Bit 0 of the state must be set on every terminal.
        EXPECT_EQ(conv(i)->Live().State & 1, 1);
        EXPECT_GT(conv(i)->Term()->HourStat().FCounter, 0u) << "the terminal's current hour";
    }
    // The "dravel-usd" hour passed its check value and matches the computer's hour.
    EXPECT_EQ(hourOf(conv(1)->CurrentHour()), hourOf(now));

    // Each terminal's clock was set once by the build, to the computer's time.
    for (int a = 1; a <= 4; ++a) {
        // The trailing space keeps "clock 1 " from matching address 10 and up. Exactly one clock
        // frame per terminal is expected.
        const QStringList lines = sim.linesStarting(QStringLiteral("clock %1 ").arg(a));
        ASSERT_EQ(lines.size(), 1) << a;
        // section(' ', 2) takes everything from the third field on, the "yyyy-MM-dd hh:mm:ss"
        // part.
        const QDateTime set = QDateTime::fromString(lines[0].section(QLatin1Char(' '), 2),
                                                    QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        EXPECT_LE(std::abs(set.secsTo(now)), 60) << lines[0].toStdString();
    }

    // Journal hours: only complete past hours, newest first from the terminal; a damaged hour is left
    // out of the queue.
    TestUtil::waitFor(
        [&] { return hoursOf(11).size() >= 6 && hoursOf(12).size() >= 6 && hoursOf(13).size() >= 4; }, 10000);
    const Hour current = hourOf(now);
    // Conveyors 13 and 14 are the damaged ones and yield four hours instead of six.
    const std::pair<int, std::size_t> expected[] = {{11, 6}, {12, 6}, {13, 4}, {14, 4}};
    for (auto [convId, count] : expected) {
        SCOPED_TRACE(convId);
        const std::set<Hour> got = hoursOf(convId);
        EXPECT_EQ(got.size(), count);
        for (const Hour &h : got)
            EXPECT_LT(h, current);
        if (got.empty())
            continue;
        const auto [y, m, d, h] = *got.rbegin();
        const QDateTime newest(QDate(y, m, d), QTime(h, 0));
        const bool damaged = convId == 13 || convId == 14;
        // Two hours before the newest must be absent for a damaged conveyor and present once
        // otherwise; the hour just before the newest must be there in every case.
        EXPECT_EQ(got.count(hourOf(newest.addSecs(-2 * 3600))), damaged ? 0u : 1u);
        EXPECT_EQ(got.count(hourOf(newest.addSecs(-3600))), 1u);
    }
    for (const THourStat &s : m_hours[11]) {
        EXPECT_GE(s.Summ, 180.0);
        // Worked is either a full hour (3600 s) or 3000 s.
        EXPECT_TRUE(s.Worked == 3600 || s.Worked == 3000) << s.Worked;
    }

    // Command and parameter buttons: writes reach the terminals over TCP and over the serial line.
    conv(0)->SendCommand(7);
    conv(3)->SetParameter(12.5f);
    EXPECT_TRUE(TestUtil::waitFor(
        [&] {
            return sim.linesStarting(QStringLiteral("command 1 7")).size() == 1 &&
                   sim.linesStarting(QStringLiteral("setpoint 4 12.5")).size() == 1;
        },
        5000));
    EXPECT_TRUE(TestUtil::waitFor([&] { return conv(3)->Live().Setpoint == 12.5f; }, 5000));

    field.StopAcquisition();
}

TEST_F(TermFamilies, TotaliserWrapCountsAsProduction)
{
    // The statistics clock stands still inside one minute while the simulated totaliser passes
    // 999 999 999, then moves on to the next minute.
    auto now = std::make_shared<QDateTime>(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 30)));
    // The lambda holds the shared_ptr, so assigning *now later moves the clock it returns. The
    // field clock is reset after the source is set, so that it follows the new source.
    TClock::setSource([now] { return *now; });
    TFieldClock::Global().Reset();
    std::vector<TConvMinuteStat> minutes;
    TStatQueues::SetMinuteSink([&minutes](const TConvMinuteStat &m) { minutes.push_back(m); });

    Simulator sim({QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                   QStringLiteral("1:dravel-25-wrap"), QStringLiteral("--update-ms"), QStringLiteral("100")});
    ASSERT_TRUE(sim.ok());
    // /dev/null only fills the RTU placeholder; the serial port is deleted below.
    writeField(sim.tcpPort(), QStringLiteral("/dev/null"));
    TConvField field;
    ASSERT_EQ(field.LoadField().toStdString(), "");
    // Index 3 is deleted before index 2, so that deleting one does not shift the other.
    field.Terms()->Delete(3);
    field.Terms()->Delete(2);
    field.Ports()->Delete(1);
    setPacing(field);
    TConveyer *conv = field.Convs()->conveyer(0);
    // Set before Rebuild, which builds the field from the edited terms, ports and conveyor.
    conv->SetMinuteSpan(1);
    field.Rebuild();
    field.StartAcquisition();

    std::uint32_t first = 0;
    // first holds the first nonzero counter polled; the wrap shows as a later counter below it.
    const bool wrapped = TestUtil::waitFor(
        [&] {
            const std::uint32_t c = conv->PrevCounter();
            if (first == 0 && c != 0)
                first = c;
            return first != 0 && c < first;
        },
        15000);
    ASSERT_TRUE(wrapped) << "first " << first << ", now " << conv->PrevCounter();
    EXPECT_GE(first, 999999000u);
    const std::uint32_t last = conv->PrevCounter();
    // The accumulated weight must equal the counter difference from first to last across the wrap.
    EXPECT_EQ(conv->AccumulatedKg(), TConveyer::CounterDiff(first, last))
        << "every step counted, none dropped";
    EXPECT_GT(conv->AccumulatedKg(), 0u);
    // Below 10 000 kg rules out a wrap taken as a jump of about a billion.
    EXPECT_LT(conv->AccumulatedKg(), 10000u);

    field.StopAcquisition();
    // Read after StopAcquisition so that no later poll changes it.
    const std::uint32_t kg = conv->AccumulatedKg();
    *now = QDateTime(QDate(2024, 3, 15), QTime(10, 1, 0));
    // With the clock moved to the next minute, Process emits exactly one one-minute statistic.
    field.Process();
    ASSERT_EQ(minutes.size(), 1u);
    // Kilograms to tonnes, times 60 for a one-minute span: 50 kg gives 3.0.
    EXPECT_DOUBLE_EQ(minutes[0].Prod, kg * 0.001 * 60);
    EXPECT_EQ(minutes[0].Minute, 1);
    EXPECT_EQ(sim.linesStarting(QStringLiteral("clock 1 2024-03-15 10:00:30")).size(), 1)
        << "the clock frame carries the injected time";

    // The minute sink captures the local vector and the clock source holds now, so both are
    // cleared before the test ends.
    TStatQueues::SetMinuteSink(nullptr);
    TClock::setSource(nullptr);
}
