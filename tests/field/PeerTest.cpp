// Against independent peers: our master polls a pymodbus slave over TCP and over a pseudo-terminal;
// mbpoll, an independent master, polls the terminal simulator; and our master meets the simulator's
// faults. Acquisition runs on its real timer.

#include "FieldTestUtil.h"
#include "MultiReader.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TDravel.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"
#include "TestUtil.h"
#include "VesBus.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using FieldTest::Peer;
using FieldTest::PtyPair;

namespace {

// A terminal polled by one MultiReader that reads count registers of the given function from
// start; function, start and count take effect when BuildRequests creates the reader, so they are
// set before the field is started.
class ReaderDravel : public TDravel
{
public:
    MultiReader *reader = nullptr;
    int function = 4, start = 0, count = 8;
    // Builds the reader from the terminal's address, enabled flag and error count and moves it
    // into KeepRequest, keeping only the raw pointer it returns; DropRequests clears that pointer,
    // after which reg() gives 0xFFFF and valid() gives false.
    void BuildRequests() override
    {
        auto r = std::make_unique<MultiReader>(Address());
        r->Configure(function, start, count, Enabled());
        r->SetErrorLimit(ErrorCount());
        reader = KeepRequest(std::move(r));
    }
    // Only index 0 exists; any other index gives nullptr.
    VesReq *GetRequest(int index) const override { return index == 0 ? reader : nullptr; }
    void DropRequests() override { reader = nullptr; }
    // Reads register start + i; with no reader or a failed GetData the result is 0xFFFF, which
    // none of the values these tests expect equals.
    std::uint16_t reg(int i) const
    {
        std::uint16_t v = 0;
        return reader && reader->GetData(&v, function, start + i, 1) ? v : 0xFFFF;
    }
    bool valid() const { return reader && reader->valid(); }
};

// A field of one port with terminals at the given addresses.
struct PeerField
{
    TConvField field;
    // Address to terminal; the pointers point into the field's terminal collection, which holds
    // the terminals, and a repeated address would replace the map entry while the first terminal
    // stays in the field.
    std::map<int, ReaderDravel *> terms;

