/*
 * Builds report layouts as TRptReport objects. Each function makes one page and adds its bands in
 * order through the band, text, cell and line helpers. Summary and Grid share head and foot, so
 * those reports carry the same enterprise and interval heading and the same operator, signature
 * and page footer. Table builds its own simpler title and summary around a cross-table object.
 * Data cells hold expressions of the form [dataSet."FIELD"], and bracketed names such as
 * [Enterprise] or [Page] stay in the text as written.
 */
#include "ReportTemplates.h"

#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptLine.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSrFont.h"

namespace ReportTemplates {

namespace {
// Every band except the master data of Summary and Grid is given an empty data set.
TRptBand *band(TRptPage *page, TRptBand::TBandType type, int height, const QString &name,
               const QString &dataSet = QString())
{
    TRptBand *b = page->Bands()->add();
    b->SetName(name);
    b->SetBandType(type);
    b->SetHeight(height);
    b->SetDataSet(dataSet);
    return b;
}

TRptText *text(TRptBand *b, const QString &value, int left, int top, int width, int height, int points = 9,
               bool bold = false, TRptText::THAlign align = TRptText::haLeft, quint32 frame = 0)
{
    // Word wrap is on for every text made here, so long view titles wrap inside their box. The
    // bold flag maps to the fsBold bit of the style mask.
    auto *t = b->Objects()->Add(std::make_unique<TRptText>());
    t->SetText(value);
    t->SetBounds(left, top, width, height);
    t->Font()->SetSize(points);
    t->Font()->SetStyle(bold ? 1u << TSrFont::fsBold : 0u);
    t->SetHAlign(align);
    t->SetFrame(frame);
    t->SetWordWrap(true);
    return t;
}

TRptText *cell(TRptBand *b, const QString &value, int left, int width, int height, int points, bool bold,
               TRptText::THAlign align, bool shaded = false)
{
    // A cell always starts at the band's top and has all four frame lines, so cells placed side by
    // side form one ruled row. Shading fills them light grey, 0xEEEEEE.
    TRptText *t = text(b, value, left, 0, width, height, points, bold, align, TRptText::kAllFrames);
    if (shaded) {
        t->SetFilled(true);
        t->SetFillColor(0xEEEEEE);
    }
    return t;
}

// A line is a zero-height object of the given width, drawn 3 units thick.
void line(TRptBand *b, int left, int top, int width)
{
    auto *l = b->Objects()->Add(std::make_unique<TRptLine>());
    l->SetBounds(left, top, width, 0);
    l->SetLineWidth(3);
}

TRptPage *newPage(TRptReport &report, bool landscape)
{
    TRptPage *page = report.Pages()->add();
    page->SetOrientation(landscape ? TRptPage::poLandscape : TRptPage::poPortrait);
    // Portrait pages get a 200-unit left margin and landscape pages 100; the other three margins
    // are 100 either way.
    page->SetLeftMargin(landscape ? 100 : 200);
    page->SetRightMargin(100);
    page->SetTopMargin(100);
    page->SetBottomMargin(100);
    return page;
}

// Plant, report name, interval: the head every report of the plant carries. A daily report gives its
// bounds at the end, where they are the whole days the data set has cut them to.
void head(TRptPage *page, const QString &title, bool boundsAtEnd)
{
    const int w = page->ContentWidth();
    TRptBand *b =
        band(page, TRptBand::btReportTitle, boundsAtEnd ? 240 : 290, QStringLiteral("ReportTitle1"));
    text(b, QStringLiteral("[Enterprise]"), 0, 0, w, 80, 14, true, TRptText::haCenter);
    text(b, title, 0, 90, w, 70, 12, true, TRptText::haCenter);
    text(b, QStringLiteral("[Interval]"), 0, 160, w, 50, 10, false, TRptText::haCenter);
    if (!boundsAtEnd)
        text(b, QStringLiteral("с [DT1] по [DT2]"), 0, 210, w, 50, 10, false, TRptText::haCenter);
}

void foot(TRptPage *page, bool boundsAtEnd)
{
    const int w = page->ContentWidth();
    TRptBand *s = band(page, TRptBand::btReportSummary, 200, QStringLiteral("ReportSummary1"));
    // Daily reports print the period here instead of in the head.
    if (boundsAtEnd)
        text(s, QStringLiteral("Период: с [DT1] по [DT2]"), 0, 20, w, 50, 10);
    text(s, QStringLiteral("Оператор: [Operator]"), 0, 80, w / 2, 50, 10);
    // The signature rule runs from 50 past the middle to the right edge, since w / 2 + 50 plus w /
    // 2 − 50 is w.
    line(s, w / 2 + 50, 130, w / 2 - 50);
    text(s, QStringLiteral("подпись"), w / 2 + 50, 135, w / 2 - 50, 40, 7, false, TRptText::haCenter);
    // The page footer has a full-width rule, [Soft] on the left half and the page numbering
    // right-aligned on the right half.
    TRptBand *f = band(page, TRptBand::btPageFooter, 60, QStringLiteral("PageFooter1"));
    line(f, 0, 5, w);
    text(f, QStringLiteral("[Soft]"), 0, 10, w / 2, 45, 7);
    text(f, QStringLiteral("Страница [Page] из [TotalPages]"), w / 2, 10, w / 2, 45, 7, false,
         TRptText::haRight);
}
} // namespace

std::unique_ptr<TRptReport> Summary(const QString &title, const QString &dataSet)
{
    auto report = std::make_unique<TRptReport>();
    report->SetTitle(title);
    TRptPage *page = newPage(*report, false);
    head(page, title, false);
    // Column widths total 1800. Header and data cells advance x together, so each caption stands
    // over its field.
    const int widths[] = {600, 400, 300, 250, 250};
    const char *captions[] = {"Конвейер", "Материал", "Выработка, т", "Работа", "Простой"};
    const char *fields[] = {"NAME", "PRODUCT", "SUMM", "WORKED", "STOPPED"};
    TRptBand *h = band(page, TRptBand::btPageHeader, 80, QStringLiteral("PageHeader1"));
    TRptBand *d = band(page, TRptBand::btMasterData, 60, QStringLiteral("MasterData1"), dataSet);
    int x = 0;
    for (int i = 0; i < 5; ++i) {
        cell(h, QString::fromUtf8(captions[i]), x, widths[i], 80, 9, true, TRptText::haCenter, true);
        // For a data set named Q the first cell reads [Q."NAME"]. Name and product are
        // left-aligned and the three figures right-aligned.
        cell(d, QStringLiteral("[%1.\"%2\"]").arg(dataSet, QString::fromLatin1(fields[i])), x, widths[i], 60,
             9, false, i < 2 ? TRptText::haLeft : TRptText::haRight);
        x += widths[i];
    }
    foot(page, false);
    return report;
}

std::unique_ptr<TRptReport> Grid(const QString &title, const QString &dataSet, const QString &firstField,
                                 const QString &firstCaption, const QStringList &viewTitles)
{
    auto report = std::make_unique<TRptReport>();
    report->SetTitle(title);
    TRptPage *page = newPage(*report, true);
    // n is at least 1, so the column division below never divides by zero. With no view titles,
    // only the first column is drawn.
    const int n = std::max(1, static_cast<int>(viewTitles.size()));
    // Three columns a view: beyond four views an A4 sheet leaves too little room for "1д 16:00:00".
    if (n > 4) {
        // More than four views switch the page to 2970 by 4200 units to leave room per column.
        page->SetPaperWidth(2970);
        page->SetPaperHeight(4200);
    }
    // A first field of DAY marks the daily report, whose interval bounds go to the foot instead of
    // the head.
    const bool daily = firstField == QLatin1String("DAY");
    head(page, title, daily);
    const int first = 260;
    // Each view gets three equal columns after the 260-unit first one. For a content width of 2000
    // and four views, each column is (2000 − 260) / 12 = 145, and the integer remainder is left
    // unused on the right.
    const int col = (page->ContentWidth() - first) / (3 * n);
    // Type shrinks from 8 to 6 points beyond 12 views.
    const int points = n > 12 ? 6 : 8;
    TRptBand *h = band(page, TRptBand::btPageHeader, 140, QStringLiteral("PageHeader1"));
    TRptBand *d = band(page, TRptBand::btMasterData, 50, QStringLiteral("MasterData1"), dataSet);
    // The first caption spans both header rows, the full 140 units.
    text(h, firstCaption, 0, 0, first, 140, points, true, TRptText::haCenter, TRptText::kAllFrames)
        ->SetFilled(true);
    cell(d, QStringLiteral("[%1.\"%2\"]").arg(dataSet, firstField), 0, first, 50, points, false,
         TRptText::haCenter);
    const char *sub[] = {"т", "Работа", "Простой"};
    // %1 becomes the view's one-based number, so the first view's fields are SUMM_1, WORK_1 and
    // STOP_1.
    const char *fields[] = {"SUMM_%1", "WORK_%1", "STOP_%1"};
    for (int v = 0; v < static_cast<int>(viewTitles.size()); ++v) {
        const int x = first + v * 3 * col;
        // The view title spans its three columns in the top 80 units, and the sub-captions fill 80
        // to 140, the rest of the header band.
        TRptText *t =
            text(h, viewTitles[v], x, 0, 3 * col, 80, points, true, TRptText::haCenter, TRptText::kAllFrames);
        t->SetFilled(true);
        t->SetFillColor(0xEEEEEE);
        for (int k = 0; k < 3; ++k) {
            TRptText *s = text(h, QString::fromUtf8(sub[k]), x + k * col, 80, col, 60, points, true,
                               TRptText::haCenter, TRptText::kAllFrames);
            s->SetFilled(true);
            s->SetFillColor(0xEEEEEE);
            cell(d, QStringLiteral("[%1.\"%2\"]").arg(dataSet, QString::fromLatin1(fields[k]).arg(v + 1)),
                 x + k * col, col, 50, points, false, TRptText::haRight);
        }
    }
    foot(page, daily);
    return report;
}

std::unique_ptr<TRptReport> Table()
{
    auto report = std::make_unique<TRptReport>();
    report->SetTitle(QStringLiteral("Таблица смены"));
    TRptPage *page = newPage(*report, true);
    const int w = page->ContentWidth();
    // This title carries the enterprise and the [Duty] placeholder and has no interval line.
    TRptBand *t = band(page, TRptBand::btReportTitle, 200, QStringLiteral("ReportTitle1"));
    text(t, QStringLiteral("[Enterprise]"), 0, 0, w, 80, 14, true, TRptText::haCenter);
    text(t, QStringLiteral("[Duty]"), 0, 90, w, 60, 11, false, TRptText::haCenter);
    TRptBand *d = band(page, TRptBand::btMasterData, 100, QStringLiteral("MasterData1"));
    // The cross object sits in a master data band with no data set. Its first column is 350 wide
    // and its rows 50 high, in 8-point type.
    auto *cross = d->Objects()->Add(std::make_unique<TRptCross>());
    cross->SetName(QStringLiteral("Cross1"));
    cross->SetFirstColumnWidth(350);
    cross->SetRowHeight(50);
    cross->Font()->SetSize(8);
    // The summary has the operator and a signature rule but no caption under the rule, and the
    // footer has no rule above its text.
    TRptBand *s = band(page, TRptBand::btReportSummary, 150, QStringLiteral("ReportSummary1"));
    text(s, QStringLiteral("Оператор: [Operator]"), 0, 60, w / 2, 50, 10);
    line(s, w / 2 + 50, 110, w / 2 - 50);
    TRptBand *f = band(page, TRptBand::btPageFooter, 60, QStringLiteral("PageFooter1"));
    text(f, QStringLiteral("[Soft]"), 0, 10, w / 2, 45, 7);
    text(f, QStringLiteral("Страница [Page] из [TotalPages]"), w / 2, 10, w / 2, 45, 7, false,
         TRptText::haRight);
    return report;
}

} // namespace ReportTemplates
