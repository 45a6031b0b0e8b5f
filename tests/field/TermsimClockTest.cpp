// The terminal simulator's clock: started with the offset of a workstation whose clock a test moved,
// its terminals stand at the same time, so that the hour in progress and the journal's newest hour
// are those the workstation expects.

#include "FieldTestUtil.h"

#include <QDateTime>

#include <gtest/gtest.h>

using FieldTest::Peer;

TEST(TermsimClock, TerminalsStartOnTheGivenOffset)
{
    // A leap day in the first hour of the day shift, and the first hour of a night shift years back.
    for (const QDateTime &at :
         {QDateTime(QDate(2028, 2, 29), QTime(8, 40)), QDateTime(QDate(2001, 3, 1), QTime(20, 50))}) {
        SCOPED_TRACE(at.toString(Qt::ISODate).toStdString());
        const qint64 offset = QDateTime::currentDateTime().secsTo(at);
        Peer sim(FieldTest::termsimPath(),
                 {"--tcp", "0", "--slaves", "1:dravel-25", "--clock-offset", QString::number(offset)});
        ASSERT_TRUE(sim.ok()) << sim.output().toStdString();
        // The hour in progress of a dravel-25: registers 33..37 hold year - 2000, month, day, hour and
        // the terminal's minute.
        QList<int> regs;
        for (int r = 33; r <= 37; ++r)
            regs << sim.command(QStringLiteral("get 1 input %1").arg(r)).section(QLatin1Char(' '), 1).toInt();
        EXPECT_EQ(regs.mid(0, 4), (QList<int>{at.date().year() - 2000, at.date().month(), at.date().day(),
                                              at.time().hour()}));
        EXPECT_NEAR(regs[4], at.time().minute(), 1);
    }

    Peer wrong(FieldTest::termsimPath(), {"--tcp", "0", "--clock-offset", "soon"});
    EXPECT_FALSE(wrong.ok());
    EXPECT_TRUE(wrong.output().contains(QStringLiteral("bad clock offset"))) << wrong.output().toStdString();
}
