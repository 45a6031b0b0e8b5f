/*
 * Drives the main window's charts tab through its widgets against a scratch SQLite database. SetUp
 * writes 24 hourly rows for each of five conveyors on 5 March 2024, each worth 50 times the
 * conveyor number, so a bar's value identifies its conveyor. It then sends every message box text
 * into m_messages, applies the scratch parameters once the window has started, and rebuilds the
 * report plant's views. Finally it selects that day and shows the tab. Any action that starts a
 * read must be followed by waitCharts before charts are counted through visibleCharts or their
 * titles and bars are read.
 */
#include "ChartFixture.h"
#include "DbTestSupport.h"

#include "TChartSet.h"
#include "TConvPlant.h"
#include "TConvView.h"
#include "TDMDB.h"
#include "TFormQuarvel.h"
#include "TFrameChart.h"
#include "TFrameTimeSelector.h"
#include "TMsgBox.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"
#include "TestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace DbTest;

namespace {
// The main window's charts tab on the report plant's five conveyors (and one summator, which has no
// chart), reading an SQLite fixture through the database module.
class ChartsTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scratch database is created under the config root's path, so the root must exist
        // first and is released last in TearDown.
        m_root = std::make_unique<ConfigRoot>();
        m_scratch = std::make_unique<ScratchDatabase>(Backend::SQLite, m_root->path());
        QSqlDatabase c = m_scratch->check();
        // The 120 inserts share one transaction, and both its start and its commit are asserted so
        // a half-filled fixture stops the test.
        ASSERT_TRUE(c.transaction());
        for (int conv = 1; conv <= 5; ++conv)
            for (int h = 0; h < 24; ++h)
                ChartFixture::InsertHour(*m_scratch, conv, 2024, 3, 5, h, 50.0 * conv);
        ASSERT_TRUE(c.commit());
        // Each message is recorded and answered Ok without a modal box, so tests can compare the
        // exact texts the tab produced.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            m_messages << r.text;
            return QMessageBox::Ok;
        });
        m_db = std::make_unique<TDMDB>();
        m_window = std::make_unique<TFormQuarvel>();
        m_window->show();
        // The database parameters are applied only after Started turns true, with a limit of 5000
        // ms.
        ASSERT_TRUE(TestUtil::waitFor([this] { return m_window->Started(); }, 5000));
        m_db->ApplyParams(*m_scratch->params());

        TPlantViewCollection *views = m_window->ReportPlant()->Conveyers();
        // The collection is cleared and refilled so it holds six entries: five conveyors and a
        // TSummView after the second. The list the tests check still has five rows.
        views->Clear();
        for (int i = 1; i <= 5; ++i) {
            auto view = std::make_unique<TConvView>();
            view->SetConvId(i);
            view->SetTitle(QStringLiteral("Конвейер %1").arg(i));
            view->SetNominal(500);
            views->Add(std::move(view));
            if (i == 2)
                views->Add(std::make_unique<TSummView>());
        }
        m_window->FillAnalysisLists();
        TFrameTimeSelector *selector = m_window->FrameTimeSelectorCharts;
        selector->SetMode(TFrameTimeSelector::tmDay);
        selector->EditYear->setValue(2024);
        // The index is zero-based, so 2 selects March, the month the fixture rows carry.
        selector->ComboBoxMonth->setCurrentIndex(2);
        selector->EditDay->setValue(5);
        // The tab draws the checked conveyor the first time it is shown.
        m_window->PageControl1->setCurrentWidget(m_window->TabSheetCharts);
        waitCharts();
        // Messages from the first draw are dropped so each test sees only those its own actions
        // cause.
        m_messages.clear();
    }
    void TearDown() override
    {
        // The window goes before the database module, and the answerer, whose lambda captures
        // this, is reset before the fixture's members go.
        m_window.reset();
        m_db.reset();
        TMsgBox::setAnswerer({});
        m_scratch.reset();
        m_root.reset();
    }

    // The charts are placed once the reader has read their bars.
    static void waitCharts()
    {
        // TChartSet::Reading is static, so this waits for any read the set started, for at most
        // 20000 ms.
        ASSERT_TRUE(TestUtil::waitFor([] { return !TChartSet::Reading(); }, 20000));
    }

    int visibleCharts() const
    {
        int n = 0;
        // A slot counts only if it holds a chart visible relative to the window, so hidden frames
        // kept in a slot are not counted.
        for (int i = 0; i < TChartSet::MaxCharts; ++i)
            if (TFrameChart *chart = m_window->ChartSet()->Slot(i);
                chart && chart->isVisibleTo(m_window.get()))
                ++n;
        return n;
    }

    std::unique_ptr<ConfigRoot> m_root;
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TFormQuarvel> m_window;
    QStringList m_messages;
};
} // namespace

