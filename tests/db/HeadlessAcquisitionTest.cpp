// Acquisition with no window: the field module polls the terminal simulator, the terminals' journal
// hours reach the saver through the statistics queues and the saver stores them in HOURSTAT, all on a
// QCoreApplication, where creating any widget aborts the program.

#include "DbTestSupport.h"
#include "FieldTestUtil.h"
#include "SaverFixture.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConveyerCollection.h"
#include "TDMDB.h"
#include "TDataModuleField.h"
#include "TDataModuleSaver.h"
#include "TFieldClock.h"
#include "TStatQueues.h"
#include "TVesPort.h"
#include "TVesPortCollection.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {
// One Modbus TCP line with a terminal of each family, journals of six and five hours.
QByteArray fieldXml(int tcpPort)
{
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
               "<Field app=\"RodaRureze\" ver=\"2.5\">\n<Ports><Items>\n"
               "<Item id=\"1\" class=\"mbtcp\" SleepTime=\"0\" IpAddr=\"127.0.0.1\" IpPort=\"@PORT@\""
               " TimeoutConnect=\"1000\" TimeoutReceive=\"600\" NoDelay=\"1\"/>\n"
               "</Items></Ports>\n<Terms><Items>\n"
               "<Item id=\"1\" class=\"dravel-25\" PortId=\"1\" Address=\"1\" ErrorCount=\"3\" Enabled=\"1\""
               " JournalSize=\"6\" ReducedSize=\"2\" SyncTime=\"0\" StatMode=\"1\"/>\n"
               "<Item id=\"2\" class=\"dravel-usd\" PortId=\"1\" Address=\"2\" ErrorCount=\"3\" Enabled=\"1\""
               " Journal=\"5\" SyncTime=\"0\" ConfigReg=\"0\"/>\n"
               "</Items></Terms>\n<Convs><Items>\n"
               "<Item id=\"1\" class=\"conveyer\" ConvId=\"11\" TermId=\"1\" Title=\"K11\" SaveHour=\"1\""
               " MinuteSpan=\"0\"/>\n"
               "<Item id=\"2\" class=\"conveyer\" ConvId=\"12\" TermId=\"2\" Title=\"K12\" SaveHour=\"1\""
               " MinuteSpan=\"0\"/>\n"
               "</Items></Convs>\n</Field>\n")
        .replace("@PORT@", QByteArray::number(tcpPort));
}

int hourRows(const DbTest::ScratchDatabase &db, int convId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM HOURSTAT WHERE CONV_ID = %1").arg(convId)).toInt();
}
} // namespace

TEST(HeadlessAcquisition, FieldModuleAndSaverStoreHoursWithoutAnyWindow)
{
    ASSERT_EQ(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), nullptr);
    TClock::setSource(nullptr);
    TFieldClock::Global().Reset();
    TStatQueues::Hours().clear();
    TStatQueues::Minutes().clear();

    FieldTest::Peer sim(FieldTest::termsimPath(),
                        {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--slaves"),
                         QStringLiteral("1:dravel-25,2:dravel-usd"), QStringLiteral("--update-ms"),
                         QStringLiteral("200")});
    ASSERT_TRUE(sim.ok()) << sim.output().toStdString();

    DbTest::ConfigRoot root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Project")));
    ASSERT_TRUE(TestUtil::writeFile(root.file(QStringLiteral("Project/field.xml")), fieldXml(sim.tcpPort())));
    DbTest::ScratchDatabase scratch(DbTest::Backend::SQLite, root.path());

    TDMDB db;
    db.ApplyParams(*scratch.params());
    TDataModuleSaver saver;
    DbTest::RefreshCounter refresh;
    saver.SetRefreshWindow(&refresh);
    saver.InstallHooks();

    TDataModuleField module;
    ASSERT_EQ(module.Field()->Convs()->Count(), 2) << module.LogLines().join(QLatin1Char('\n')).toStdString();
    for (int i = 0; i < module.Field()->Ports()->Count(); ++i)
        module.Field()->Ports()->port(i)->SetTickPacing(FieldTest::tickPacing());
    int cycles = 0;
    module.SetCycleSink([&cycles] { ++cycles; });
    module.Start();

    // The saver's timer is the caller's: here the test's loop ticks it, as the main window would.
    DbTest::TickLoop loop(saver);
    const bool stored =
        loop.run([&] { return hourRows(scratch, 11) >= 4 && hourRows(scratch, 12) >= 4; }, 60000);
    module.Field()->StopAcquisition();
    EXPECT_TRUE(stored) << "rows " << hourRows(scratch, 11) << ", " << hourRows(scratch, 12) << "; log:\n"
                        << module.LogLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(cycles, 0) << "the subscriber hears the end of each acquisition cycle";
    EXPECT_GT(refresh.count, 0) << "the saver asks whoever shows the hours to read them again";

    saver.FinalFlush();
    TStatQueues::SetHourSink({});
    TStatQueues::SetMinuteSink({});
}

int main(int argc, char **argv)
{
    // No QApplication and no QGuiApplication: a widget, a font or a screen reached from here aborts.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
