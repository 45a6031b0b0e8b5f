// The field model: collections and their labels, published properties, field.xml, build, links, the
// live port setters, the acquisition tick and the timetable.

#include "ComPort.h"
#include "FieldTestUtil.h"
#include "MbRtuPort.h"
#include "MbTcpPort.h"
#include "MultiReader.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel25.h"
#include "TDravelUsd.h"
#include "TFieldClock.h"
#include "TSrConfigPaths.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"
#include "TWinMessage.h"
#include "TestUtil.h"
#include "VesBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A terminal driver with one reader on its port, recording what the field asks of it.
class ProbeDravel : public TDravel
{
public:
    // Set by BuildRequests and cleared by DropRequests, so a test can see whether the driver still
    // holds a request after the field frees them.
    MultiReader *reader = nullptr;
    // Counts the acquisition cycles that asked this terminal to read; the acquisition tests
    // compare it against the number of ticks.
    int readValues = 0;
    // Each Trigger call appends its flags in call order, so tests can compare the exact sequence,
    // for example {-1, 2} for tkAll followed by tkJournal.
    std::vector<int> triggers;
    int forced = 0;

    // Makes exactly one reader from the driver's own Address, Enabled and ErrorCount settings, so
    // a test can tell which bus received which terminal's request.
    void BuildRequests() override
    {
        auto r = std::make_unique<MultiReader>(Address());
        r->Configure(4, 0, 8, Enabled());
        r->SetErrorLimit(ErrorCount());
        // KeepRequest takes over the unique_ptr and returns a raw pointer; the driver owns the
        // reader, and this pointer is only an observer of it.
        reader = KeepRequest(std::move(r));
    }
    // Only index 0 yields a request, and it is null once the requests are dropped.
    VesReq *GetRequest(int index) const override { return index == 0 ? reader : nullptr; }
    void DropRequests() override { reader = nullptr; }
    void ReadValues() override { ++readValues; }
    void Trigger(int flags) override { triggers.push_back(flags); }
    void ForceJournal() override { ++forced; }
};

// The collection takes ownership through the unique_ptr, and the typed pointer it returns lets the
// test go on configuring the item.
template<class T> T *addItem(TSrCollection *c)
{
    return c->Add(std::make_unique<T>());
}

// Receives the window messages a processing cycle posts.
class MessageSink : public QObject
{
public:
    QList<int> messages;

protected:
    // Other event types are ignored, so only TWinMessage posts count. They arrive through the
    // posted-event queue, which is why the acquisition test calls sendPostedEvents before it reads
    // the list.
    void customEvent(QEvent *e) override
    {
        if (e->type() == TWinMessage::eventType())
            messages << static_cast<TWinMessage *>(e)->message();
    }
};

// Collects names in the order properties() yields them, so the comparison also checks the
// published order.
QStringList propertyNames(const TSrObject &o)
{
    QStringList names;
    for (const auto &p : o.properties())
        names << p.name;
    return names;
}

// A missing property yields a marker that no real value equals, so the mismatch is visible in the
// failure output. String properties come back as text; any other kind is read as an ordinal and
// printed as a number.
QString propertyText(const TSrObject &o, const QString &name)
{
    const TPropInfo *p = o.properties().find(name);
    if (!p)
        return QStringLiteral("<none>");
    if (p->kind == TPropKind::String)
        return p->getString(o);
    return QString::number(p->getOrdinal(o));
}

} // namespace

TEST(FieldModel, CollectionLabelsMakeTheirClasses)
{
    TConvField field;
    // Each case adds an item by label and checks both the class made and the label written back.
    // An unknown label still makes the base class of the collection, but its label reads back
    // empty. A conveyor accepts any label and always reads back as "conveyer".
    struct Case
    {
        TSrCollection *collection;
        QString label, className, labelBack;
    } cases[] = {
        {field.Ports(), QStringLiteral("mbrtu"), QStringLiteral("TVesPortMBRTU"), QStringLiteral("mbrtu")},
        {field.Ports(), QStringLiteral("MBTCP"), QStringLiteral("TVesPortMBTCP"), QStringLiteral("mbtcp")},
        {field.Ports(), QStringLiteral("modem"), QStringLiteral("TVesPort"), QString()},
        {field.Terms(), QStringLiteral("dravel-25"), QStringLiteral("TDravel25"),
         QStringLiteral("dravel-25")},
        {field.Terms(), QStringLiteral("dravel-usd"), QStringLiteral("TDravelUsd"),
         QStringLiteral("dravel-usd")},
        {field.Terms(), QStringLiteral("dravel-15"), QStringLiteral("TDravel"), QString()},
        {field.Convs(), QStringLiteral("conveyer"), QStringLiteral("TConveyer"), QStringLiteral("conveyer")},
        {field.Convs(), QStringLiteral("belt"), QStringLiteral("TConveyer"), QStringLiteral("conveyer")},
    };
    for (const auto &c : cases) {
        TSrObject *item = c.collection->AddObjectItem(c.label);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->className(), c.className) << c.label.toStdString();
        EXPECT_EQ(c.collection->GetItemLabel(item), c.labelBack) << c.label.toStdString();
    }
}