TEST_F(ChartsTabTest, CheckMarksDrawTheCheckedConveyors)
{
    QListWidget *list = m_window->CheckListBoxConvs;
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    // On this tab the selector's year mode is disabled.
    EXPECT_FALSE(m_window->FrameTimeSelectorCharts->RadioButtonYear->isEnabled());
    // Showing the tab drew the first conveyor, checked by default.
    EXPECT_EQ(visibleCharts(), 1);
    EXPECT_EQ(m_window->FrameTabChart->Title(), QStringLiteral("Конвейер 1 / Материал"));
    // 50 is conveyor 1 times the fixture's 50.0 per hour.
    EXPECT_DOUBLE_EQ(m_window->FrameTabChart->Bars().front().value, 50);

    // Checking rows 1 to 4 asks for five charts; only four are placed, and the limit message is
    // recorded.
    for (int row = 1; row < 5; ++row)
        list->item(row)->setCheckState(Qt::Checked);
    waitCharts();
    EXPECT_EQ(visibleCharts(), 4);
    EXPECT_TRUE(m_messages.contains(QStringLiteral("Можно показать не более 4 диаграмм")));
    EXPECT_EQ(m_window->FrameTabChart->Title(), QStringLiteral("Конвейер 1 / Материал"));
    EXPECT_EQ(m_window->ChartSet()->Slot(3)->Title(), QStringLiteral("Конвейер 4 / Материал"));
    // One bar per hour of the selected day gives 24.
    EXPECT_EQ(m_window->ChartSet()->Slot(3)->Bars().size(), 24u);

    m_window->CheckBoxShowValues->setChecked(true);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(m_window->ChartSet()->Slot(i)->ShowValues()) << i;

    // A double click leaves that conveyor alone, filling the height of the chart area.
    m_messages.clear();
    // Row 2 is "Конвейер 3": the double click unchecks every other row without any message.
    m_window->CheckListBoxConvsDblClick(list->item(2));
    waitCharts();
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list->item(row)->checkState(), row == 2 ? Qt::Checked : Qt::Unchecked) << row;
    EXPECT_EQ(visibleCharts(), 1);
    EXPECT_TRUE(m_messages.isEmpty());
    TFrameChart *chart = m_window->FrameTabChart;
    EXPECT_EQ(chart->Title(), QStringLiteral("Конвейер 3 / Материал"));
    EXPECT_TRUE(chart->ShowValues());
    // 150 is conveyor 3 times 50, and ShowValues carried over from the check box set earlier.
    EXPECT_DOUBLE_EQ(chart->Bars().front().value, 150);
    QCoreApplication::processEvents();
    // For a look at the tab: QUARVEL_CHART_PICTURES=<folder>.
    if (qEnvironmentVariableIsSet("QUARVEL_CHART_PICTURES"))
        m_window->grab().save(
            QDir(qEnvironmentVariable("QUARVEL_CHART_PICTURES")).filePath(QStringLiteral("charts-tab.png")));
    // The single chart takes the whole content height, which is at least the viewport's height.
    EXPECT_EQ(chart->height(), m_window->ChartSet()->Content()->height());
    EXPECT_GE(chart->height(), m_window->ScrollBoxCharts->viewport()->height());
}

TEST_F(ChartsTabTest, BadIntervalIsRefusedWithItsReason)
{
    TFrameTimeSelector *selector = m_window->FrameTimeSelectorCharts;
    // Index 1 is February, so day 30 gives the invalid date named in the message.
    selector->ComboBoxMonth->setCurrentIndex(1);
    selector->EditDay->setValue(30);
    m_window->ButtonUpdateCharts->click();
    waitCharts();
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("Неверная дата: 30.02.2024")});
    // Nothing is read for it: the day the tab showed stays.
    EXPECT_EQ(visibleCharts(), 1);
    // The refused request leaves the earlier day's chart with its 24 divisions.
    EXPECT_EQ(m_window->FrameTabChart->Divisions(), 24);

    m_messages.clear();
    // Minute resolution over a month is more than the tab reads, so the request is cut to 2 days
    // and the chart gets 48 divisions.
    m_window->RadioButtonMin->setChecked(true);
    selector->SetMode(TFrameTimeSelector::tmMonth);
    m_window->ButtonUpdateCharts->click();
    waitCharts();
    EXPECT_EQ(m_messages,
              QStringList{QStringLiteral("Запрошено слишком много данных. Запрос урезан до 2 дней.")});
    EXPECT_EQ(visibleCharts(), 1);
    EXPECT_EQ(m_window->FrameTabChart->Divisions(), 48);
}
