/*
 * Writes one prepared detail report to PDF, XLSX, ODS and RTF through TRptExport::ToFile and reads
 * the files back with helpers from the support header, skipping a check when its outside tool is
 * missing. ToFile returns an empty string on success and a reason on failure. The last test puts
 * the same report into TRptPreview and checks its page count and zoom.
 */
#include "ReportTestSupport.h"

#include "TRptExport.h"
#include "TRptLayout.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace RptTest;

namespace {
// VALUE is i * 1000.25, so row 60 holds 60015 and row 120 holds 120030. Total is a fixed text
// variable, not a computed sum.
TRptPrepared preparedDetail(int rows)
{
    auto report = DetailReport();
    std::vector<QHash<QString, QVariant>> data;
    for (int i = 1; i <= rows; ++i)
        data.push_back({{QStringLiteral("N"), i}, {QStringLiteral("VALUE"), i * 1000.25}});
    Source source;
    source.dataSets.push_back(std::make_unique<TableDataSet>(QStringLiteral("Rows"), std::move(data)));
    source.variables.insert(QStringLiteral("Enterprise"), QStringLiteral("Карьер №1"));
    source.variables.insert(QStringLiteral("Total"), QStringLiteral("3001,00"));
    TRptLayout layout(*report, &source);
    return layout.Run();
}
} // namespace

TEST(ReportExport, PdfKeepsTextSearchableOnEveryPage)
{
    QTemporaryDir dir;
    const TRptPrepared prepared = preparedDetail(120);
    const QString path = dir.filePath(QStringLiteral("отчет.pdf"));
    ASSERT_EQ(TRptExport::ToFile(prepared, path), QString());
    const QString text = PdfText(path);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext is unavailable";
    // pdftotext ends each page with a form feed; skipping empty parts keeps the final feed from
    // counting as an extra page.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), static_cast<qsizetype>(prepared.pages.size()));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Отчет Карьер №1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("1000,25")));
    EXPECT_TRUE(pages.last().contains(QStringLiteral("120030,00")));
    for (int p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Значение"))) << p;
        // Every page must show the total page count in its footer, so the count has to be known
        // when the first page is laid out.
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages.size()))) << p;
    }
}

TEST(ReportExport, SpreadsheetsHoldNumbersAsNumbersInTheBandLayout)
{
    QTemporaryDir dir;
    const TRptPrepared prepared = preparedDetail(60);
    for (const char *ext : {"xlsx", "ods"}) {
        const QString path = dir.filePath(QStringLiteral("Сводка.") + QLatin1String(ext));
        ASSERT_EQ(TRptExport::ToFile(prepared, path), QString()) << ext;
        QString why;
        const QStringList csv = SpreadsheetCsv(path, &why);
        if (csv.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Raw values, not the shown texts: a number cell gives 1000.25, a text cell would give "1000,25".
        EXPECT_EQ(csv.value(0).section(QLatin1Char(','), 0, 0), QStringLiteral("Отчет Карьер №1")) << ext;
        EXPECT_EQ(csv.value(1), QStringLiteral("Номер,Значение")) << ext;
        EXPECT_EQ(csv.value(2), QStringLiteral("1,1000.25")) << ext;
        // Row 0 is the title and row 1 the column header, so row 61 is data row 60, printed as the
        // raw number 60015.
        EXPECT_EQ(csv.value(61), QStringLiteral("60,60015")) << ext;
        // The page header is kept once, the footer of the last page only.
        EXPECT_EQ(csv.filter(QStringLiteral("Номер")).size(), 1) << ext;
        EXPECT_EQ(csv.filter(QStringLiteral("Страница")).size(), 1) << ext;
    }
}

TEST(ReportExport, RtfPlacesEveryTextOnItsPageAndFailuresLeaveNoFile)
{
    QTemporaryDir dir;
    const TRptPrepared prepared = preparedDetail(50);
    const QString path = dir.filePath(QStringLiteral("a.rtf"));
    ASSERT_EQ(TRptExport::ToFile(prepared, path), QString());
    const QByteArray rtf = TestUtil::readFile(path);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // \sbkpage starts a new page, and the first page needs none, so there is one fewer than there
    // are pages.
    EXPECT_EQ(rtf.count("\\sbkpage"), static_cast<int>(prepared.pages.size()) - 1);
    EXPECT_TRUE(rtf.contains("\\u1054?\\u1090?\\u1095?\\u1077?\\u1090?")); // "Отчет"
    // Unknown format, missing folder: a reason and no file.
    EXPECT_FALSE(TRptExport::ToFile(prepared, dir.filePath(QStringLiteral("a.doc"))).isEmpty());
    for (const char *ext : {"pdf", "xlsx", "ods", "rtf"}) {
        const QString bad = dir.filePath(QStringLiteral("нет/a.") + QLatin1String(ext));
        EXPECT_TRUE(TRptExport::ToFile(prepared, bad).startsWith(QStringLiteral("Не удалось записать файл")))
            << ext;
        EXPECT_FALSE(QFileInfo::exists(bad));
    }
    // Only a.rtf may remain: the failed writes left neither their files nor hidden temporary ones.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ReportPreview, ShowsThePagesOfTheReport)
{
    TRptPreview preview;
    preview.resize(900, 700);
    preview.show();
    preview.SetReport(preparedDetail(120));
    QCoreApplication::processEvents();
    // The preview widget and TRptPreview must agree on the count, and 120 rows must take at least
    // three pages.
    EXPECT_EQ(preview.PreviewWidget()->pageCount(), preview.PageCount());
    EXPECT_GE(preview.PageCount(), 3);
    const double before = preview.PreviewWidget()->zoomFactor();
    preview.ZoomIn();
    EXPECT_GT(preview.PreviewWidget()->zoomFactor(), before);
}
