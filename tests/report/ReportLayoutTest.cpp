/*
 * Runs TRptLayout over report templates and checks the prepared pages. It covers page breaks with
 * repeated headers, a band taller than a page, variables read at layout time, a cross view filled
 * from OnBeforePrint and cancelling through OnProgress. The last test checks how TRptFormat
 * formats and parses numbers and dates.
 */
#include "ReportTestSupport.h"

#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptFormat.h"
#include "TRptLayout.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"

#include <gtest/gtest.h>

using namespace RptTest;

namespace {
std::unique_ptr<Source> rowsSource(int count)
{
    std::vector<QHash<QString, QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({{QStringLiteral("N"), i}, {QStringLiteral("VALUE"), i * 1.5}});
    auto source = std::make_unique<Source>();
    source->dataSets.push_back(std::make_unique<TableDataSet>(QStringLiteral("Rows"), std::move(rows)));
    source->variables.insert(QStringLiteral("Enterprise"), QStringLiteral("Карьер"));
    source->variables.insert(QStringLiteral("Total"), QStringLiteral("всего"));
    return source;
}
} // namespace

TEST(ReportLayout, TwoHundredRowsBreakAcrossPagesWithHeaderRepeatedAndNoRowCut)
{
    auto report = DetailReport();
    auto source = rowsSource(200);
    TRptLayout layout(*report, source.get());
    const TRptPrepared prepared = layout.Run();
    // A4 portrait, margins 10 mm top and bottom: 277 mm for title 15, header 8, footer 6 and 6 mm rows.
    const TRptPage *page = report->Pages()->item(0);
    // Margins are stored in tenths of a millimetre, so a 10 mm margin and the 6 mm footer leave
    // rows ending at 297 - 10 - 6 = 281 mm or above.
    const double bottom = 297.0 - page->BottomMargin() / 10.0 - 6.0;
    ASSERT_GE(prepared.pages.size(), 5u);
    int rowsSeen = 0;
    int lastN = 0;
    for (std::size_t p = 0; p < prepared.pages.size(); ++p) {
        const TRptPreparedPage &sheet = prepared.pages[p];
        const QStringList texts = PageTexts(sheet);
        const int firstHeader = static_cast<int>(texts.indexOf(QStringLiteral("Номер")));
        EXPECT_GE(firstHeader, 0) << "page " << p + 1;
        EXPECT_TRUE(
            texts.contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(prepared.pages.size())));
        for (const TRptItem &item : sheet.items) {
            if (item.band != TRptItem::Data)
                continue;
            EXPECT_LE(item.rect.bottom(), bottom + 1e-6) << "row cut on page " << p + 1;
            // Only cells whose left edge is under 25 mm are counted as the row-number cells. Their
            // numbers must run 1, 2, 3 across all pages, with none lost or repeated at a break.
            if (item.rect.left() < 25) {
                ++rowsSeen;
                EXPECT_EQ(item.text.toInt(), lastN + 1);
                lastN = item.text.toInt();
            }
        }
    }
    EXPECT_EQ(rowsSeen, 200);
    EXPECT_EQ(PageTexts(prepared.pages.front()).first(), QStringLiteral("Отчет Карьер"));
    EXPECT_TRUE(PageTexts(prepared.pages.back()).contains(QStringLiteral("Итого всего")));
    // The value column carries the numbers themselves for the spreadsheets, formatted for print.
    const TRptItem *value = nullptr;
    for (const TRptItem &item : prepared.pages.front().items)
        if (item.text == QStringLiteral("1,50"))
            value = &item;
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(value->number.has_value());
    EXPECT_DOUBLE_EQ(*value->number, 1.5);
    // The two decimals come from the "0.00" display format, so a spreadsheet can show the number
    // as printed.
    EXPECT_EQ(value->decimals, 2);
}

// A title far taller than the page still goes out once, alone on page 1, with the summary on page
// 2. Variable A is read each time a text is laid out, giving 1 then 2. The unknown [Нет] gives an
// empty text, leaving the trailing space in "2 ".
TEST(ReportLayout, BandTallerThanAPageStillPrintsOnceAndVariablesAreAskedWhenLaidOut)
{
    TRptReport report;
    AddText(AddBand(report, TRptBand::btReportTitle, 5000), QStringLiteral("[A]"), 0, 0, 500, 50);
    AddText(AddBand(report, TRptBand::btReportSummary, 50), QStringLiteral("[A] [Нет]"), 0, 0, 500, 50);
    int asked = 0;
    // Answers only for A, counting each request; every other name is reported as unknown.
    struct Counting : Source
    {
        int *asked;
        bool Variable(const QString &name, QVariant *value) override
        {
            if (name != QLatin1String("A"))
                return false;
            *value = ++*asked;
            return true;
        }
    } counting;
    counting.asked = &asked;
    TRptLayout layout(report, &counting);
    const TRptPrepared prepared = layout.Run();
    ASSERT_EQ(prepared.pages.size(), 2u);
    EXPECT_EQ(PageTexts(prepared.pages[0]), QStringList{QStringLiteral("1")});
    EXPECT_EQ(PageTexts(prepared.pages[1]), QStringList{QStringLiteral("2 ")});
}

