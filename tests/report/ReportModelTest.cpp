/*
 * Saves a report template to a file, loads it into a new TRptReport and checks that pages, bands,
 * texts, fonts, lines and cross views keep their settings. Files of another format, broken or
 * empty XML and binary data must be refused with a reason, and the report must be left empty. The
 * last test shows how a cross view places cells given by row and column.
 */
#include "ReportTestSupport.h"

#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptLine.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSrFont.h"
#include "TestUtil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace RptTest;

TEST(ReportModel, TemplateSurvivesSaveAndLoadWithEveryKindOfObject)
{
    QTemporaryDir dir;
    auto report = DetailReport();
    TRptPage *page = report->Pages()->item(0);
    page->SetOrientation(TRptPage::poLandscape);
    page->SetLeftMargin(150);
    TRptBand *summary = page->Bands()->item(3);
    auto *line = summary->Objects()->Add(std::make_unique<TRptLine>());
    line->SetBounds(0, 0, 1800, 0);
    line->SetLineWidth(5);
    auto *cross = summary->Objects()->Add(std::make_unique<TRptCross>());
    cross->SetName(QStringLiteral("Cross1"));
    cross->SetFirstColumnWidth(420);
    // The title text is the first object of band 0; font styles are kept as a bit set, one bit per
    // TSrFont style.
    TRptText *title = dynamic_cast<TRptText *>(page->Bands()->item(0)->Objects()->ObjectAt(0));
    title->Font()->SetStyle(1u << TSrFont::fsBold);
    title->Font()->SetSize(14);
    title->SetHAlign(TRptText::haCenter);

    const QString path = dir.filePath(QStringLiteral("Сводка.fr3"));
    ASSERT_EQ(report->SaveToFile(path), QString());
    TRptReport loaded;
    ASSERT_EQ(loaded.LoadFromFile(path), QString());
    EXPECT_EQ(loaded.Title(), QStringLiteral("Проба"));
    ASSERT_EQ(loaded.Pages()->Count(), 1);
    const TRptPage *p = loaded.Pages()->item(0);
    EXPECT_EQ(p->Orientation(), TRptPage::poLandscape);
    EXPECT_EQ(p->LeftMargin(), 150);
    ASSERT_EQ(p->Bands()->Count(), 5);
    EXPECT_EQ(p->Bands()->item(2)->BandType(), TRptBand::btMasterData);
    EXPECT_EQ(p->Bands()->item(2)->DataSet(), QStringLiteral("Rows"));
    auto *t = dynamic_cast<TRptText *>(p->Bands()->item(0)->Objects()->ObjectAt(0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), QStringLiteral("Отчет [Enterprise]"));
    EXPECT_EQ(t->HAlign(), TRptText::haCenter);
    EXPECT_TRUE(t->Font()->HasStyle(TSrFont::fsBold));
    EXPECT_EQ(t->Font()->Size(), 14);
    auto *v = dynamic_cast<TRptText *>(p->Bands()->item(2)->Objects()->ObjectAt(1));
    EXPECT_EQ(v->DisplayFormat(), QStringLiteral("0.00"));
    EXPECT_EQ(v->Frame(), TRptText::kAllFrames);
    // The line added above is object 1 of the summary band, after the object already there.
    auto *l = dynamic_cast<TRptLine *>(p->Bands()->item(3)->Objects()->ObjectAt(1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->LineWidth(), 5);
    // FindObject finds the cross view by name without the caller knowing its page or band.
    auto *c = dynamic_cast<TRptCross *>(loaded.FindObject(QStringLiteral("Cross1")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->FirstColumnWidth(), 420);
}

TEST(ReportModel, FilesThatAreNotOurTemplatesAreRefusedWithAReason)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"other.fr3",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"4.0\"><TfrxReportPage/>"
         "</TfrxReport>"},
        {"broken.fr3", "<?xml version=\"1.0\"?><Report app=\"QuarvelReport\"><Pages>"},
        {"empty.fr3", ""},
        {"binary.fr3", QByteArray("\x00\x01\x02\xff\xfe", 5)},
    };
    // A report that already has a title must lose it when a load fails, so a failed load never
    // leaves part of an old report.
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(TestUtil::writeFile(path, c.bytes));
        TRptReport report;
        report.SetTitle(QStringLiteral("старое"));
        EXPECT_FALSE(report.LoadFromFile(path).isEmpty()) << c.name;
        EXPECT_EQ(report.Pages()->Count(), 0) << c.name;
        EXPECT_TRUE(report.Title().isEmpty()) << c.name;
    }
    TRptReport report;
    // A missing file gets its own reason, separate from a file that exists but cannot be read as a
    // template.
    EXPECT_TRUE(report.LoadFromFile(dir.filePath(QStringLiteral("missing.fr3")))
                    .startsWith(QStringLiteral("Не найден файл")));
}

// AddValue grows the grid to fit the largest position given, so (2, 3) makes 3 rows and 4 columns.
// Negative positions are ignored, and cells never set read back as empty.
TEST(ReportModel, CrossViewCellsAreFilledByPositionAndIgnoreImpossibleOnes)
{
    TRptCross cross;
    cross.AddValue(2, 3, QStringLiteral("x"));
    cross.AddValue(0, 0, QStringLiteral("a"));
    cross.AddValue(-1, 0, QStringLiteral("bad"));
    cross.AddValue(0, -5, QStringLiteral("bad"));
    EXPECT_EQ(cross.RowCount(), 3);
    EXPECT_EQ(cross.ColumnCount(), 4);
    EXPECT_EQ(cross.CellText(2, 3), QStringLiteral("x"));
    EXPECT_EQ(cross.CellText(1, 1), QString());
    cross.ClearCells();
    EXPECT_EQ(cross.RowCount(), 0);
}
