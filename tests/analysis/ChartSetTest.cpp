/*
 * Tests TChartSet. The static helpers LimitInterval, HourPitch and WholeHours need no widgets. The
 * fixture builds a chart set inside a QScrollArea, reading an SQLite scratch database through
 * TDMDB, with five TConvView choices of nominal 500. Build starts a read and returns at once
 * whether the request was accepted; the build helper then waits until TChartSet::Reading() turns
 * false before the charts are inspected. Every message box is answered by a lambda that records
 * its text and returns m_answer, so the tests can check warnings and choose replies.
 */
#include "ChartFixture.h"
#include "DbTestSupport.h"

#include "TChartSet.h"
#include "TConvView.h"
#include "TDMDB.h"
#include "TFrameChart.h"
#include "TMsgBox.h"
#include "TestUtil.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace DbTest;
using ChartFixture::At;

TEST(ChartSetLimits, IntervalCutToTheLimitOfItsKind)
{
    struct Case
    {
        bool minutes;
        TDateTime end;
        bool cut;
        TDateTime expectedEnd;
        const char *message;
    };
    // February 2024 has 29 days, so start + 32 days is 4 March.
    const TDateTime start = At(2024, 2, 1);
    const Case cases[] = {
        {true, At(2024, 2, 4), true, At(2024, 2, 3),
         "Запрошено слишком много данных. Запрос урезан до 2 дней."},
        {true, At(2024, 2, 3), false, At(2024, 2, 3), ""},
        {true, At(2024, 2, 3, 1), true, At(2024, 2, 3),
         "Запрошено слишком много данных. Запрос урезан до 2 дней."},
        {false, At(2024, 3, 12), true, At(2024, 3, 4),
         "Запрошено слишком много данных. Запрос урезан до 32 дней."},
        {false, At(2024, 3, 4), false, At(2024, 3, 4), ""},
        {false, At(2024, 3, 1), false, At(2024, 3, 1), ""},
    };
    for (const Case &c : cases) {
        TDateTime end = c.end;
        QString message;
        EXPECT_EQ(TChartSet::LimitInterval(c.minutes, start, end, &message), c.cut);
        EXPECT_EQ(SrDateTime::toQDateTime(end), SrDateTime::toQDateTime(c.expectedEnd));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST(ChartSetLimits, PitchAndWidthByHours)
{
    struct Case
    {
        bool minutes;
        int hours, pitch, width;
    };
    // Hour charts take 36 pixels per hour up to 48 hours, 26 up to 96 and 20 beyond. Minute charts
    // take 120. The width adds one pitch: 24 hours gives 36 * 25 = 900, and 768 hours gives 20 *
    // 769 = 15380.
    for (const Case &c : {Case{false, 24, 36, 900}, Case{false, 48, 36, 1764}, Case{false, 49, 26, 1300},
                          Case{false, 96, 26, 2522}, Case{false, 97, 20, 1960}, Case{false, 768, 20, 15380},
                          Case{true, 48, 120, 5880}, Case{true, 1, 120, 240}}) {
        EXPECT_EQ(TChartSet::HourPitch(c.minutes, c.hours), c.pitch) << c.hours;
        EXPECT_EQ(TChartSet::HourPitch(c.minutes, c.hours) * (c.hours + 1), c.width) << c.hours;
    }
    // 31 March to 2 May is 32 days, 768 hours. A reversed interval counts as 0.
    EXPECT_EQ(TChartSet::WholeHours(At(2024, 3, 31), At(2024, 5, 2)), 768);
    EXPECT_EQ(TChartSet::WholeHours(At(2024, 3, 5, 8), At(2024, 3, 5, 7)), 0);
}

namespace {
// The chart set of a charts tab on a scroll box, reading an SQLite fixture through the database module.
class ChartSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scratch = std::make_unique<ScratchDatabase>(Backend::SQLite, m_dir.path());
        QSqlDatabase c = m_scratch->check();
        ASSERT_TRUE(c.transaction());
        // Every fifth hour of 40 days per conveyor, valued 100 times the conveyor. The day index h
        // / 24 past 30 rolls into February: index 31 becomes 1 February. The rows end on 9
        // February.
        for (int conv = 1; conv <= 5; ++conv)
            for (int h = 0; h < 24 * 40; h += 5)
                ChartFixture::InsertHour(*m_scratch, conv, 2024, 1 + h / 24 / 31, 1 + h / 24 % 31, h % 24,
                                         100 * conv);
        // Every seventh minute of 4 days, for conveyor 1 only.
        for (int m = 0; m < 4 * 1440; m += 7)
            ChartFixture::InsertMinute(*m_scratch, 1,
                                       QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(60LL * m), 50);
        ASSERT_TRUE(c.commit());
        m_db = std::make_unique<TDMDB>();
        // The database module connects with the scratch database's parameters.
        m_db->ApplyParams(*m_scratch->params());
        for (int i = 0; i < 5; ++i) {
            auto view = std::make_unique<TConvView>();
            view->SetConvId(i + 1);
            view->SetTitle(QStringLiteral("Конвейер %1").arg(i + 1));
            view->SetNominal(500);
            m_views.push_back(std::move(view));
        }
        m_box.resize(700, 500);
        // The chart set is created on the scroll box and shown with it, so chart geometry follows
        // the viewport.
        m_set = std::make_unique<TChartSet>(&m_box);
        m_box.show();
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            m_messages << r.text;
            return m_answer;
        });
    }
    void TearDown() override
    {
        // Cleared first, because the answerer captures this.
        TMsgBox::setAnswerer({});
        m_set.reset();
        m_db.reset();
        m_scratch.reset();
    }

    // Build, and the charts placed once the reader has read their bars.
    bool build(TChartSet::TRequest r)
    {
        const bool accepted = m_set->Build(std::move(r));
        // Waits up to 20000 ms for the read to finish.
        EXPECT_TRUE(TestUtil::waitFor([] { return !TChartSet::Reading(); }, 20000));
        return accepted;
    }

    TChartSet::TRequest request(int count, bool minutes, TDateTime start, TDateTime end) const
    {
        TChartSet::TRequest r;
        for (int i = 0; i < count; ++i)
            r.views.push_back(m_views[static_cast<std::size_t>(i)].get());
        r.minutes = minutes;
        r.start = start;
        r.end = end;
        return r;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<TDMDB> m_db;
    std::vector<std::unique_ptr<TConvView>> m_views;
    QScrollArea m_box;
    std::unique_ptr<TChartSet> m_set;
    QStringList m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};
} // namespace