// The expected values are the defaults of freshly made objects, listed in the same order as the
// names.
TEST(FieldModel, PublishedPropertiesInOrderWithInitialValues)
{
    TVesPortMBRTU rtu;
    TVesPortMBTCP tcp;
    TDravel25 d25;
    TDravelUsd usd;
    TConveyer conv;
    struct Case
    {
        const TSrObject *object;
        QStringList names, values;
    } cases[] = {
        {&rtu,
         {"SleepTime", "TickPacing", "ComNo", "Baud", "Timeout", "Device"},
         {"0", "0", "0", "19200", "600", ""}},
        {&tcp,
         {"SleepTime", "TickPacing", "IpAddr", "IpPort", "TimeoutConnect", "TimeoutReceive", "NoDelay",
          "RequestSpacing"},
         {"0", "0", "127.0.0.1", "502", "3000", "1000", "0", "20"}},
        {&d25,
         {"PortId", "Address", "ErrorCount", "Enabled", "JournalSize", "ReducedSize", "SyncTime", "StatMode"},
         {"1", "1", "1", "1", "72", "3", "1", "1"}},
        {&usd,
         {"PortId", "Address", "ErrorCount", "Enabled", "Journal", "SyncTime", "ConfigReg"},
         {"1", "1", "1", "1", "72", "0", "0"}},
        {&conv, {"ConvId", "TermId", "Title", "SaveHour", "MinuteSpan"}, {"0", "0", "Конвейер", "1", "0"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(propertyNames(*c.object), c.names) << c.object->className().toStdString();
        QStringList values;
        for (const auto &n : c.names)
            values << propertyText(*c.object, n);
        EXPECT_EQ(values, c.values) << c.object->className().toStdString();
    }
    // The field itself publishes only its three collections.
    TConvField field;
    EXPECT_EQ(propertyNames(field), (QStringList{"Ports", "Terms", "Convs"}));
}

TEST(FieldModel, SettersClampAndNormalise)
{
    TConveyer conv;
    // Each pair is {set, read}. Spans snap upward to the next allowed value: 9 becomes 10, 11
    // becomes 12, 13 becomes 15 and 16 becomes 20. Negatives become 0 and anything above 30 is
    // capped at 30.
    const int spans[][2] = {{-3, 0},  {0, 0},   {1, 1},   {7, 7},   {8, 8},  {9, 10},
                            {11, 12}, {13, 15}, {16, 20}, {21, 30}, {45, 30}};
    for (const auto &s : spans) {
        conv.SetMinuteSpan(s[0]);
        EXPECT_EQ(conv.MinuteSpan(), s[1]) << s[0];
    }
    conv.SetConvId(-4);
    EXPECT_EQ(conv.ConvId(), 0);
    TVesPortMBRTU rtu;
    // Negative sleep and baud values are clamped to zero rather than rejected.
    rtu.SetSleepTime(-1);
    rtu.SetBaud(-9600);
    EXPECT_EQ(rtu.SleepTime(), 0);
    EXPECT_EQ(rtu.Baud(), 0);
}

namespace {
// A field file in a temporary configuration root that is the working folder.
struct ProjectFolder : ::testing::Test
{
    // Removed together with its files when the fixture is destroyed, after TearDown has moved the
    // working folder away from it.
    QTemporaryDir dir;
    QString oldCurrent = QDir::currentPath();
    // field.xml is looked up under Project in the configuration root. The root is reset after the
    // working folder changes, so it is worked out again from the temporary folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        QDir(dir.path()).mkpath(QStringLiteral("Project"));
    }
    // Restoring the old folder and resetting the root again keeps later tests away from a folder
    // that is about to be deleted.
    void TearDown() override
    {
        QDir::setCurrent(oldCurrent);
        ResetConfigRootForTests();
    }
    QString fieldFile() const { return dir.filePath(QStringLiteral("Project/field.xml")); }
};
} // namespace

// The inner block destroys the saved field before the file is read back, so the load cannot share
// any state with it.
TEST_F(ProjectFolder, FieldFileRoundTrip)
{
    {
        TConvField field;
        auto *rtu = static_cast<TVesPortMBRTU *>(field.Ports()->AddObjectItem(QStringLiteral("mbrtu")));
        rtu->SetComNo(1);
        rtu->SetTickPacing(true);
        field.Ports()->AddObjectItem(QStringLiteral("mbtcp"));
        field.Terms()->AddObjectItem(QStringLiteral("dravel-25"));
        auto *usd = static_cast<TDravelUsd *>(field.Terms()->AddObjectItem(QStringLiteral("dravel-usd")));
        usd->SetPortId(2);
        auto *conv = static_cast<TConveyer *>(field.Convs()->AddObjectItem(QStringLiteral("conveyer")));
        conv->SetConvId(1);
        conv->SetTermId(1);
        // An empty string means success; failures are reported as text.
        EXPECT_EQ(field.SaveField(), QString());
    }
    const QString text = QString::fromLocal8Bit(TestUtil::readFile(fieldFile()));
    // Each collection numbers its items from 1. The class attribute is the label, and attributes
    // follow the published property order. The RTU line ends at Timeout, so the empty Device
    // attribute that may follow is not checked.
    const char *items[] = {
        R"(<Item id="1" class="mbrtu" SleepTime="0" TickPacing="1" ComNo="1" Baud="19200" Timeout="600")",
        R"(<Item id="2" class="mbtcp" SleepTime="0" TickPacing="0" IpAddr="127.0.0.1" IpPort="502" TimeoutConnect="3000" TimeoutReceive="1000" NoDelay="0" RequestSpacing="20")",
        R"(<Item id="1" class="dravel-25" PortId="1" Address="1" ErrorCount="1" Enabled="1" JournalSize="72" ReducedSize="3" SyncTime="1" StatMode="1")",
        R"(<Item id="2" class="dravel-usd" PortId="2" Address="1" ErrorCount="1" Enabled="1" Journal="72" SyncTime="0" ConfigReg="0")",
    };
    for (const char *item : items)
        EXPECT_TRUE(text.contains(QString::fromUtf8(item))) << item << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Field ")));

    TConvField loaded;
    EXPECT_EQ(loaded.LoadField(), QString());
    // Counts are asserted first because the lines below index into the collections.
    ASSERT_EQ(loaded.Ports()->Count(), 2);
    ASSERT_EQ(loaded.Terms()->Count(), 2);
    ASSERT_EQ(loaded.Convs()->Count(), 1);
    EXPECT_EQ(loaded.Ports()->port(0)->className(), QStringLiteral("TVesPortMBRTU"));
    EXPECT_EQ(static_cast<TVesPortMBRTU *>(loaded.Ports()->port(0))->ComNo(), 1);
    EXPECT_TRUE(loaded.Ports()->port(0)->TickPacing());
    EXPECT_FALSE(loaded.Ports()->port(1)->TickPacing());
    // GetTerm counts from 0, so index 1 is the dravel-usd item that was saved with PortId 2.
    EXPECT_EQ(loaded.Terms()->GetTerm(1)->PortId(), 2);
    // The title was never set, so the default text survived the save and the load.
    EXPECT_EQ(loaded.Convs()->conveyer(0)->Title(), QStringLiteral("Конвейер"));
}

// The saved field is empty, so after the Convs element is cut out the file holds no terminals and
// no conveyors.
TEST_F(ProjectFolder, ReloadLeavesNoConveyorOnAFreedTerminal)
{
    TConvField field;
    ASSERT_EQ(field.SaveField(), QString());
    // A file without conveyors: the conveyors stay, the terminals are read anew (here: none).
    QString text = QString::fromLocal8Bit(TestUtil::readFile(fieldFile()));
    // The pattern removes either form of the element: one with content between its tags, or a
    // self-closing one.
    text.remove(QRegularExpression(QStringLiteral("<Convs.*</Convs>|<Convs[^>]*/>"),
                                   QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(text.contains(QStringLiteral("Convs")));
    ASSERT_TRUE(TestUtil::writeFile(fieldFile(), text.toLocal8Bit()));
    // A terminal and a conveyor linked to it (TermId 1 is the first terminal) exist before the
    // reload, so the test can check that the reload breaks the link.
    addItem<TDravel>(field.Terms());
    auto *conv = addItem<TConveyer>(field.Convs());
    conv->SetTermId(1);
    field.LinkConveyors();
    ASSERT_NE(conv->Term(), nullptr);
    EXPECT_EQ(field.LoadField(), QString());
    // The conveyor comes through the load because the file has no Convs element. The terminals are
    // replaced by the file's empty list, and the pointer to the freed terminal is cleared.
    ASSERT_EQ(field.Convs()->Count(), 1);
    EXPECT_EQ(field.Terms()->Count(), 0);
    EXPECT_EQ(conv->Term(), nullptr);
}

TEST_F(ProjectFolder, MissingOrEmptyFieldFileGivesNoPortsAndNoTimer)
{
    TConvField field;
    // LoadField returns error text for a missing file instead of throwing.
    EXPECT_FALSE(field.LoadField().isEmpty()) << "a missing file is reported";
    field.Rebuild();
    EXPECT_EQ(field.PortCount(), 0);
    // With no ports built, starting acquisition leaves the timer off.
    field.StartAcquisition();
    EXPECT_FALSE(field.AcquisitionRunning());
    // Bus indexes are checked, and an out-of-range index throws.
    EXPECT_THROW(field.GetBus(0), std::out_of_range);
}

TEST(FieldModel, BuildRegistersRequestsWithTheirBuses)
{
    TConvField field;
    // The modem label makes the base TVesPort, which becomes a port that never answers.
    field.Ports()->AddObjectItem(QStringLiteral("modem")); // inert port
    // PortId counts from 1. The default of 1 places a terminal on bus 0, and PortId 2 places it on
    // bus 1.
    addItem<TVesPortMBTCP>(field.Ports());
    auto *onInert = addItem<ProbeDravel>(field.Terms());
    auto *onTcp = addItem<ProbeDravel>(field.Terms());
    onTcp->SetPortId(2);
    auto *nowhere = addItem<ProbeDravel>(field.Terms());
    // Only two ports exist, so PortId 7 matches no bus. The request is still counted, but no bus
    // holds it.
    nowhere->SetPortId(7);
    field.Build();

    ASSERT_EQ(field.PortCount(), 2);
    EXPECT_EQ(field.RequestCount(), 3) << "the request of a terminal without a port is kept";
    EXPECT_EQ(field.GetBus(0)->request(0), onInert->reader);
    EXPECT_EQ(field.GetBus(1)->request(0), onTcp->reader);
    // Two of the three requests are on buses; the third belongs to the terminal that has no port.
    EXPECT_EQ(field.GetBus(0)->requestCount() + field.GetBus(1)->requestCount(), 2);
    EXPECT_NE(dynamic_cast<MbTcpPort *>(field.GetPort(1)), nullptr);
    // Building also links each port item to its running bus; Clear unlinks it again, as checked
    // further down.
    EXPECT_EQ(field.Ports()->port(1)->bus(), field.GetBus(1));
    try {
        field.GetBus(2);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "Invalid bus index");
    }

    // The inert port answers every request with nothing: the reader never gets values.
    field.GetBus(0)->Start();
    // Ten steps against a port that never answers leave at least five polls outstanding and the
    // reader without a valid value.
    for (int i = 0; i < 10; ++i)
        field.GetBus(0)->Step();
    EXPECT_GE(onInert->reader->pending(), 5);
    EXPECT_FALSE(onInert->reader->valid());

    // Clear frees the buses and the requests, calls DropRequests on each driver, and unlinks the
    // port items.
    field.Clear();
    EXPECT_EQ(field.PortCount(), 0);
    EXPECT_EQ(field.RequestCount(), 0);
    EXPECT_EQ(onInert->reader, nullptr) << "drivers forget the freed requests";
    EXPECT_EQ(field.Ports()->port(1)->bus(), nullptr);

    field.Build();
    // If the second build added to the first, bus 1 would hold two requests; the check below
    // expects exactly one.
    field.Build(); // a second build replaces the first
    EXPECT_EQ(field.PortCount(), 2);
    EXPECT_EQ(field.GetBus(1)->requestCount(), 1);
}

TEST(FieldModel, ConveyorsLinkByPositionAndRelinkOnDelete)
{
    TConvField field;
    ProbeDravel *t[3];
    for (auto &term : t)
        term = addItem<ProbeDravel>(field.Terms());
    auto *c0 = addItem<TConveyer>(field.Convs());
    auto *c2 = addItem<TConveyer>(field.Convs());
    auto *c9 = addItem<TConveyer>(field.Convs());
    c0->SetTermId(0);
    c2->SetTermId(2);
    c2->SetConvId(12);
    c9->SetTermId(9);
    // TermId is a 1-based position in the terminal list. 0 and 9 match no terminal, and 2 matches
    // t[1].
    field.LinkConveyors();
    EXPECT_EQ(c0->Term(), nullptr);
    EXPECT_EQ(c2->Term(), t[1]);
    EXPECT_EQ(c9->Term(), nullptr);
    // Deleting a terminal relinks the conveyors by position, so TermId 2 now resolves to the
    // terminal that was third.
    field.Terms()->Delete(0);
    EXPECT_EQ(c2->Term(), t[2]) << "position 2 is now the former third terminal";
    EXPECT_EQ(field.Convs()->FindByConvId(12), c2);
    EXPECT_EQ(field.Convs()->FindByConvId(5), nullptr);
    // Two terminals remain, so 0-based index 2 is past the end and yields null.
    EXPECT_EQ(field.Terms()->GetTerm(2), nullptr);
}

// Changing the sleep time on the item also updates the pause of a bus that is already built: 10000
// ms gives 166 ticks and 100 ms gives 3.
TEST(FieldModel, SleepTimeReachesTheRunningBus)
{
    TConvField field;
    auto *item = addItem<TVesPortMBTCP>(field.Ports());
    field.Build();
    item->SetSleepTime(10000);
    EXPECT_EQ(item->SleepTime(), 10000);
    EXPECT_EQ(field.GetBus(0)->pauseTicks(), 166);
    item->SetSleepTime(100);
    EXPECT_EQ(field.GetBus(0)->pauseTicks(), 3);
}

// TCP setters act on the built port directly. The address is set before Build, so the port starts
// at it, using the default port 502.
TEST(FieldModel, TcpSettersActOnTheRunningPort)
{
    TConvField field;
    auto *item = addItem<TVesPortMBTCP>(field.Ports());
    item->SetIpAddr(QStringLiteral("10.0.0.5"));
    field.Build();
    auto *port = dynamic_cast<MbTcpPort *>(field.GetPort(0));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->endpoint(), QStringLiteral("10.0.0.5:502"));
    // The item stores the empty address, but the running port keeps its last valid endpoint.
    item->SetIpAddr(QString());
    EXPECT_EQ(item->IpAddr(), QString());
    EXPECT_EQ(port->endpoint(), QStringLiteral("10.0.0.5:502")) << "an empty address keeps the running one";
    item->SetIpPort(1502);
    EXPECT_EQ(port->endpoint(), QStringLiteral("10.0.0.5:1502"));
    // Timeouts become ticks at 30 ms each: 300 ms gives 10 ticks and 900 ms gives 30. A receive
    // timeout under one tick, such as 10 ms, leaves the running value as it was.
    item->SetTimeoutReceive(300);
    EXPECT_EQ(port->answerTimeoutTicks(), 10);
    item->SetTimeoutReceive(10);
    EXPECT_EQ(port->answerTimeoutTicks(), 10) << "below one tick keeps the running value";
    item->SetTimeoutConnect(900);
    EXPECT_EQ(port->connectLimitTicks(), 30);
}

TEST_F(ProjectFolder, FileWithoutPacingPollsEventDriven)
{
    // A field.xml written before the pacing setting existed.
    {
        TConvField old;
        auto *port = addItem<TVesPortMBTCP>(old.Ports());
        port->SetTickPacing(true);
        ASSERT_EQ(old.SaveField(), QString());
    }
    QString text = QString::fromLocal8Bit(TestUtil::readFile(fieldFile()));
    ASSERT_TRUE(text.contains(QStringLiteral(" TickPacing=\"1\"")));
    // Removing the attribute makes the file look as if it were written before the setting existed;
    // on load the setting falls back to false.
    text.remove(QStringLiteral(" TickPacing=\"1\""));
    ASSERT_TRUE(TestUtil::writeFile(fieldFile(), text.toLocal8Bit()));
    TConvField field;
    EXPECT_EQ(field.LoadField(), QString());
    ASSERT_EQ(field.Ports()->Count(), 1);
    EXPECT_FALSE(field.Ports()->port(0)->TickPacing());
    field.Build();
    // Without tick pacing the port is event-driven. The default RequestSpacing of 20 ms shows up
    // as 20000 microseconds.
    EXPECT_TRUE(field.GetPort(0)->eventDriven());
    EXPECT_EQ(field.GetPort(0)->SpacingUs(), 20000);
}

TEST(FieldModel, PacingAndSpacingReachTheRunningPort)
{
    TConvField field;
    auto *item = addItem<TVesPortMBTCP>(field.Ports());
    addItem<ProbeDravel>(field.Terms());
    item->SetTickPacing(true);
    // The pacing is set before Build, so the port starts tick-paced and the bus takes the same
    // mode when Start is called.
    field.Build();
    VesPort *port = field.GetPort(0);
    EXPECT_FALSE(port->eventDriven());
    field.Start();
    EXPECT_FALSE(field.GetBus(0)->eventDriven());
    // Changing the pacing while running switches the port and restarts the bus in the new mode.
    item->SetTickPacing(false);
    EXPECT_TRUE(port->eventDriven());
    EXPECT_TRUE(field.GetBus(0)->eventDriven()) << "the bus restarts with the new pacing";
    // Spacing is stored in milliseconds and handed to the port in microseconds: 50 gives 50000. A
    // negative value becomes 0 on both the item and the port.
    item->SetRequestSpacing(50);
    EXPECT_EQ(port->SpacingUs(), 50000);
    item->SetRequestSpacing(-3);
    EXPECT_EQ(item->RequestSpacing(), 0);
    EXPECT_EQ(port->SpacingUs(), 0);
    // Stopped explicitly because the field was started.
    field.Stop();
}

TEST(FieldModel, BaudChangeReopensTheLineOnlyWhenItChanges)
{
    FieldTest::PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TConvField field;
    auto *item = addItem<TVesPortMBRTU>(field.Ports());
    // The device path points the line at one end of a pseudo-terminal pair, so no serial hardware
    // is needed.
    item->SetDevice(pty.a());
    item->SetTimeout(15);
    addItem<ProbeDravel>(field.Terms());
    field.Build();
    // A 15 ms timeout is below the 30 ms tick and rounds down to zero. Setting 0 afterwards leaves
    // the port unchanged.
    EXPECT_EQ(static_cast<MbRtuPort *>(field.GetPort(0))->answerTimeoutTicks(), 0) << "15 ms is zero ticks";
    item->SetTimeout(0);
    EXPECT_EQ(static_cast<MbRtuPort *>(field.GetPort(0))->answerTimeoutTicks(), 0) << "0 keeps";

    FieldTest::LogCapture log;
    field.Start();
    // The line opens on the first bus step after Start, not at Build or Start.
    field.GetBus(0)->Step();
    EXPECT_TRUE(log.contains(pty.a() + QStringLiteral(" открыт, 19200 бод")));
    log.clear();
    // A baud change closes the open line at once and logs only the close. The next step reopens
    // the line at the new rate.
    item->SetBaud(9600);
    EXPECT_EQ(log.lines(), QStringList{pty.a() + QStringLiteral(" закрыт")});
    field.GetBus(0)->Step();
    EXPECT_TRUE(log.contains(pty.a() + QStringLiteral(" открыт, 9600 бод")));
    log.clear();
    // Setting the rate the line already has neither closes the line nor logs anything.
    item->SetBaud(9600);
    field.GetBus(0)->Step();
    EXPECT_TRUE(log.lines().isEmpty()) << "the same value again does nothing";
}

TEST(FieldModel, ComNoAndDeviceChangesMoveTheRunningLine)
{
    FieldTest::PtyPair one;
    FieldTest::PtyPair two;
    ASSERT_TRUE(one.ok() && two.ok());
    QTemporaryDir names;
    ASSERT_TRUE(QFile::link(one.a(), names.filePath(QStringLiteral("COM1"))));
    ASSERT_TRUE(QFile::link(two.a(), names.filePath(QStringLiteral("COM2"))));
    const QString dir = names.path();
    // Maps COMn to symlinks in the temporary folder that point at pseudo-terminal ends, so ComNo
    // changes open real devices. It is reset at the end so other tests get the default naming
    // again.
    ComPort::SetDeviceNaming([dir](int n) -> QString { return dir + QStringLiteral("/COM%1").arg(n); });

    TConvField field;
    auto *item = addItem<TVesPortMBRTU>(field.Ports());
    item->SetComNo(1);
    addItem<ProbeDravel>(field.Terms());
    field.Build();
    FieldTest::LogCapture log;
    field.Start();
    field.GetBus(0)->Step();
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("COM1 открыт, 19200 бод")});

    // Each step makes one change and then one bus step, and checks the log of both together. A
    // repeated value logs nothing.
    struct Step
    {
        std::function<void()> change;
        QStringList expected; // the log of the change and the next tick
    } steps[] = {
        {[&] { item->SetComNo(2); },
         {QStringLiteral("COM1 закрыт"), QStringLiteral("COM2 открыт, 19200 бод")}},
        {[&] { item->SetComNo(2); }, {}},
        {[&] { item->SetDevice(one.a()); },
         {QStringLiteral("COM2 закрыт"), one.a() + QStringLiteral(" открыт, 19200 бод")}},
        {[&] { item->SetDevice(two.a()); },
         {one.a() + QStringLiteral(" закрыт"), two.a() + QStringLiteral(" открыт, 19200 бод")}},
        {[&] { item->SetDevice(two.a()); }, {}},
        {[&] { item->SetDevice(QString()); },
         {two.a() + QStringLiteral(" закрыт"), QStringLiteral("COM2 открыт, 19200 бод")}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        log.clear();
        steps[i].change();
        field.GetBus(0)->Step();
        EXPECT_EQ(log.lines(), steps[i].expected) << "change " << i;
    }
    field.Stop();
    ComPort::SetDeviceNaming(nullptr);
}

