// The table report of a grid frame: the cells of "Cross1" for a night shift, the template on file or
// built in, the report as a PDF read back by text extraction, and its preview window.

#include "PreviewToolBarCheck.h"
#include "ReportTestSupport.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TDataModuleArm.h"
#include "TFormTablePreview.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TPlantViewCollection.h"
#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptExport.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSheduler.h"
#include "TSrConfigPaths.h"
#include "TTableReport.h"
#include "TWorkspace.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The counter is always 1000; only the sum, the stopped and worked seconds and the date and hour
// vary.
THourStat hourAt(const QDate &d, int h, double summ, quint32 stopped, quint32 worked)
{
    THourStat r;
    r.Summ = summ;
    r.FCounter = 1000;
    r.Stopped = stopped;
    r.Worked = worked;
    r.Year = static_cast<quint16>(d.year());
    r.Month = static_cast<quint16>(d.month());
    r.Day = static_cast<quint16>(d.day());
    r.Hour = static_cast<quint16>(h);
    return r;
}

// A plant with three duties and two conveyor views, set as the workspace plant, with the night
// shift of 9 March 2024 selected and three hours stored; plus a column list showing view 1 with
// parameter 1 and view 2 with parameter 2.
class TableReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plant.SetTitle(QStringLiteral("Карьер «Северный»"));
        TSheduler *s = plant.Sheduler();
        // Duties in order: index 0 is the whole day from 00:00, 1 the day shift from 08:00 and 2
        // the night shift from 20:00, each with its length in hours.
        for (auto [begin, hours, title] : {std::tuple{0, 24, "Сутки"}, std::tuple{8, 12, "Дневная смена"},
                                           std::tuple{20, 12, "Ночная смена"}}) {
            TDuty *d = s->add();
            d->SetBegin(begin);
            d->SetHours(hours);
            d->SetTitle(QString::fromUtf8(title));
        }
        for (int id : {1, 2}) {
            auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
            v->SetConvId(id);
            v->SetTitle(QStringLiteral("Лента %1").arg(id));
            v->SetProduct(QStringLiteral("Щебень"));
        }
        TWorkspace::SetPlant(&plant);
        // The 20:00 shift of 9 March 2024.
        s->SetDay(SrDateTime::fromDate(QDate(2024, 3, 9)));
        // Index 2 is the night shift, so the selection starts at 20:00 of the day set above.
        s->SelectItem(2);
        // Twelve hour slots from 20:00 on 9 March to 08:00 on 10 March are prepared before hours
        // are stored into them.
        plant.PrepareHours(s->SelectionStart(), 12);
        // View 1 gets 12.5 t at 20:00 and 4.25 t at 07:00, and view 2 gets 1.0 t at 07:00 with
        // 1800 s stopped; every other hour stays without data.
        plant.ViewByVid(1)->StoreHour(hourAt(QDate(2024, 3, 9), 20, 12.5, 0, 3600));
        plant.ViewByVid(1)->StoreHour(hourAt(QDate(2024, 3, 10), 7, 4.25, 600, 3000));
        plant.ViewByVid(2)->StoreHour(hourAt(QDate(2024, 3, 10), 7, 1.0, 1800, 1800));
        // SumTotal runs after the hours are stored, so the totals include them.
        static_cast<TConvView *>(plant.ViewByVid(1))->SumTotal();
        static_cast<TConvView *>(plant.ViewByVid(2))->SumTotal();
        for (auto [vid, param] : {std::pair{1, 1}, std::pair{2, 2}}) {
            TColItem *c = cols.add();
            c->SetVid(vid);
            c->SetParam(param);
        }
        // Links the columns to the plant's views by vid; FillCross and Build read the data through
        // them.
        cols.ResolveViews();
    }
    // TWorkspace holds a pointer to the fixture's member, so it is cleared before the fixture is
    // destroyed.
    void TearDown() override { TWorkspace::SetPlant(nullptr); }

    TConvPlant plant;
    TColList cols;
};

