// The clock setter: its frame, one attempt per activation, and its place on the half-hour timetable.

#include "DriverFrames.h"
#include "ModbusCrc16.h"
#include "MultiReader.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TDravel25.h"
#include "TFieldClock.h"
#include "TTimeSync.h"
#include "VesBus.h"
#include "VesPort.h"

#include <gtest/gtest.h>

using namespace DriverFrames;

namespace {
// Points TClock at a time the test controls for as long as the guard lives.
struct ClockGuard
{
    explicit ClockGuard(QDateTime t)
    {
        *now = std::move(t);
        auto shared = now;
        // The lambda keeps its own copy of the shared pointer, so the time it returns stays alive
        // wherever TClock stores the lambda, and set() moves the time that every later read sees.
        TClock::setSource([shared] { return *shared; });
    }
    // Passes nullptr to setSource on exit, so the next test does not read this guard's time.
    ~ClockGuard() { TClock::setSource(nullptr); }
    void set(const QDateTime &t) { *now = t; }
    std::shared_ptr<QDateTime> now = std::make_shared<QDateTime>();
};
} // namespace

TEST(TimeSync, FrameCarriesTheLocalTime)
{
    struct Case
    {
        QDateTime at;
        int address;
        Bytes frame;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 15), QTime(7, 5, 9)),
         1,
         {0x01, 0x50, 0x07, 0x05, 0x09, 0x0F, 0x03, 0x18, 0x14}},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), 247, {247, 0x50, 23, 59, 58, 31, 12, 99, 19}},
        {QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0)), 2, {2, 0x50, 0, 0, 0, 1, 1, 0, 21}},
    };
    // The cases cover addresses 1 and 247 and years on both sides of 2000 and 2100, and each case
    // sets its clock before the setter builds its frame.
    for (const Case &c : cases) {
        ClockGuard clock(c.at);
        TTimeSync sync(c.address);
        EXPECT_EQ(request(sync), c.frame);
    }
    // The RTU frame as it goes on the line: the Modbus CRC, low byte first.
    const Bytes f = cases[0].frame;
    const std::uint16_t crc = ModbusCrc16(f.data(), f.size());
    Bytes framed = f;
    framed.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    framed.push_back(static_cast<std::uint8_t>(crc >> 8));
    // Appending the CRC low byte first makes the CRC of the whole frame come out zero, which is
    // how a receiver checks it.
    EXPECT_EQ(ModbusCrc16(framed.data(), framed.size()), 0);
}

TEST(TimeSync, OneAttemptPerActivation)
{
    // A terminal that never answers: after one attempt the setter is quiet, the reader polls on.
    struct CountingSync : TTimeSync
    {
        using TTimeSync::TTimeSync;
        int sent = 0;
        // Counts every frame the bus asks for, then builds it as the real setter does.
        int MakeRequest(std::uint8_t *place) override
        {
            ++sent;
            return TTimeSync::MakeRequest(place);
        }
    };
    VesPort silent;
    VesBus bus(&silent);
    MultiReader reader(1);
    reader.Configure(4, 0, 8, true);
    reader.setRepeat(true);
    CountingSync sync(1);
    sync.setActive(true);
    bus.AddRequest(&reader);
    bus.AddRequest(&sync);

    bus.Start();
    // Forty steps leave room for many turns of both requests on a port that never answers.
    for (int i = 0; i < 40; ++i)
        bus.Step();
    EXPECT_EQ(sync.sent, 1);
    EXPECT_FALSE(sync.isActive());
    EXPECT_GT(reader.pending(), 5) << "the live reader kept its turns";

    // Not sent yet when the port fails: still pending afterwards.
    TTimeSync pending(1);
    pending.setActive(true);
    // A bus-down event that arrives before the frame went out leaves the activation in place.
    pending.OnBusEvent(VesReq::beBusDown);
    EXPECT_TRUE(pending.isActive());
}

TEST(TimeSync, BuildAndHalfHourTimetableSetTheClock)
{
    ClockGuard clock(QDateTime(QDate(2024, 2, 29), QTime(23, 29, 58)));
    TFieldClock::Global().Reset();
    TConvField field;
    // Each finished poll cycle runs the timetable, so every Process() call below also runs the
    // half-hour and full-hour checks.
    field.SetCycleDone([&field] { field.Timetable(); });
    auto *term = static_cast<TDravel25 *>(field.Terms()->AddObjectItem(QStringLiteral("dravel-25")));
    term->SetJournalSize(3);
    auto *off = static_cast<TDravel25 *>(field.Terms()->AddObjectItem(QStringLiteral("dravel-25")));
    // The second terminal has clock setting turned off, so Build should make no clock request for
    // it.
    off->SetSyncTime(false);
    field.Build();
    VesReq *sync = term->GetRequest(TDravel25::rqClock);
    VesReq *journal = term->GetRequest(TDravel25::rqJournal);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isActive()) << "a build sets the clock once";
    EXPECT_EQ(off->GetRequest(TDravel25::rqClock), nullptr) << "SyncTime off: no clock request at all";
    // An empty answer ends the build's attempt and clears the activation, which gives the
    // timetable checks a known starting state.
    sync->HandleResponse(nullptr, 0);
    ASSERT_FALSE(sync->isActive());

    // The clock is now one second past the half hour, and the setter must stay idle until the
    // fifteenth cycle.
    clock.set(QDateTime(QDate(2024, 2, 29), QTime(23, 30, 1)));
    for (int cycle = 1; cycle <= 14; ++cycle) {
        field.Process();
        EXPECT_FALSE(sync->isActive()) << cycle;
    }
    field.Process();
    EXPECT_TRUE(sync->isActive()) << "14 cycles after the half hour";
    EXPECT_FALSE(journal->isActive()) << "the half hour reads no journal";

    // The full hour, across midnight into March: the journal, not the clock.
    sync->HandleResponse(nullptr, 0);
    // February 29 is the last day of February in 2024, so this date change also tests the leap
    // year; fifteen cycles are run, the same count as for the half hour.
    clock.set(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)));
    for (int cycle = 0; cycle < 15; ++cycle)
        field.Process();
    EXPECT_TRUE(journal->isActive());
    EXPECT_FALSE(sync->isActive());
}
