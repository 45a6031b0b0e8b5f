/*
 * Runs the report data sets against each database backend from EveryBackend(). Each test gets a
 * ReportDb in its own temporary folder, adds hourly rows, and sets the interval and other fields
 * of the shared TReportContext. It then reads CrossTable1, CrossTable2, HourTable or DayTable
 * through rowsOf inside m_db->Run, or lays out a whole report. Warnings reach the tests through
 * the context's OnWarning callback, and the day and hour limits also move the context's interval,
 * which the report's variables then print.
 */
#include "ReportFixture.h"

#include "TConvPlant.h"
#include "TReportContext.h"
#include "TReportDaySet.h"
#include "TReportHourSet.h"
#include "TReportSummarySet.h"
#include "TRptBand.h"
#include "TRptLayout.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DbTest;
using namespace ReportTest;

namespace {
QString str(const QVariant &v)
{
    return v.toString();
}

// Every row of a data set as the listed fields joined by "|".
QStringList rowsOf(TRptDataSet &ds, const QStringList &fields)
{
    QStringList rows;
    // Starts from First, so a set read earlier is read again from its first row. A field the set
    // does not have gives an empty cell, as the trailing "|||||" in the expected rows shows.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList cells;
        for (const QString &f : fields)
            cells << str(ds.Value(f));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

class ReportDataSets : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        DBTEST_REQUIRE(GetParam());
        // m_dir is declared before m_db, so the database is destroyed before its folder is
        // removed.
        m_db = std::make_unique<ReportDb>(GetParam(), m_dir.path());
    }
    QTemporaryDir m_dir;
    std::unique_ptr<ReportDb> m_db;
};
} // namespace

TEST_P(ReportDataSets, SummaryFollowsTheViewFilter)
{
    m_db->AddStandardHours();
    TReportContext &c = m_db->Context();
    c.IntervalStart = At(2026, 3, 1, 20);
    c.IntervalEnd = At(2026, 3, 2, 8);
    const QStringList fields = {"NAME", "PRODUCT", "SUMM", "WORKED", "STOPPED"};
    // Feed and crusher ran in the same hours: the total adds their tonnes, not their hours.
    const struct
    {
        // One check per view. With every check off the summary shows all rows, the same as with
        // every check on. The crusher alone gets no "Итого" row.
        std::vector<bool> checks;
        QStringList rows;
    } cases[] = {
        {{true, false, true}, {"Подача|Руда|120,00|10:00:00|2:00:00", "Итого|Всего|363,00|10:00:00|2:00:00"}},
        {{false, true, false}, {"Дробилка|Щебень|243,00|10:00:00|2:00:00"}},
        {{true, true, true},
         {"Подача|Руда|120,00|10:00:00|2:00:00", "Дробилка|Щебень|243,00|10:00:00|2:00:00",
          "Итого|Всего|363,00|10:00:00|2:00:00"}},
        {{false, false, false},
         {"Подача|Руда|120,00|10:00:00|2:00:00", "Дробилка|Щебень|243,00|10:00:00|2:00:00",
          "Итого|Всего|363,00|10:00:00|2:00:00"}},
    };
    for (const auto &k : cases) {
        // The lambda keeps a reference to the current case, which stays valid for as long as that
        // case is run.
        c.ViewChecks = [&k] { return k.checks; };
        m_db->Run([&] { EXPECT_EQ(rowsOf(*c.CrossTable1(), fields), k.rows); });
    }
}