TEST(FieldModel, NoDelayAndAddressChangesReconnectTheRunningPort)
{
    // Port 0 lets the system pick a free port, which the item is then set to.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    // Each accepted socket is parented to the server, so it stays open and is freed along with the
    // server; the counter shows how often the port reconnected.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            ++connections;
            s->setParent(&server);
        }
    });
    TConvField field;
    auto *item = addItem<TVesPortMBTCP>(field.Ports());
    item->SetIpAddr(QStringLiteral("127.0.0.1"));
    item->SetIpPort(server.serverPort());
    addItem<ProbeDravel>(field.Terms());
    field.Build();
    auto *port = dynamic_cast<MbTcpPort *>(field.GetPort(0));
    ASSERT_NE(port, nullptr);
    VesBus *bus = field.GetBus(0);
    // Steps the bus until it reports a connection, giving up after 3000 ms.
    const auto connect = [&] {
        return TestUtil::waitFor(
            [&] {
                bus->Step();
                return bus->GetStatus().connected;
            },
            3000);
    };
    field.Start();
    ASSERT_TRUE(connect());
    EXPECT_FALSE(port->noDelay());

    FieldTest::LogCapture log;
    // Changing NoDelay updates the port and drops the live connection, which is logged once. The
    // reconnect that follows is the second connection the server sees.
    item->SetNoDelay(true);
    EXPECT_TRUE(port->noDelay());
    EXPECT_EQ(log.lines().filter(QStringLiteral(" закрыт")).size(), 1) << "the running connection goes";
    ASSERT_TRUE(connect());
    EXPECT_TRUE(TestUtil::waitFor([&] { return connections == 2; }, 2000));

    // A mistyped address stops the polling of this line instead of reaching another device.
    log.clear();
    // An unparseable address is logged once, not on every step, and stops the polling: the bus
    // stays disconnected and the server sees no new connection.
    item->SetIpAddr(QStringLiteral("127.0.0.1000"));
    for (int i = 0; i < 10; ++i)
        bus->Step();
    EXPECT_FALSE(bus->GetStatus().connected);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Неверный адрес \"127.0.0.1000\"")).size(), 1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The predicate never holds, so this just waits the full 200 ms before the connections are
    // counted again.
    TestUtil::waitFor([] { return false; }, 200);
    EXPECT_EQ(connections, 2);

    // So does a port number outside 1..65535, where port 502 used to be polled instead.
    item->SetIpAddr(QStringLiteral("127.0.0.1"));
    // The item keeps an out-of-range port number exactly as given. The port refuses it and logs it
    // once; it does not fall back to 502.
    for (const int bad : {70000, -5, 0}) {
        log.clear();
        item->SetIpPort(bad);
        EXPECT_EQ(item->IpPort(), bad);
        for (int i = 0; i < 10; ++i)
            bus->Step();
        EXPECT_FALSE(bus->GetStatus().connected);
        EXPECT_EQ(log.lines().filter(QStringLiteral("Неверный порт %1").arg(bad)).size(), 1)
            << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    TestUtil::waitFor([] { return false; }, 200);
    EXPECT_EQ(connections, 2);
    field.Stop();
}