    void addTerms(std::initializer_list<int> addresses)
    {
        for (int a : addresses) {
            auto *t = field.Terms()->Add(std::make_unique<ReaderDravel>());
            t->SetAddress(a);
            terms[a] = t;
        }
    }
    // Adds the port by its collection name "mbtcp" and casts it to the TCP type; the 300 ms
    // receive time-out is what the "late 100" and "late 700" faults are measured against.
    void tcp(int port, std::initializer_list<int> addresses)
    {
        auto *p = static_cast<TVesPortMBTCP *>(field.Ports()->AddObjectItem(QStringLiteral("mbtcp")));
        p->SetIpPort(port);
        p->SetTickPacing(FieldTest::tickPacing());
        p->SetTimeoutReceive(300);
        p->SetTimeoutConnect(1000);
        addTerms(addresses);
    }
    // The RTU counterpart of tcp(), with the same 300 ms time-out and the device path of a
    // pseudo-terminal end.
    void rtu(const QString &device, std::initializer_list<int> addresses)
    {
        auto *p = static_cast<TVesPortMBRTU *>(field.Ports()->AddObjectItem(QStringLiteral("mbrtu")));
        p->SetDevice(device);
        p->SetTickPacing(FieldTest::tickPacing());
        p->SetTimeout(300);
        addTerms(addresses);
    }
    // Rebuild comes before StartAcquisition so the terminals' requests exist when polling starts.
    void start()
    {
        field.Rebuild();
        field.StartAcquisition();
    }
    // Waits until every terminal reports valid or timeoutMs passes; one invalid terminal keeps the
    // check false.
    bool allValid(int timeoutMs = 5000)
    {
        return TestUtil::waitFor(
            [&] {
                for (auto &[a, t] : terms)
                    if (!t->valid())
                        return false;
                return true;
            },
            timeoutMs);
    }
    // Waits until the terminal at this address reaches the wanted validity, in either direction,
    // so it serves both for losing and for regaining values.
    bool becomes(int address, bool valid, int timeoutMs)
    {
        return TestUtil::waitFor([&] { return terms[address]->valid() == valid; }, timeoutMs);
    }
};

// Uses a fixed port so the restarted slave in the resume test listens where the field's connection
// already points.
std::unique_ptr<Peer> pymodbusTcp(int port, const QString &units)
{
    return std::make_unique<Peer>(FieldTest::systemPython(),
                                  QStringList{FieldTest::pymodbusSlaveScript(), QStringLiteral("--tcp"),
                                              QString::number(port), QStringLiteral("--units"), units});
}

// Gives mbpoll up to 10 s and joins stdout and stderr, so values and error text such as an
// exception message are searched in one string.
QString runMbpoll(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("mbpoll"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// Values of the lines "[reg]: value" of mbpoll's output.
std::map<int, int> mbpollValues(const QString &out)
{
    std::map<int, int> v;
    // MultilineOption lets ^ match each line start, so "[5]: 11" anywhere in the output counts; a
    // repeated register keeps its last value.
    static const QRegularExpression re(QStringLiteral(R"(^\[(\d+)\]:\s+(-?\d+))"),
                                       QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        v[m.captured(1).toInt()] = m.captured(2).toInt();
    }
    return v;
}

} // namespace

TEST(PymodbusPeer, TcpReadsAndResumesAfterTheSlaveRestarts)
{
    const int port = FieldTest::freeTcpPort();
    auto slave = pymodbusTcp(port, QStringLiteral("1,2"));
    ASSERT_TRUE(slave->ok()) << slave->output().toStdString();
    PeerField f;
    f.tcp(port, {1, 2});
    f.start();
    ASSERT_TRUE(f.allValid()) << "both units answer";
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.terms[1]->reg(i), 1000 + i);
        EXPECT_EQ(f.terms[2]->reg(i), 2000 + i);
    }

    // Destroying the Peer ends the slave process while the field is still polling it.
    slave.reset(); // killed
    EXPECT_TRUE(f.becomes(1, false, 5000)) << "values are dropped when the connection fails";
    slave = pymodbusTcp(port, QStringLiteral("1,2"));
    ASSERT_TRUE(slave->ok());
    // 12 s leaves room for the port's reconnect attempts to find the restarted slave.
    EXPECT_TRUE(f.allValid(12000)) << "polling resumes by itself";
    EXPECT_EQ(f.terms[2]->reg(3), 2003);
}

TEST(PymodbusPeer, RtuOverPseudoTerminal)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Peer slave(FieldTest::systemPython(), {FieldTest::pymodbusSlaveScript(), QStringLiteral("--rtu"), pty.b(),
                                           QStringLiteral("--units"), QStringLiteral("1,7")});
    ASSERT_TRUE(slave.ok()) << slave.output().toStdString();
    PeerField f;
    f.rtu(pty.a(), {1, 7});
    // Set before f.start(), since BuildRequests reads function and start when it creates the
    // reader; reg(0) is then register 10 and reg(7) register 17.
    f.terms[7]->function = 3; // holding registers
    f.terms[7]->start = 10;
    f.start();
    ASSERT_TRUE(f.allValid());
    EXPECT_EQ(f.terms[1]->reg(7), 1007);
    EXPECT_EQ(f.terms[7]->reg(0), 7510);
    EXPECT_EQ(f.terms[7]->reg(7), 7517);
}