TEST_P(ReportDataSets, CounterSummaryTakesTheCounterAcrossItsWrapAndIgnoresSmallDrops)
{
    const QDateTime before(QDate(2026, 4, 1), QTime(5, 0)), inside(QDate(2026, 4, 1), QTime(6, 0));
    // Conveyor 1's counter wraps from 999999500 to 300 between the two hours.
    m_db->AddHour(1, before, 1.0, 999999500, 3600, 0);
    m_db->AddHour(1, inside, 5.0, 300, 3600, 0);
    // Conveyor 2's counter drops from 5000 to 4995, a small drop that counts as no movement, so
    // its counter sum is 0.
    m_db->AddHour(2, before, 1.0, 5000, 3600, 0);
    m_db->AddHour(2, inside, 7.0, 4995, 3600, 0);
    TReportContext &c = m_db->Context();
    c.IntervalStart = At(2026, 4, 1, 6);
    c.IntervalEnd = At(2026, 4, 1, 7);
    m_db->Run([&] {
        EXPECT_EQ(rowsOf(*c.CrossTable1(), {"NAME", "SUMM"}),
                  (QStringList{"Подача|5,00", "Дробилка|7,00", "Итого|12,00"}));
        EXPECT_EQ(rowsOf(*c.CrossTable2(), {"NAME", "SUMM"}),
                  (QStringList{"Подача|0,80", "Дробилка|0", "Итого|0,80"}));
    });
    // A wrap at 1000000000 gives 1000000000 - 999999500 + 300 = 800. A drop of 5 counts as zero,
    // while a drop of 10 is taken as a wrap. A start of 0, or a reading of 1000000000 or more,
    // gives -1.
    EXPECT_EQ(TReportSummarySet::CounterDelta(999999500, 300), 800);
    EXPECT_EQ(TReportSummarySet::CounterDelta(5000, 4995), 0);
    EXPECT_EQ(TReportSummarySet::CounterDelta(5000, 4990), 999999990);
    EXPECT_EQ(TReportSummarySet::CounterDelta(0, 300), -1);
    EXPECT_EQ(TReportSummarySet::CounterDelta(300, 1000000000), -1);
}

TEST_P(ReportDataSets, HourlyDetailOfANightShiftHasTwelveHoursAndTheirTotal)
{
    m_db->AddStandardHours();
    TReportContext &c = m_db->Context();
    c.IntervalStart = At(2026, 3, 1, 20);
    c.IntervalEnd = At(2026, 3, 2, 8);
    m_db->Run([&] {
        const QStringList rows =
            rowsOf(*c.HourTable(), {"HOUR", "SUMM_1", "SUMM_2", "SUMM_3", "WORK_1", "STOP_2", "SUMM_0",
                                    "SUMM_x", "SUMM", "SUMM_4", "WORKED_1"});
        // 20:00 to 08:00 is 12 hourly rows plus the total row.
        ASSERT_EQ(rows.size(), 13);
        // Each hour adds 10 for conveyor 1 and 20,25 for conveyor 2, and SUMM_3 is their sum.
        // Names the set lacks (SUMM_0, SUMM_x, SUMM, SUMM_4, WORKED_1) stay empty.
        EXPECT_EQ(rows.first(), "01.03 20-21|10,00|20,25|30,25|50:00|10:00|||||");
        EXPECT_EQ(rows[3], "01.03 23-00|10,00|20,25|30,25|50:00|10:00|||||");
        EXPECT_EQ(rows[4], "02.03 00-01|10,00|20,25|30,25|50:00|10:00|||||");
        EXPECT_EQ(rows[11], "02.03 07-08|10,00|20,25|30,25|50:00|10:00|||||");
        // 12 × 10 = 120 and 12 × 20,25 = 243. The per-hour 50:00 and 10:00 add up to 10:00:00 and
        // 2:00:00, shown with hours in the total.
        EXPECT_EQ(rows.last(), "Итого|120,00|243,00|363,00|10:00:00|2:00:00|||||");
    });
    // Hours() still reports the 12 hours after Run has finished.
    EXPECT_EQ(c.HourTable()->Hours(), 12);
}

TEST_P(ReportDataSets, HourlyDetailIsCutTo768HoursWithAWarning)
{
    TReportContext &c = m_db->Context();
    QStringList warnings;
    c.OnWarning = [&](const QString &text, const QString &caption) { warnings << caption + ":" + text; };
    c.IntervalStart = At(2026, 1, 1, 0);
    c.IntervalEnd = At(2026, 3, 1, 0);
    m_db->AddHour(1, QDateTime(QDate(2026, 2, 1), QTime(23, 0)), 4.5, 1000, 3600, 0);
    m_db->Run([&] {
        const QStringList rows = rowsOf(*c.HourTable(), {"HOUR", "SUMM_1"});
        // 768 hours from 1 January is 32 days. Row 767 is hour 744 + 23, 1 February 23:00, and row
        // 768 is the total.
        ASSERT_EQ(rows.size(), 769);
        EXPECT_EQ(rows[767], "01.02 23-00|4,50");
        EXPECT_EQ(rows[768], "Итого|4,50");
    });
    EXPECT_EQ(warnings,
              QStringList{"Предупреждение:Запрошено слишком много данных\nЗапрос урезан до 32 дней"});
}