TEST(FieldModel, TriggersAndJournalsReachEveryTerminal)
{
    TConvField field;
    auto *a = addItem<ProbeDravel>(field.Terms());
    auto *b = addItem<ProbeDravel>(field.Terms());
    // tkAll reaches each driver as -1 and tkJournal as 2; ForceJournals calls each driver once.
    field.TriggerTerms(TConvField::tkAll);
    field.TriggerTerms(TConvField::tkJournal);
    field.ForceJournals();
    EXPECT_EQ(a->triggers, (std::vector<int>{-1, 2}));
    EXPECT_EQ(b->triggers, a->triggers);
    EXPECT_EQ(a->forced + b->forced, 2);
}

TEST(Acquisition, EveryThirtySecondTickRunsACycleAndNotifies)
{
    TConvField field;
    // A base TVesPort is enough for a bus; the tick drives the cycle whether or not the port
    // answers.
    addItem<TVesPort>(field.Ports());
    auto *term = addItem<ProbeDravel>(field.Terms());
    field.Build();
    MessageSink window;
    field.SetNotifyWindow(&window);
    // The first 31 ticks only count; the 32nd runs a cycle, which reads every terminal, resets the
    // counter to 0 and posts WM_TIMER to the window.
    for (int i = 0; i < 31; ++i)
        field.Tick();
    EXPECT_EQ(term->readValues, 0);
    field.Tick();
    EXPECT_EQ(term->readValues, 1);
    EXPECT_EQ(field.TickCounter(), 0);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.messages, QList<int>{WM_TIMER});

    int hooked = 0;
    // The cycle hook runs once per cycle, so 64 further ticks fire it twice.
    field.SetCycleDone([&] { ++hooked; });
    for (int i = 0; i < 64; ++i)
        field.Tick();
    EXPECT_EQ(hooked, 2);
}