TEST_F(ChartSetTest, FiveCheckedConveyorsGiveFourCharts)
{
    // Five checked conveyors give a warning and four charts.
    ASSERT_TRUE(build(request(5, false, At(2024, 1, 2), At(2024, 1, 3))));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Можно показать не более 4 диаграмм")});
    EXPECT_EQ(m_set->PlacedCount(), 4);
    for (int i = 0; i < 4; ++i) {
        TFrameChart *chart = m_set->Slot(i);
        ASSERT_NE(chart, nullptr);
        SCOPED_TRACE(i);
        // The first chart's object name has no number; the others add 2 to 4.
        EXPECT_EQ(chart->objectName(), i == 0 ? QStringLiteral("FrameTabChart")
                                              : QStringLiteral("FrameTabChart") + QString::number(i + 1));
        EXPECT_TRUE(chart->isVisible());
        // One-day charts stack 300 pixels apart, each 900 wide (36 * 25).
        EXPECT_EQ(chart->geometry(), QRect(0, i * 300, 900, 300));
        EXPECT_EQ(chart->Title(), QStringLiteral("Конвейер %1 / Материал").arg(i + 1));
        EXPECT_EQ(chart->Divisions(), 24);
        EXPECT_FALSE(chart->Bars().empty());
        // The first bar's value identifies the conveyor: 100 * (i + 1).
        EXPECT_DOUBLE_EQ(chart->Bars().front().value, 100.0 * (i + 1));
    }
    EXPECT_GE(m_set->Content()->height(), 1200);

    // A refresh of the same choice does not warn again; another choice of five does.
    ASSERT_TRUE(m_set->Build(request(5, false, At(2024, 1, 3), At(2024, 1, 4))));
    // The same five views with another interval count as the same choice, so no second warning
    // appears.
    EXPECT_EQ(m_messages.size(), 1);
    TChartSet::TRequest other = request(5, false, At(2024, 1, 2), At(2024, 1, 3));
    // Swapping two views makes it a different choice, which warns again.
    std::swap(other.views[0], other.views[4]);
    ASSERT_TRUE(m_set->Build(std::move(other)));
    EXPECT_EQ(m_messages.size(), 2);

    // Fewer conveyors later: the spare charts are hidden, not destroyed.
    ASSERT_TRUE(build(request(2, false, At(2024, 1, 2), At(2024, 1, 3))));
    // Charts beyond the new count stay as hidden objects.
    EXPECT_FALSE(m_set->Slot(2)->isVisible());
    EXPECT_FALSE(m_set->Slot(3)->isVisible());
    EXPECT_EQ(m_set->PlacedCount(), 2);
}

