#include "SaverFixture.h"

#include "TClock.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>

using namespace DbTest;

namespace {
// Takes the private server away in the middle of a back-fill and brings it back, with the
// acquisition's 20 ms timer running on the GUI thread all the while. Runs alone (RUN_SERIAL): every
// other test on that server would see the outage too.
class SaverOutage : public ::testing::TestWithParam<Backend>
{
};

TEST_P(SaverOutage, ServerStoppedAndStartedAgainLosesNothingAndHoldsNothing)
{
    DBTEST_REQUIRE(GetParam());
    const QString ctl = ServerControl(GetParam());
    if (ctl.isEmpty()) {
        if (InCi())
            FAIL() << "no control command for the " << BackendName(GetParam()) << " test server";
        GTEST_SKIP() << "no control command for the " << BackendName(GetParam()) << " test server";
    }
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0)); });
    ConfigRoot root;
    LogCapture log;
    ScratchDatabase scratch(GetParam(), root.path());
    TDataModuleSaver saver;
    RefreshCounter refresh;
    saver.SetRefreshWindow(&refresh);
    saver.InstallHooks();
    auto db = std::make_unique<TDMDB>();
    db->ApplyParams(*scratch.params());
    TickLoop loop(saver);

    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 6, 1.0));
    ASSERT_TRUE(loop.run([] { return TStatQueues::Hours().empty(); }, 30000));
    ASSERT_TRUE(saver.WorkerConnected());

    struct StartAgain
    {
        QString ctl;
        bool pending = true;
        ~StartAgain()
        {
            if (pending)
                QProcess::execute(ctl, {QStringLiteral("start")});
        }
    } startAgain{ctl};
    // The control command runs while the event loop goes on.
    auto control = [&](const char *verb) {
        QProcess p;
        p.start(ctl, {QString::fromLatin1(verb)});
        const bool ended = loop.run([&p] { return p.state() == QProcess::NotRunning; }, 60000);
        return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };

    // A back-fill of 64 conveyors over four weeks, and minute rows, under way when the server goes.
    constexpr int kHours = 64 * 24 * 28;
    constexpr int kMinutes = 3 * 600;
    for (int i = 0; i < kHours; ++i) {
        const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(3600LL * (i / 64));
        TStatQueues::EmitHour(MakeHour(1 + i % 64, at.date().year(), at.date().month(), at.date().day(),
                                       at.time().hour(), i * 0.25));
    }
    for (int i = 0; i < kMinutes; ++i) {
        const QDateTime at = QDateTime(QDate(2024, 3, 15), QTime(0, 0)).addSecs(60LL * (i / 3));
        TStatQueues::EmitMinute(
            MakeMinute(1 + i % 3, 2024, 3, 15, at.time().hour(), at.time().minute(), i * 0.5));
    }
    loop.run([] { return TStatQueues::Hours().size() < static_cast<std::size_t>(kHours); }, 30000);
    ASSERT_TRUE(control("stop"));
    loop.run([] { return false; }, 3000);
    EXPECT_FALSE(saver.WorkerConnected());
    std::printf("queued while the server was away: %zu hours, %zu minutes\n", TStatQueues::Hours().size(),
                TStatQueues::Minutes().size());
    EXPECT_FALSE(TStatQueues::Hours().empty());
    ASSERT_TRUE(control("start"));
    startAgain.pending = false;
    EXPECT_TRUE(
        loop.run([] { return TStatQueues::Hours().empty() && TStatQueues::Minutes().empty(); }, 180000));
    std::printf("longest gap between 20 ms ticks: %lld ms over %d ticks\n",
                static_cast<long long>(loop.longestGapMs()), loop.ticks());
    // A stall of the GUI thread would last a connect or statement time-out (seconds).
    EXPECT_LT(loop.longestGapMs(), 1500);

    scratch.reopen();
    // The first hour (conveyor 1, 15 March 06:00) is one of the back-fill's keys as well.
    EXPECT_EQ(scratch.scalar("SELECT COUNT(*) FROM HOURSTAT").toInt(), kHours);
    EXPECT_EQ(scratch.scalar("SELECT COUNT(*) FROM MINUTESTAT").toInt(), kMinutes);
    EXPECT_EQ(scratch
                  .scalar("SELECT COUNT(*) FROM (SELECT DT, CONV_ID FROM MINUTESTAT GROUP BY DT, CONV_ID "
                          "HAVING COUNT(*) > 1) D")
                  .toInt(),
              0);
    EXPECT_EQ(scratch
                  .scalar("SELECT COUNT(*) FROM (SELECT YMDH, CONV_ID FROM HOURSTAT GROUP BY YMDH, CONV_ID "
                          "HAVING COUNT(*) > 1) D")
                  .toInt(),
              0);
    EXPECT_GE(refresh.count, 2);
    db.reset();
    TClock::setSource({});
    TStatQueues::SetHourSink({});
    TStatQueues::SetMinuteSink({});
}

INSTANTIATE_TEST_SUITE_P(Servers, SaverOutage, ::testing::Values(Backend::PostgreSQL, Backend::MySQL),
                         BackendParamName);
} // namespace