TEST(ReportLayout, CrossViewRowsRunOverPagesWithTheirHeaderAndCanBeFilledJustBeforePrinting)
{
    TRptReport report;
    TRptBand *band = AddBand(report, TRptBand::btMasterData, 100);
    auto *cross = band->Objects()->Add(std::make_unique<TRptCross>());
    cross->SetName(QStringLiteral("Cross1"));
    cross->SetRowHeight(60);
    TRptLayout layout(report, nullptr);
    int filled = 0;
    // Cells are cleared first so that a second call would not add to old ones; the test expects
    // exactly one call.
    layout.OnBeforePrint = [&filled](TRptCross *c) {
        ++filled;
        c->ClearCells();
        for (int r = 0; r < 80; ++r)
            for (int k = 0; k < 4; ++k)
                c->AddValue(r, k,
                            r == 0 ? QStringLiteral("Заголовок\n%1").arg(k) : QString::number(r * 10 + k));
    };
    const TRptPrepared prepared = layout.Run();
    EXPECT_EQ(filled, 1);
    ASSERT_GE(prepared.pages.size(), 2u);
    for (const TRptPreparedPage &page : prepared.pages) {
        const QStringList texts = PageTexts(page);
        // The header row must open every page, and 287 mm is the page height less a 10 mm bottom
        // margin.
        EXPECT_EQ(texts.value(0), QStringLiteral("Заголовок\n0"));
        for (const TRptItem &item : page.items)
            EXPECT_LE(item.rect.bottom(), 287.0 + 1e-6);
    }
    // The header row is two lines high, the others one.
    const TRptItem &head = prepared.pages[0].items[0];
    // Items 0 to 3 are the header row, so item 4 is row 1, column 0, with the value 1 * 10 + 0 =
    // 10.
    const TRptItem &first = prepared.pages[0].items[4];
    EXPECT_DOUBLE_EQ(head.rect.height(), 12.0);
    EXPECT_DOUBLE_EQ(first.rect.height(), 6.0);
    EXPECT_EQ(first.text, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(first.rect.width(), 35.0);
}

TEST(ReportLayout, CancelKeepsThePagesBuiltSoFar)
{
    auto report = DetailReport();
    auto source = rowsSource(2000);
    TRptLayout layout(*report, source.get());
    // Returning false once three pages exist asks the layout to stop. The pages already built are
    // kept and the result is marked cancelled; the bound of six allows for pages finished before
    // the check.
    layout.OnProgress = [](int pages, int) { return pages < 3; };
    const TRptPrepared prepared = layout.Run();
    EXPECT_TRUE(prepared.cancelled);
    EXPECT_GE(prepared.pages.size(), 3u);
    EXPECT_LT(prepared.pages.size(), 6u);
}

TEST(ReportFormat, NumbersAndDatesAsTheTemplatesWriteThem)
{
    const QDateTime t(QDate(2026, 3, 5), QTime(8, 7, 9));
    const struct
    {
        const char *pattern;
        const char *expected;
    } dates[] = {
        {"dd mmm yyyy hh:nn", "05 мар 2026 08:07"},
        {"dd.mm hh-", "05.03 08-"},
        {"d mmmm yyyy", "5 марта 2026"},
        {"hh:mm:ss", "08:07:09"},
        {"yy", "26"},
    };
    for (const auto &d : dates)
        EXPECT_EQ(TRptFormat::FormatDateTime(QString::fromUtf8(d.pattern), t), QString::fromUtf8(d.expected))
            << d.pattern;
    // Numbers use a decimal comma and a no-break space between digit groups. In the second check
    // -1234567.25 to one decimal gives ,3.
    EXPECT_EQ(TRptFormat::FormatNumber(QStringLiteral("0.00"), 1234.5), QStringLiteral("1234,50"));
    EXPECT_EQ(TRptFormat::FormatNumber(QStringLiteral("#,##0.0"), -1234567.25),
              QStringLiteral("-1\u00A0234\u00A0567,3"));
    // -0.2 rounded to no decimals prints as 0, without a minus sign.
    EXPECT_EQ(TRptFormat::FormatNumber(QStringLiteral("0"), -0.2), QStringLiteral("0"));
    double v = 0;
    int decimals = 0;
    const struct
    {
        const char *text;
        bool number;
        double value;
        int decimals;
    } texts[] = {{"12,50", true, 12.5, 2},
                 {"-1\u00A0234,5", true, -1234.5, 1},
                 {"0", true, 0, 0},
                 {"1:02:03", false, 0, 0},
                 {"05.03 08-09", false, 0, 0},
                 {"12 т", false, 0, 0},
                 {"---", false, 0, 0},
                 {",5", false, 0, 0},
                 {"", false, 0, 0}};
    // ParseNumber takes only whole numbers in the printed style and reports their decimal count.
    // Times, ranges, units, a leading comma and empty text are refused.
    for (const auto &c : texts) {
        EXPECT_EQ(TRptFormat::ParseNumber(QString::fromUtf8(c.text), &v, &decimals), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
            EXPECT_EQ(decimals, c.decimals) << c.text;
        }
    }
}