TEST_F(ChartSetTest, OneChartFillsTheBoxHeight)
{
    ASSERT_TRUE(build(request(1, false, At(2024, 1, 2), At(2024, 1, 4))));
    QApplication::processEvents();
    TFrameChart *chart = m_set->Slot(0);
    // Two days: 48 hours at 36 pixels plus one pitch.
    EXPECT_EQ(chart->width(), 36 * 49);
    // A lone chart fills the viewport's height, less the horizontal scroll bar.
    EXPECT_GE(chart->height(), m_box.viewport()->height() - m_box.horizontalScrollBar()->height());
    EXPECT_GT(chart->height(), 300);
    m_box.resize(700, 650);
    QApplication::processEvents();
    // Making the box taller makes the chart taller, and the content follows its height.
    EXPECT_GT(chart->height(), 450);
    EXPECT_EQ(m_set->Content()->height(), chart->height());
}

TEST_F(ChartSetTest, LimitsOfMinuteAndHourCharts)
{
    ASSERT_TRUE(build(request(1, true, At(2024, 1, 1), At(2024, 1, 4))));
    EXPECT_EQ(m_messages.value(0),
              QStringLiteral("Запрошено слишком много данных. Запрос урезан до 2 дней."));
    // Three days of minutes are cut to two: 48 divisions, each 120 pixels wide, plus one pitch.
    EXPECT_EQ(m_set->Slot(0)->Divisions(), 48);
    EXPECT_EQ(m_set->Slot(0)->width(), 120 * 49);
    // Every 7th minute of two days, the start itself excluded.
    EXPECT_EQ(m_set->Slot(0)->Bars().size(), static_cast<std::size_t>(2 * 1440 / 7));

    m_messages.clear();
    // Jan 1 to Feb 10 is cut to 32 days, ending 2 February: 768 hourly divisions and 15380 pixels.
    ASSERT_TRUE(build(request(2, false, At(2024, 1, 1), At(2024, 2, 10))));
    EXPECT_EQ(m_messages.value(0),
              QStringLiteral("Запрошено слишком много данных. Запрос урезан до 32 дней."));
    EXPECT_EQ(m_set->Slot(1)->Divisions(), 768);
    EXPECT_EQ(m_set->Slot(1)->width(), 15380);
    // Every fifth hour from hour 0 to hour 765 gives 768 / 5 + 1 = 154 bars.
    EXPECT_EQ(m_set->Slot(1)->Bars().size(), static_cast<std::size_t>(768 / 5 + 1));
}

TEST_F(ChartSetTest, EmptyIntervalIsRefused)
{
    // A zero-length interval is refused with a message, and nothing is placed.
    EXPECT_FALSE(m_set->Build(request(1, false, At(2024, 1, 2), At(2024, 1, 2))));
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Интервал должен быть не короче одного часа.")});
    EXPECT_EQ(m_set->PlacedCount(), 0);
}

TEST_F(ChartSetTest, FailedReadIsReportedAndShown)
{
    ASSERT_TRUE(build(request(2, false, At(2024, 1, 2), At(2024, 1, 3))));
    // Dropping the minute table makes the following minute read fail; hour reads are unaffected.
    m_scratch->exec(QStringLiteral("DROP TABLE MINUTESTAT"));
    m_messages.clear();
    // The error box is answered with Cancel.
    m_answer = QMessageBox::Cancel;
    ASSERT_TRUE(build(request(2, true, At(2024, 1, 2), At(2024, 1, 3))));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("Ошибка обращения к базе данных\n")))
        << m_messages[0].toStdString();
    TFrameChart *chart = m_set->Slot(0);
    // The failing chart stays visible with no bars and its error text, so it paints the error.
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(chart->Bars().empty());
    EXPECT_FALSE(chart->LoadError().isEmpty());
    // No wait cursor may remain after the failed read.
    EXPECT_FALSE(QApplication::overrideCursor());
}