TEST_F(TableReport, CrossHoldsTheNightShiftRowByRow)
{
    TRptCross cross;
    TTableReport::FillCross(&cross, &cols, plant.Sheduler());
    // 14 rows are one header row, 12 hours and one Итого row; 3 columns are the hour label and the
    // two column items.
    ASSERT_EQ(cross.RowCount(), 14);
    ASSERT_EQ(cross.ColumnCount(), 3);
    EXPECT_TRUE(cross.CellText(0, 0).startsWith(QStringLiteral("9 мар")))
        << cross.CellText(0, 0).toStdString();
    EXPECT_EQ(cross.CellText(1, 0), QStringLiteral("20:00 - 21:00"));
    EXPECT_EQ(cross.CellText(12, 0), QStringLiteral("07:00 - 08:00"));
    EXPECT_EQ(cross.CellText(13, 0), QStringLiteral("Итого"));
    // Header cells stack title, product or parameter name, and unit: view 1's column shows
    // production in т/ч, view 2's stopped time in мин:сек.
    EXPECT_EQ(cross.CellText(0, 1), QStringLiteral("Лента 1\nЩебень\nт/ч"));
    EXPECT_EQ(cross.CellText(0, 2), QStringLiteral("Лента 2\nПростой\nмин:сек"));
    EXPECT_EQ(cross.CellText(1, 1), QStringLiteral("12,50"));
    // 21:00 - 22:00 has no stored hour, so the cell is empty rather than zero.
    EXPECT_EQ(cross.CellText(2, 1), QString());
    // 1800 s stopped prints as 30:00.
    EXPECT_EQ(cross.CellText(12, 2), QStringLiteral("30:00"));
    // The total is 12.5 + 4.25 = 16.75, printed with a comma; view 2's total stop equals its
    // single hour's 30:00.
    EXPECT_EQ(cross.CellText(13, 1), QStringLiteral("16,75"));
    EXPECT_EQ(cross.CellText(13, 2), QStringLiteral("30:00"));

    // The whole day: 26 rows from 00:00.
    plant.Sheduler()->SelectWholeDay();
    // Filling the same cross again replaces its rows: 26 is the header, 24 hours and Итого.
    TTableReport::FillCross(&cross, &cols, plant.Sheduler());
    EXPECT_EQ(cross.RowCount(), 26);
    EXPECT_EQ(cross.CellText(1, 0), QStringLiteral("00:00 - 01:00"));
}

