#include "SaverFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

using namespace DbTest;

namespace {
// Takes the private PostgreSQL server away and brings it back. Runs alone (RUN_SERIAL): every other
// test on that server would see the outage too.
TEST(SaverOutage, PostgreSQLStoppedAndStartedAgainLosesNothing)
{
    DBTEST_REQUIRE(Backend::PostgreSQL);
    const QString ctl = qEnvironmentVariable("QUARVEL_TEST_PG_CTL");
    if (ctl.isEmpty()) {
        if (InCi())
            FAIL() << "QUARVEL_TEST_PG_CTL is not set";
        GTEST_SKIP() << "QUARVEL_TEST_PG_CTL is not set";
    }
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();
    ConfigRoot root;
    LogCapture log;
    ScratchDatabase scratch(Backend::PostgreSQL, root.path());
    TDataModuleSaver saver;
    RefreshCounter refresh;
    saver.SetRefreshWindow(&refresh);
    saver.InstallHooks();
    auto db = std::make_unique<TDMDB>();
    db->ApplyParams(*scratch.params());
    auto tick = [&] {
        saver.SaverTick();
        QCoreApplication::processEvents();
    };

    TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, 6, 1.0));
    tick();
    ASSERT_TRUE(TStatQueues::Hours().empty());
    ASSERT_TRUE(db->IsConnected());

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
    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("stop")}), 0);

    for (int h = 7; h < 10; ++h)
        TStatQueues::EmitHour(MakeHour(1, 2024, 3, 15, h, h + 0.25));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 9, 1, 5.0));
    TStatQueues::EmitMinute(MakeMinute(1, 2024, 3, 15, 9, 2, 6.0));
    for (int i = 0; i < 2 * TDataModuleSaver::RetryTicks + 3; ++i)
        tick();
    EXPECT_EQ(TStatQueues::Hours().size(), 3u);
    EXPECT_EQ(TStatQueues::Minutes().size(), 2u);
    EXPECT_FALSE(db->IsConnected());

    ASSERT_EQ(QProcess::execute(ctl, {QStringLiteral("start")}), 0);
    startAgain.pending = false;
    for (int i = 0; i < 4 * TDataModuleSaver::RetryTicks &&
                    !(TStatQueues::Hours().empty() && TStatQueues::Minutes().empty());
         ++i)
        tick();
    EXPECT_TRUE(TStatQueues::Hours().empty());
    EXPECT_TRUE(TStatQueues::Minutes().empty());
    scratch.reopen();
    EXPECT_EQ(scratch.scalar("SELECT COUNT(*) FROM HOURSTAT").toInt(), 4);
    EXPECT_EQ(scratch.scalar("SELECT COUNT(*) FROM MINUTESTAT").toInt(), 2);
    EXPECT_GE(refresh.count, 2);
    db.reset();
    TStatQueues::SetHourSink({});
    TStatQueues::SetMinuteSink({});
}
} // namespace