TEST(Acquisition, TimerRunsWhileStarted)
{
    TConvField field;
    addItem<TVesPort>(field.Ports());
    auto *term = addItem<ProbeDravel>(field.Terms());
    field.Build();
    MessageSink window;
    field.SetNotifyWindow(&window);
    // On a real timer, at least one cycle must finish within 3 s, and by then the bus has sent
    // polls.
    field.StartAcquisition();
    EXPECT_TRUE(field.AcquisitionRunning());
    EXPECT_TRUE(TestUtil::waitFor([&] { return !window.messages.isEmpty(); }, 3000));
    EXPECT_GE(term->readValues, 1);
    EXPECT_GT(term->reader->pending(), 0) << "the bus polls";
    // Stopping acquisition also stops the buses.
    field.StopAcquisition();
    EXPECT_FALSE(field.AcquisitionRunning());
    EXPECT_EQ(field.GetBus(0)->state(), VesBus::bsStopped);
}

namespace {
struct Timetable : ::testing::Test
{
    QDateTime now{QDate(2024, 3, 5), QTime(10, 58, 0)};
    TConvField field;
    ProbeDravel *term = nullptr;

    void SetUp() override
    {
        // The clock reads the fixture's time, so each cycle sees exactly the time that cycleAt
        // set.
        TClock::setSource([this] { return now; });
        term = addItem<ProbeDravel>(field.Terms());
        // Each cycle ends by running the timetable, as the cycle-done hook would in the running
        // program.
        field.SetCycleDone([this] { field.Timetable(); });
        // A first cycle at 10:58 gives the timetable a minute to compare against, so the next
        // minute seen counts as a change.
        cycleAt(QTime(10, 58, 30));
    }
    void TearDown() override { TClock::setSource(nullptr); }
    void cycleAt(QTime t)
    {
        now.setTime(t);
        field.Process();
    }
    // Runs n cycles one second apart from t on; returns the triggers seen.
    std::vector<int> cycles(QTime t, int n)
    {
        term->triggers.clear();
        for (int i = 0; i < n; ++i)
            cycleAt(t.addSecs(i));
        return term->triggers;
    }
};
} // namespace