TEST(MbpollMaster, TermsimOverTcp)
{
    Peer sim(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1-2", "--static"});
    ASSERT_TRUE(sim.ok());
    // The simulator was told port 0; the port it actually took is the text after "tcp=" up to the
    // next space of its ready line.
    const QString port = sim.readyLine().section(QStringLiteral("tcp="), 1).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(sim.command(QStringLiteral("set 2 input 5 11 22 33")),
              QStringLiteral("ok set 2 input 5 11 22 33"));
    EXPECT_EQ(sim.command(QStringLiteral("set 2 holding 0 4660")).left(2), QStringLiteral("ok"));
    const QStringList base{"-m", "tcp", "-p", port, "-a", "2", "-0", "-1"};
    auto in = mbpollValues(runMbpoll(base + QStringList{"-t", "3", "-r", "5", "-c", "3", "127.0.0.1"}));
    EXPECT_EQ(in, (std::map<int, int>{{5, 11}, {6, 22}, {7, 33}}));
    auto hold = mbpollValues(runMbpoll(base + QStringList{"-t", "4", "-r", "0", "-c", "1", "127.0.0.1"}));
    EXPECT_EQ(hold[0], 4660);

    // mbpoll writes a holding register; the simulator keeps it.
    runMbpoll({"-m", "tcp", "-p", port, "-a", "1", "-0", "-t", "4", "-r", "2", "127.0.0.1", "777"});
    // A second mbpoll run writes register 2 of unit 1, and the simulator is asked for it directly
    // to confirm the write.
    EXPECT_EQ(sim.command(QStringLiteral("get 1 holding 2")), QStringLiteral("value 777"));

    // An exception fault on unit 2; mbpoll's report of it is expected to contain "Illegal data
    // address".
    sim.command(QStringLiteral("fault 2 exception 2"));
    EXPECT_TRUE(runMbpoll(base + QStringList{"-t", "3", "-r", "0", "-c", "2", "127.0.0.1"})
                    .contains(QStringLiteral("Illegal data address")));
}

TEST(MbpollMaster, TermsimOverPseudoTerminal)
{
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Peer sim(FieldTest::termsimPath(), {"--rtu", pty.a(), "--slaves", "3,4", "--static"});
    ASSERT_TRUE(sim.ok());
    sim.command(QStringLiteral("set 4 input 0 100 200"));
    const QStringList args{"-m", "rtu", "-b", "19200", "-P", "none", "-a", "4",    "-0",
                           "-1", "-t",  "3",  "-r",    "0",  "-c",   "2",  pty.b()};
    EXPECT_EQ(mbpollValues(runMbpoll(args)), (std::map<int, int>{{0, 100}, {1, 200}}));
    // Address 3 shares the line.
    QStringList three = args;
    // Index 7 is the value after "-a", so the same two-register read goes to address 3 on the
    // shared line; only the number of values is checked, as none were set for it.
    three[7] = QStringLiteral("3");
    EXPECT_EQ(mbpollValues(runMbpoll(three)).size(), 2u);
}

// ---- our master against the simulator's faults ----

namespace {
// SetUp gives each slave distinct inputs, 101..108 and 201..208, so values reaching the wrong
// terminal would show.
struct SimFaults : ::testing::TestWithParam<bool> // true: RTU on a pseudo-terminal, false: TCP
{
    std::unique_ptr<PtyPair> pty;
    std::unique_ptr<Peer> sim;
    PeerField f;

    void SetUp() override
    {
        QStringList args{"--slaves", "1-2", "--static"};
        // On RTU the simulator takes end b of the pseudo-terminal pair and the master end a.
        if (GetParam()) {
            pty = std::make_unique<PtyPair>();
            ASSERT_TRUE(pty->ok());
            args << "--rtu" << pty->b();
        } else {
            args << "--tcp"
                 << "0";
        }
        sim = std::make_unique<Peer>(FieldTest::termsimPath(), args);
        ASSERT_TRUE(sim->ok());
        sim->command(QStringLiteral("set 1 input 0 101 102 103 104 105 106 107 108"));
        sim->command(QStringLiteral("set 2 input 0 201 202 203 204 205 206 207 208"));
        if (GetParam())
            f.rtu(pty->a(), {1, 2});
        else
            f.tcp(sim->readyLine().section(QStringLiteral("tcp="), 1).toInt(), {1, 2});
        f.start();
        ASSERT_TRUE(f.allValid());
        // Register 7 is the last of the eight read, so this confirms a complete answer arrived
        // before any fault is applied.
        ASSERT_EQ(f.terms[1]->reg(7), 108);
    }
    // The fault makes slave 1's values go while slave 2 keeps its values.
    void expectLossOfSlave1(const QString &fault)
    {
        // The order is fault, loss of slave 1 with slave 2 still valid, fault cleared, recovery;
        // each fault starts from a recovered slave 1.
        ASSERT_EQ(sim->command(QStringLiteral("fault 1 ") + fault).left(2), QStringLiteral("ok"));
        EXPECT_TRUE(f.becomes(1, false, 4000)) << fault.toStdString();
        EXPECT_TRUE(f.terms[2]->valid()) << fault.toStdString();
        sim->command(QStringLiteral("fault 1 none"));
        EXPECT_TRUE(f.becomes(1, true, 4000)) << fault.toStdString() << ": back after the fault";
    }
};
} // namespace

TEST_P(SimFaults, UnusableAnswersAreFailedPollsNotPortFailures)
{
    QStringList faults{QStringLiteral("silent"), QStringLiteral("exception 4"), QStringLiteral("late 700")};
    // "crc" only on RTU, as Modbus TCP frames carry no CRC.
    if (GetParam())
        faults << QStringLiteral("crc");
    for (const QString &fault : faults)
        expectLossOfSlave1(fault);
    // After every fault the bus still reports connected: unusable answers count against the slave,
    // not the port.
    EXPECT_TRUE(f.field.GetBus(0)->GetStatus().connected);
}

TEST_P(SimFaults, ByteCountMismatchKeepsPayloadButNotValidity)
{
    sim->command(QStringLiteral("set 1 input 0 555"));
    sim->command(QStringLiteral("fault 1 bytecount"));
    EXPECT_TRUE(f.becomes(1, false, 4000));
    // Reads through the MultiReader itself, expecting the stored 555 even though the terminal is
    // no longer valid.
    EXPECT_EQ(f.terms[1]->reader->reg(0), 555) << "the payload was stored all the same";
}

TEST_P(SimFaults, LateButInTimeIsFine)
{
    // 100 ms late stays under the 300 ms time-out, so answers still count and the new value 99
    // arrives with validity kept.
    sim->command(QStringLiteral("fault 1 late 100"));
    sim->command(QStringLiteral("set 1 input 0 99"));
    EXPECT_TRUE(TestUtil::waitFor([&] { return f.terms[1]->reg(0) == 99; }, 3000));
    EXPECT_TRUE(f.terms[1]->valid());
}

INSTANTIATE_TEST_SUITE_P(Lines, SimFaults, ::testing::Values(true, false),
                         [](const auto &info) { return std::string(info.param ? "rtu" : "tcp"); });

TEST(SimFaultsTcp, DroppedConnectionIsReopened)
{
    Peer sim(FieldTest::termsimPath(), {"--tcp", "0", "--slaves", "1", "--static"});
    ASSERT_TRUE(sim.ok());
    PeerField f;
    f.tcp(sim.readyLine().section(QStringLiteral("tcp="), 1).toInt(), {1});
    // Created before start() so the first connection message is captured; at least two such lines
    // mean the connect plus the reconnect.
    FieldTest::LogCapture log;
    f.start();
    ASSERT_TRUE(f.allValid());
    sim.command(QStringLiteral("fault 1 drop"));
    EXPECT_TRUE(f.becomes(1, false, 4000));
    sim.command(QStringLiteral("fault 1 none"));
    EXPECT_TRUE(f.becomes(1, true, 10000)) << "reconnected after the wait";
    EXPECT_GE(log.lines().filter(QStringLiteral(" подключен")).size(), 2);
}