TEST_P(ReportDataSets, DailySummaryCutsTheIntervalToWholeDays)
{
    m_db->AddStandardHours();
    TReportContext &c = m_db->Context();
    // The interval is widened to midnight on both ends. At 10 per hour for conveyor 1, 160 and 240
    // are 16 and 24 hours of data, and the total time 13:20:00 + 20:00:00 prints as 1д 9:20:00.
    c.IntervalStart = At(2026, 3, 1, 8);
    c.IntervalEnd = At(2026, 3, 3, 8);
    m_db->Run([&] {
        EXPECT_EQ(rowsOf(*c.DayTable(), {"DAY", "SUMM_1", "SUMM_2", "SUMM_3", "WORK_1", "SUMM_0", "SUMM_x"}),
                  (QStringList{"01 мар 2026|160,00|324,00|484,00|13:20:00||",
                               "02 мар 2026|240,00|486,00|726,00|20:00:00||",
                               "Итого|400,00|810,00|1210,00|1д 9:20:00||"}));
    });
    QVariant dt1, dt2;
    ASSERT_TRUE(c.Variable("DT1", &dt1));
    ASSERT_TRUE(c.Variable("DT2", &dt2));
    EXPECT_EQ(dt1.toString(), "01 мар 2026 00:00");
    EXPECT_EQ(dt2.toString(), "03 мар 2026 00:00");
    // An interval inside one day still gives that day.
    c.IntervalStart = At(2026, 3, 2, 8);
    c.IntervalEnd = At(2026, 3, 2, 20);
    // A part of one day still gives that day's row and the total.
    m_db->Run([&] { EXPECT_EQ(rowsOf(*c.DayTable(), {"DAY", "SUMM_1"}).size(), 2); });
}

// Centuries of days would take one query each: the set stops at a year and says so, and the period the
// rest of the report prints is the one its rows cover.
TEST_P(ReportDataSets, DailySummaryIsCutToAYearWithAWarning)
{
    TReportContext &c = m_db->Context();
    QStringList warnings;
    c.OnWarning = [&](const QString &text, const QString &caption) { warnings << caption + ":" + text; };
    c.IntervalStart = At(1900, 1, 1, 0);
    c.IntervalEnd = At(9999, 1, 1, 0);
    m_db->Run([&] {
        const QStringList rows = rowsOf(*c.DayTable(), {"DAY"});
        // MaxDays day rows starting at the interval's first day, then "Итого".
        ASSERT_EQ(rows.size(), TReportDaySet::MaxDays + 1);
        EXPECT_EQ(rows.front(), "01 янв 1900");
        EXPECT_EQ(rows.back(), "Итого");
    });
    EXPECT_EQ(warnings,
              QStringList{QStringLiteral("Предупреждение:Запрошено слишком много данных\nЗапрос урезан до "
                                         "366 дней")});
    // The interval end is moved so the span, in days, is exactly MaxDays.
    EXPECT_DOUBLE_EQ(c.IntervalEnd - c.IntervalStart, double(TReportDaySet::MaxDays));
}