// The cycle at 10:59:50 sets the last minute. The cycle at 11:00:00 sees the hour turn and starts
// a countdown. Fourteen cycles, 11:00:00 to 11:00:13, trigger nothing; the cycle at 11:00:14 sends
// tkJournal once, and the next thirty send nothing.
TEST_F(Timetable, JournalsFourteenCyclesAfterTheHour)
{
    cycleAt(QTime(10, 59, 50));
    EXPECT_TRUE(cycles(QTime(11, 0, 0), 14).empty()) << "the minute change starts the countdown";
    EXPECT_EQ(cycles(QTime(11, 0, 14), 1), std::vector<int>{TConvField::tkJournal});
    EXPECT_TRUE(cycles(QTime(11, 0, 15), 30).empty()) << "once an hour";
}

// At the half hour, the same countdown ends in one combined clock-and-configuration trigger within
// the fifteen cycles from 11:30:00 to 11:30:14.
TEST_F(Timetable, ClocksAndConfigurationAfterTheHalfHour)
{
    cycleAt(QTime(11, 29, 59));
    EXPECT_EQ(cycles(QTime(11, 30, 0), 15), std::vector<int>{TConvField::tkClock | TConvField::tkConfig});
}

// The countdown starts at 12:00:50. Cycle eleven runs at 12:01:00, where the minute changes again,
// so the countdown is cleared without any trigger.
TEST_F(Timetable, MinuteChangeWithinTheCountdownCancels)
{
    cycleAt(QTime(11, 59, 59));
    // Cycles delayed: the minute turns to 01 before the fourteenth cycle.
    EXPECT_TRUE(cycles(QTime(12, 0, 50), 20).empty());
    EXPECT_EQ(field.TimetableCountdown(), 0);
}