TEST_F(TableReport, PdfOfTheShiftReadsBackAsText)
{
    TTableReport report;
    // These fields fill the header and footer texts checked below.
    report.Enterprise = plant.Title();
    report.Operator = QStringLiteral("Иванов");
    report.Soft = QStringLiteral("Quarvel АРМ оператора");
    report.Duty = QStringLiteral("9 марта 2024 - Ночная смена");
    const TRptPrepared prepared = report.Build(&cols, plant.Sheduler());
    ASSERT_TRUE(prepared.error.isEmpty()) << prepared.error.toStdString();
    // The twelve hours fit on a single page.
    ASSERT_EQ(prepared.pages.size(), 1u);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("таблица.pdf"));
    ASSERT_EQ(TRptExport::ToFile(prepared, path), QString());
    const QString text = RptTest::PdfText(path);
    // An empty text is taken to mean the extractor is unavailable, and the test is skipped.
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is unavailable";
    for (const QString &expected :
         {QStringLiteral("Карьер «Северный»"), QStringLiteral("Смена: 9 марта 2024 - Ночная смена"),
          QStringLiteral("20:00 - 21:00"), QStringLiteral("07:00 - 08:00"), QStringLiteral("Итого"),
          QStringLiteral("Лента 2"), QStringLiteral("Простой"), QStringLiteral("мин:сек"),
          QStringLiteral("12,50"), QStringLiteral("16,75"), QStringLiteral("30:00"),
          QStringLiteral("Оператор: Иванов"), QStringLiteral("Quarvel АРМ оператора"),
          QStringLiteral("Страница 1 из 1")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // Hour rows in order, one per line of the table.
    EXPECT_LT(text.indexOf(QStringLiteral("20:00 - 21:00")), text.indexOf(QStringLiteral("21:00 - 22:00")));
    // The total row comes after the last hour.
    EXPECT_LT(text.indexOf(QStringLiteral("07:00 - 08:00")), text.indexOf(QStringLiteral("Итого")));
}

TEST_F(TableReport, TemplateFromTheProjectReplacesTheBuiltInForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table.fr3"));
    TTableReport report;
    // A missing file: the built-in form.
    EXPECT_EQ(report.LoadTemplate(path), QString());
    ASSERT_NE(report.Template()->FindObject(QStringLiteral("Cross1")), nullptr);

    // A form of the site's own: its texts and its cross view.
    auto own = TTableReport::DefaultTemplate();
    // The default form's first page, first band, first object is expected to be its title text;
    // the [Enterprise] field in it is filled at build time, as the check for "Сводка участка №2"
    // shows.
    auto *title = dynamic_cast<TRptText *>(own->Pages()->item(0)->Bands()->item(0)->Objects()->ObjectAt(0));
    ASSERT_TRUE(title);
    title->SetText(QStringLiteral("Сводка участка [Enterprise]"));
    ASSERT_EQ(own->SaveToFile(path), QString());
    EXPECT_EQ(report.LoadTemplate(path), QString());
    report.Enterprise = QStringLiteral("№2");
    const TRptPrepared prepared = report.Build(&cols, plant.Sheduler());
    const QStringList texts = RptTest::PageTexts(prepared.pages.at(0));
    EXPECT_TRUE(texts.contains(QStringLiteral("Сводка участка №2"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Итого")));

    // A file the layer cannot read: the reason, and the built-in form still prints the table.
    ASSERT_TRUE(TestUtil::writeFile(path, "not a report"));
    // Even after a form was loaded successfully, a failed load leaves a template that has Cross1,
    // so Build still has a grid to fill.
    EXPECT_NE(report.LoadTemplate(path), QString());
    EXPECT_NE(report.Template()->FindObject(QStringLiteral("Cross1")), nullptr);
}

TEST_F(TableReport, PrintTableShowsItsPreviewWithTheFormEditorButton)
{
    // The module keeps the preview's settings in FastReports.ini of the configuration root.
    QTemporaryDir root;
    const QString saved = QDir::currentPath();
    // Changing the current directory and resetting the config root make the temporary folder the
    // configuration root; the scope guard restores both even when an assertion returns early.
    QDir::setCurrent(root.path());
    ResetConfigRootForTests();
    auto restore = qScopeGuard([&saved] {
        QDir::setCurrent(saved);
        ResetConfigRootForTests();
    });
    auto arm = std::make_unique<TDataModuleArm>();
    TMainConfig config;
    arm->SetPlant(&plant);
    arm->SetMainConfig(&config);
    // PrintTable builds the table for the columns and opens the preview window at once, with one
    // page.
    arm->PrintTable(&cols);
    TFormTablePreview *preview = arm->FormTablePreview();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->Preview->PageCount(), 1);
    QCoreApplication::processEvents();
    ExpectToolBarButtonsApart(*preview->Preview, preview->ButtonFormEdit1);
    EXPECT_EQ(preview->ButtonFormEdit1->text(), QStringLiteral("Редактор формы"));
    // The button sits in the preview's own toolbar.
    EXPECT_EQ(preview->ButtonFormEdit1->parentWidget(), preview->Preview->ToolBar());

    // Without the report design right the form stays closed.
    QStringList boxes;
    TMsgBox::setAnswerer([&boxes](const TMsgBox::Request &r) {
        boxes.append(r.text);
        return QMessageBox::Ok;
    });
    // The answerer records the message instead of showing it, and it is cleared right after the
    // click.
    preview->ButtonFormEdit1->click();
    TMsgBox::setAnswerer({});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Редактирование форм недоступно")});
    preview->close();
    // The module is destroyed before the check, because the settings file is expected to exist
    // once the module is gone.
    arm.reset();
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("FastReports.ini"))));
}

// The demo's own table form, when it ships one, prints the hour table through its "Cross1".
TEST_F(TableReport, DemoFormPrintsTheTable)
{
    const QString shipped =
        QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo/Project/Rpt/Sys/table.fr3"));
    // Skips rather than fails when the demo ships no table form.
    if (!QFileInfo::exists(shipped))
        GTEST_SKIP() << "the demo has no table form; the built-in one is used";
    TTableReport report;
    ASSERT_EQ(report.LoadTemplate(shipped), QString());
    report.Enterprise = plant.Title();
    const TRptPrepared prepared = report.Build(&cols, plant.Sheduler());
    ASSERT_FALSE(prepared.pages.empty());
    const QStringList texts = RptTest::PageTexts(prepared.pages.at(0));
    // Checks the first page's texts for the plant title and the fixture's values: 12,50 at 20:00
    // and the total 16,75.
    for (const QString &expected : {plant.Title(), QStringLiteral("20:00 - 21:00"), QStringLiteral("12,50"),
                                    QStringLiteral("Итого"), QStringLiteral("16,75")})
        EXPECT_TRUE(texts.contains(expected))
            << expected.toStdString() << ": " << texts.join('|').toStdString();
}
} // namespace