TEST_P(ReportDataSets, TitlePrintsThePeriodTheRowsCover)
{
    m_db->AddStandardHours();
    TReportContext &c = m_db->Context();
    QStringList warnings;
    c.OnWarning = [&](const QString &text, const QString &) { warnings << text; };
    // Each case gives a data set, an interval, the caption, and the title text as printed. The
    // second Детализация case starts at 20:00, so its 768 hours end on 2 February at 20:00.
    const struct
    {
        const char *dataSet;
        TDateTime start, end;
        const char *caption;
        const char *title; // as printed
        int warnings;
    } cases[] = {
        // The daily summary covers whole days: so does its title.
        {"Сутки", At(2026, 3, 1, 8), At(2026, 3, 3, 8), "Смена 1",
         "01.03.2026 - 02.03.2026 с 01 мар 2026 00:00 по 03 мар 2026 00:00", 0},
        {"Сутки", At(2026, 3, 2, 8), At(2026, 3, 2, 20), "Смена 1",
         "02.03.2026 с 02 мар 2026 00:00 по 03 мар 2026 00:00", 0},
        // The hourly detail stops after 768 hours: so does its title, with the warning.
        {"Детализация", At(2026, 1, 1, 0), At(2026, 3, 1, 0), "Произвольно",
         "01.01.2026 - 01.02.2026 с 01 янв 2026 00:00 по 02 фев 2026 00:00", 1},
        {"Детализация", At(2026, 1, 1, 20), At(2026, 3, 1, 0), "Произвольно",
         "01.01.2026 20:00 - 02.02.2026 20:00 с 01 янв 2026 20:00 по 02 фев 2026 20:00", 1},
        // Periods the rows cover as asked keep the operator's caption.
        {"Детализация", At(2026, 3, 1, 20), At(2026, 3, 2, 8), "Смена 2",
         "Смена 2 с 01 мар 2026 20:00 по 02 мар 2026 08:00", 0},
        {"Сводка", At(2026, 1, 1, 0), At(2027, 1, 1, 0), "Год 2026",
         "Год 2026 с 01 янв 2026 00:00 по 01 янв 2027 00:00", 0},
    };
    for (const auto &k : cases) {
        // A one-page report built in code: a title band prints [Interval], [DT1] and [DT2], and a
        // master data band bound to the case's set makes that set run.
        TRptReport report;
        report.Pages()->add();
        TRptBand *title = report.Pages()->item(0)->Bands()->add();
        title->SetBandType(TRptBand::btReportTitle);
        title->SetHeight(100);
        auto *text = title->Objects()->Add(std::make_unique<TRptText>());
        text->SetText(QStringLiteral("[Interval] с [DT1] по [DT2]"));
        text->SetBounds(0, 0, 1800, 60);
        TRptBand *data = report.Pages()->item(0)->Bands()->add();
        data->SetBandType(TRptBand::btMasterData);
        data->SetHeight(50);
        data->SetDataSet(QString::fromUtf8(k.dataSet));
        c.IntervalStart = k.start;
        c.IntervalEnd = k.end;
        c.IntervalCaption = QString::fromUtf8(k.caption);
        // Warnings are cleared per case so each case counts only its own.
        warnings.clear();
        TRptPrepared prepared;
        m_db->Run([&] { prepared = TRptLayout(report, &c).Run(); });
        ASSERT_FALSE(prepared.pages.empty());
        // The title is the first item on the first prepared page.
        EXPECT_EQ(prepared.pages.front().items.front().text, QString::fromUtf8(k.title)) << k.dataSet;
        EXPECT_EQ(warnings.size(), k.warnings) << k.dataSet << " " << k.title;
    }
}

TEST_P(ReportDataSets, VariablesAndRowsOfUnknownConveyors)
{
    m_db->AddStandardHours();
    // Conveyor 99 is not one of the report's views. Its 1000 tonnes stay out of every sum, which
    // remain 120, 243 and 363.
    m_db->AddHour(99, QDateTime(QDate(2026, 3, 1), QTime(21, 0)), 1000.0, 5, 1, 1);
    TReportContext &c = m_db->Context();
    c.IntervalStart = At(2026, 3, 1, 20);
    c.IntervalEnd = At(2026, 3, 2, 8);
    c.OperatorName = "Иванов";
    c.IntervalCaption = "Ночная смена";
    c.Soft = "КАРНЕЛ-2 АРМ оператора";
    m_db->Run([&] {
        EXPECT_EQ(rowsOf(*c.CrossTable1(), {"SUMM"}), (QStringList{"120,00", "243,00", "363,00"}));
    });
    const struct
    {
        const char *name;
        const char *value;
    } vars[] = {{"Enterprise", "Карьер №1"},        {"Operator", "Иванов"},
                {"Soft", "КАРНЕЛ-2 АРМ оператора"}, {"Interval", "Ночная смена"},
                {"DT1", "01 мар 2026 20:00"},       {"DT2", "02 мар 2026 08:00"}};
    for (const auto &v : vars) {
        QVariant value;
        EXPECT_TRUE(c.Variable(v.name, &value)) << v.name;
        EXPECT_EQ(value.toString(), QString::fromUtf8(v.value));
    }
    QVariant none;
    // Variable names are case-sensitive: "enterprise" is not found.
    EXPECT_FALSE(c.Variable("enterprise", &none));
}

// One instance per backend, named through BackendParamName.
INSTANTIATE_TEST_SUITE_P(Db, ReportDataSets, EveryBackend(), BackendParamName);
