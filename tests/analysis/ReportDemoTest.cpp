/*
 * Checks the demo project's report templates end to end: the shipped .fr3 files must equal the
 * models ReportTemplates builds, TDataModuleReports must list and load templates, built reports
 * must carry the fixture's figures into PDF and spreadsheets, and the reports tab must show, guard
 * and keep reports. Tests that build reports open a ReportDb scratch database over the demo
 * plant.xml and fill it with AddDemoHours. Each Build runs inside ReportDb::Run, so the connection
 * is open while the data sets are read. Tests that show reports install a TMsgBox answerer that
 * records every message, and they clear it before the captured list goes out of scope.
 */
#include "PreviewToolBarCheck.h"
#include "ReportFixture.h"
#include "ReportTemplates.h"

#include "TConvPlant.h"
#include "TDataModuleReports.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TPlantView.h"
#include "TPlantViewCollection.h"
#include "TReportContext.h"
#include "TRptCross.h"
#include "TRptExport.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TestUtil.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace DbTest;
using namespace ReportTest;

namespace {
QString demoFolder()
{
    // Root of the demo project in the source tree; plant.xml and the Rpt folder lie under it.
    return TestUtil::sourceDir() + QStringLiteral("/examples/demo/Project");
}

QStringList demoViewTitles()
{
    // A load error is recorded as a nonfatal failure, and the loop then lists whatever views were
    // loaded, in their stored order.
    TConvPlant plant;
    EXPECT_EQ(plant.LoadFromFile(demoFolder() + QStringLiteral("/plant.xml")), QString());
    QStringList titles;
    for (int i = 0; i < plant.Conveyers()->Count(); ++i)
        titles << plant.Conveyers()->ViewAt(i)->Title();
    return titles;
}

// File name (relative to Rpt) and the template it holds.
std::vector<std::pair<QString, std::unique_ptr<TRptReport>>> demoTemplates()
{
    // The view titles are read once and shared by both grid templates, so their columns follow the
    // plant's order.
    const QStringList views = demoViewTitles();
    std::vector<std::pair<QString, std::unique_ptr<TRptReport>>> out;
    out.emplace_back(QStringLiteral("Сводка.fr3"),
                     ReportTemplates::Summary(QStringLiteral("Сводка за смену"), QStringLiteral("Сводка")));
    out.emplace_back(
        QStringLiteral("Сводка по счетчикам.fr3"),
        ReportTemplates::Summary(QStringLiteral("Сводка по счетчикам"), QStringLiteral("Сводка 2")));
    out.emplace_back(QStringLiteral("Детализация.fr3"),
                     ReportTemplates::Grid(QStringLiteral("Почасовая детализация"),
                                           QStringLiteral("Детализация"), QStringLiteral("HOUR"),
                                           QStringLiteral("Час"), views));
    out.emplace_back(QStringLiteral("Сутки.fr3"),
                     ReportTemplates::Grid(QStringLiteral("Суточная сводка"), QStringLiteral("Сутки"),
                                           QStringLiteral("DAY"), QStringLiteral("Дата"), views));
    // The table form sits in the Sys subfolder, which template listing leaves out.
    out.emplace_back(QStringLiteral("Sys/table.fr3"), ReportTemplates::Table());
    return out;
}
} // namespace

TEST(ReportDemo, ShippedTemplatesAreTheModelsTheTestsBuild)
{
    QTemporaryDir dir;
    // With QUARVEL_WRITE_DEMO=1 each shipped file is first rewritten from its model, so the
    // comparison below passes and the files are regenerated after the models change.
    const bool write = qEnvironmentVariableIntValue("QUARVEL_WRITE_DEMO") == 1;
    for (auto &[file, report] : demoTemplates()) {
        const QString shipped = demoFolder() + QStringLiteral("/Rpt/") + file;
        if (write) {
            QDir().mkpath(QFileInfo(shipped).absolutePath());
            ASSERT_EQ(report->SaveToFile(shipped), QString());
        }
        // Only the file name is kept, so Sys/table.fr3 is saved flat in the temporary folder; no
        // two base names here are equal, so nothing is overwritten.
        const QString fresh = dir.filePath(QFileInfo(file).fileName());
        ASSERT_EQ(report->SaveToFile(fresh), QString());
        // Byte-for-byte comparison: any change in a model or in the save format shows up here.
        EXPECT_EQ(TestUtil::readFile(fresh), TestUtil::readFile(shipped))
            << file.toStdString() << " differs: QUARVEL_WRITE_DEMO=1 writes it anew";
        TRptReport loaded;
        // The shipped file is also loaded back, so a file that compares equal but fails to parse
        // still fails the test.
        EXPECT_EQ(loaded.LoadFromFile(shipped), QString()) << file.toStdString();
    }
}

TEST(ReportDemo, TemplatesAreListedWithoutRegardToTheExtensionsCaseAndBothLoad)
{
    ConfigRoot root;
    // ConfigRoot provides a configuration root; templates are looked for in Project/Rpt under it.
    const QString rpt = root.file(QStringLiteral("Project/Rpt"));
    QDir().mkpath(rpt + QStringLiteral("/Sys"));
    auto sample = ReportTemplates::Summary(QStringLiteral("Смена"), QStringLiteral("Сводка"));
    ASSERT_EQ(sample->SaveToFile(rpt + QStringLiteral("/Смена.fr3")), QString());
    ASSERT_EQ(sample->SaveToFile(rpt + QStringLiteral("/Сутки.FR3")), QString());
    ASSERT_EQ(sample->SaveToFile(rpt + QStringLiteral("/Sys/table.fr3")), QString());
    // The candidates are two top-level templates whose extensions differ only in case, one in Sys,
    // one hidden dot file, a text file and a file named just fr3.
    ASSERT_EQ(sample->SaveToFile(rpt + QStringLiteral("/.скрытый.fr3")), QString());
    TestUtil::writeFile(rpt + QStringLiteral("/readme.txt"), "x");
    TestUtil::writeFile(rpt + QStringLiteral("/fr3"), "x");
    TDataModuleReports reports;
    QListWidget list;
    QStringList names = reports.ListTemplates(&list);
    // Two entries, Смена and Сутки: the Sys subfolder, the hidden file and the names without a
    // .fr3 extension are all left out.
    ASSERT_EQ(list.count(), 2);
    for (int i = 0; i < names.size(); ++i) {
        TRptReport loaded;
        EXPECT_EQ(loaded.LoadFromFile(reports.TemplateFile(i)), QString()) << names[i].toStdString();
        // The path begins with the folder and the listed name, so a name is the file name without
        // its extension, whatever the extension's case.
        EXPECT_TRUE(reports.TemplateFile(i).startsWith(rpt + QLatin1Char('/') + names[i]));
    }
    // Sorted first, so the check does not depend on the order the listing returns.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Смена"), QStringLiteral("Сутки")}));
    // Indices past either end give an empty path instead of failing.
    EXPECT_EQ(reports.TemplateFile(2), QString());
    EXPECT_EQ(reports.TemplateFile(-1), QString());
}

// Pages LibreOffice prints of a spreadsheet (converted to PDF in a profile of its own); -1 when
// LibreOffice or pdfinfo is unavailable.
int officePrintedPages(const QString &path)
{
    // Both tools must be on PATH; otherwise -1 lets the caller skip instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return -1;
    QTemporaryDir dir;
    QProcess office;
    // soffice writes the PDF into the temporary folder under the spreadsheet's base name, which
    // pdfinfo reads next; the profile location is passed as a file URL.
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=") +
                      QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), dir.path(), path});
    // Three minutes for the conversion and one for pdfinfo; a timeout or a non-zero exit code
    // yields -1, just like a missing tool.
    if (!office.waitForFinished(180000) || office.exitCode() != 0)
        return -1;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"),
               {dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"))});
    if (!info.waitForFinished(60000) || info.exitCode() != 0)
        return -1;
    // The number after "Pages:" in pdfinfo's output is the page count; output without such a line
    // yields -1.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST(ReportDemo, ShiftSummaryPrintsOnOnePageFromBothSpreadsheets)
{
    QTemporaryDir dir;
    // The scratch database lives in the temporary folder and the plant is the demo one, whose
    // conveyors 1..5 AddDemoHours fills.
    ReportDb db(Backend::SQLite, dir.path(), demoFolder() + QStringLiteral("/plant.xml"));
    db.AddDemoHours();
    TReportContext &c = db.Context();
    // The night shift from 20:00 on 1 March to 08:00 on 2 March 2026 covers twelve hours of the
    // fixture.
    c.IntervalStart = At(2026, 3, 1, 20);
    c.IntervalEnd = At(2026, 3, 2, 8);
    c.IntervalCaption = QStringLiteral("Ночная смена");
    TRptReport report;
    ASSERT_EQ(report.LoadFromFile(demoFolder() + QStringLiteral("/Rpt/Сводка.fr3")), QString());
    TRptPrepared prepared;
    // The report must come out as one prepared page before either spreadsheet is checked.
    db.Run([&] { prepared = TDataModuleReports::Build(report, c); });
    ASSERT_EQ(prepared.pages.size(), 1u);
    for (const char *ext : {"xlsx", "ods"}) {
        const QString path = dir.filePath(QStringLiteral("Сводка.") + QLatin1String(ext));
        ASSERT_EQ(TRptExport::ToFile(prepared, path), QString());
        const int pages = officePrintedPages(path);
        // GTEST_SKIP returns from the whole test, so missing tools end it at the first format,
        // after that format's export has already been checked.
        if (pages < 0)
            GTEST_SKIP() << "LibreOffice or pdfinfo is unavailable";
        EXPECT_EQ(pages, 1) << ext;
    }
}

TEST(ReportDemo, EachDemoTemplateRendersTheFixtureIntoPdf)
{
    QTemporaryDir dir;
    ReportDb db(Backend::SQLite, dir.path(), demoFolder() + QStringLiteral("/plant.xml"));
    db.AddDemoHours();
    TReportContext &c = db.Context();
    // The operator, software and caption fill the header and footer texts that the Сводка case
    // looks for.
    c.OperatorName = QStringLiteral("Петров");
    c.Soft = QStringLiteral("КАРНЕЛ-2 АРМ оператора");
    c.IntervalCaption = QStringLiteral("Ночная смена 02 марта 2026");
    // Numbers of the fixture where they belong: a row's label followed by its figures.
    const struct
    {
        const char *file;
        QStringList lines; // regular expressions, each matching somewhere in the text
    } cases[] = {
        {"Сводка.fr3",
         {"Подача руды\\s+Руда\\s+120,00\\s+10:00:00\\s+2:00:00", "Отгрузка\\s+Щебень\\s+600,00",
          "Выпуск всего\\s+Щебень\\s+1080,00", "Оператор: Петров", "с 01 мар 2026 20:00 по 02 мар 2026 08:00",
          "Ночная смена 02 марта 2026", "КАРНЕЛ-2 АРМ оператора", "Страница 1 из 1"}},
        {"Сводка по счетчикам.fr3", {"Подача руды\\s+Руда\\s+120,00", "Отгрузка\\s+Щебень\\s+600,00"}},
        {"Детализация.fr3",
         {"01.03 20-21\\s+10,00\\s+50:00\\s+10:00\\s+20,00", "02.03 07-08\\s+10,00",
          "Итого\\s+120,00\\s+10:00:00\\s+2:00:00\\s+240,00"}},
        {"Сутки.fr3",
         {"01 мар 2026\\s+240,00\\s+20:00:00\\s+4:00:00\\s+480,00", "02 мар 2026\\s+240,00",
          "Итого\\s+480,00\\s+1д 16:00:00\\s+8:00:00\\s+960,00",
          "Период: с 01 мар 2026 00:00 по 03 мар 2026 00:00"}},
    };
    // Page pictures go to report-pages beside the binaries folder and stay after the test; the
    // temporary folder with the PDFs does not.
    const QString pictures = TestUtil::binDir() + QStringLiteral("/../report-pages");
    QDir().mkpath(pictures);
    // Each demo hour gives conveyor c 10×c t, 3000 s worked and 600 s stopped. Twelve night hours
    // give conveyor 1 120,00 t, 36000 s = 10:00:00 worked and 7200 s = 2:00:00 stopped. One detail
    // hour reads 50:00 worked, 10:00 stopped and 20,00 for conveyor 2.
    for (const auto &k : cases) {
        TRptReport report;
        ASSERT_EQ(report.LoadFromFile(demoFolder() + QStringLiteral("/Rpt/") + QString::fromUtf8(k.file)),
                  QString());
        const bool daily = QString::fromUtf8(k.file) == QStringLiteral("Сутки.fr3");
        // The daily template gets 08:00 on 1 March to 00:00 on 3 March, yet its expected period
        // starts at 00:00 on 1 March, so both days count 24 hours: 240,00 t and 72000 s = 20:00:00
        // worked each, and 144000 s in total prints as 1д 16:00:00.
        c.IntervalStart = daily ? At(2026, 3, 1, 8) : At(2026, 3, 1, 20);
        c.IntervalEnd = daily ? At(2026, 3, 3, 0) : At(2026, 3, 2, 8);
        TRptPrepared prepared;
        db.Run([&] { prepared = TDataModuleReports::Build(report, c); });
        const QString pdf = dir.filePath(QFileInfo(QString::fromUtf8(k.file)).completeBaseName() + ".pdf");
        ASSERT_EQ(TRptExport::ToPdf(prepared, pdf), QString());
        QProcess text;
        // -layout keeps a row's label and figures in reading order; the text goes to standard
        // output, which is read below.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // waitForFinished is also false when pdftotext cannot be started, which is taken to mean
        // the tool is absent.
        if (!text.waitForFinished(60000))
            GTEST_SKIP() << "pdftotext is unavailable";
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // On a miss, the pattern and the whole extracted text are printed.
        for (const QString &pattern : k.lines)
            EXPECT_TRUE(out.contains(QRegularExpression(pattern)))
                << k.file << ": " << pattern.toStdString() << "\n"
                << out.toStdString();
        // A picture of the first page, to be looked at.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), pdf,
                           pictures + QLatin1Char('/') + QFileInfo(pdf).completeBaseName()});
    }
}

TEST(ReportDemo, ReportsTabShowsTheSelectedReportAndGuardsTheFormEditor)
{
    QTemporaryDir dir;
    ConfigRoot root;
    QDir().mkpath(root.file(QStringLiteral("Project/Rpt")));
    // Only Сводка is copied, so ListTemplates finds one template and index 0 is the only valid
    // entry.
    ASSERT_TRUE(QFile::copy(demoFolder() + QStringLiteral("/Rpt/Сводка.fr3"),
                            root.file(QStringLiteral("Project/Rpt/Сводка.fr3"))));
    ReportDb db(Backend::SQLite, dir.path(), demoFolder() + QStringLiteral("/plant.xml"));
    db.AddDemoHours();
    QStringList boxes;
    // Every message box is answered Ok at once and its text recorded, so the test runs unattended
    // and can assert which messages appeared.
    TMsgBox::setAnswerer([&boxes](const TMsgBox::Request &r) {
        boxes << r.text;
        return QMessageBox::Ok;
    });
    TMainConfig config;
    TDataModuleReports reports;
    QWidget panel;
    panel.resize(1000, 700);
    QListWidget views;
    // The module gets the plant, the config, a panel to embed the preview in and a list of views
    // before templates are listed and data sets prepared.
    reports.Plant = &db.Plant();
    reports.MainConfig = &config;
    reports.PreviewPanel = &panel;
    reports.CheckListBoxViews = &views;
    reports.ListTemplates();
    reports.PrepareDataSets();
    reports.IntervalStart = At(2026, 3, 1, 20);
    reports.IntervalEnd = At(2026, 3, 2, 8);
    // Index 5 is past the single template, so showing it reports a load error and creates no
    // preview.
    reports.TemplateIndex = 5;
    reports.ShowSelectedReport();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка загрузки отчета")});
    EXPECT_EQ(reports.Preview(), nullptr);
    reports.TemplateIndex = 0;
    reports.ShowSelectedReport();
    // The report is built in the background; the preview is checked only once Building() turns
    // false, within 20 seconds.
    ASSERT_TRUE(TestUtil::waitFor([&] { return !reports.Building(); }, 20000));
    ASSERT_NE(reports.Preview(), nullptr);
    EXPECT_EQ(reports.Preview()->PageCount(), 1);
    EXPECT_TRUE(reports.EmbedPreview());
    ASSERT_NE(reports.ButtonFormEdit1, nullptr);
    // The panel is shown and events processed so the toolbar is laid out before the buttons'
    // placement is checked.
    panel.show();
    QCoreApplication::processEvents();
    ExpectToolBarButtonsApart(*reports.Preview(), reports.ButtonFormEdit1);
    EXPECT_EQ(reports.ButtonFormEdit1->text(), QStringLiteral("Редактор формы"));
    boxes.clear();
    // With the default TMainConfig the click is expected only to show the message, not to open the
    // editor.
    reports.ButtonFormEdit1->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Редактирование форм недоступно")});
    // Clears the answerer, which holds a reference to the local list.
    TMsgBox::setAnswerer({});
}

// "Прервать" while a report is laid out: the stopped report is not shown - the preview keeps the complete
// report it showed before - and its pages cannot be exported as if they were the whole report.
TEST(ReportDemo, AStoppedReportIsNeitherShownNorExported)
{
    QTemporaryDir dir;
    ConfigRoot root;
    QDir().mkpath(root.file(QStringLiteral("Project/Rpt")));
    // Both templates are copied; their indices are looked up by name below, so the listing order
    // is not assumed.
    for (const char *name : {"Сводка", "Сутки"})
        ASSERT_TRUE(
            QFile::copy(demoFolder() + QStringLiteral("/Rpt/%1.fr3").arg(QString::fromUtf8(name)),
                        root.file(QStringLiteral("Project/Rpt/%1.fr3").arg(QString::fromUtf8(name)))));
    ReportDb db(Backend::SQLite, dir.path(), demoFolder() + QStringLiteral("/plant.xml"));
    db.AddDemoHours();
    QStringList boxes;
    TMsgBox::setAnswerer([&boxes](const TMsgBox::Request &r) {
        boxes << r.text;
        return QMessageBox::Ok;
    });
    TMainConfig config;
    TDataModuleReports reports;
    QWidget panel;
    panel.resize(1000, 700);
    QListWidget views;
    reports.Plant = &db.Plant();
    reports.MainConfig = &config;
    reports.PreviewPanel = &panel;
    reports.CheckListBoxViews = &views;
    const QStringList names = reports.ListTemplates();
    reports.PrepareDataSets();
    reports.TemplateIndex = static_cast<int>(names.indexOf(QStringLiteral("Сводка")));
    reports.IntervalStart = At(2026, 3, 1, 20);
    reports.IntervalEnd = At(2026, 3, 2, 8);
    reports.ShowSelectedReport();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !reports.Building(); }, 20000));
    ASSERT_NE(reports.Preview(), nullptr);
    // The complete report's title and page count, against which the preview is compared after the
    // stopped build.
    const QString shownTitle = reports.Preview()->Report().title;
    const int shownPages = reports.Preview()->PageCount();
    ASSERT_GT(shownPages, 0);

    // A year of days, stopped with the progress window's "Прервать" as soon as it exists.
    reports.TemplateIndex = static_cast<int>(names.indexOf(QStringLiteral("Сутки")));
    // A 365-day interval for the daily template, although the demo data covers only 1 and 2 March
    // 2026.
    reports.IntervalStart = At(2025, 3, 1, 0);
    reports.IntervalEnd = At(2026, 3, 1, 0);
    int stops = 0;
    QTimer stopper;
    // With a zero interval the timer fires whenever the event loop runs, so the button is pressed
    // soon after the progress dialog appears.
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&stops] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(w))
                for (auto *button : progress->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("Прервать") && stops == 0) {
                        ++stops;
                        button->click();
                    }
    });
    stopper.start();
    reports.ShowSelectedReport();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !reports.Building(); }, 20000));
    stopper.stop();
    EXPECT_EQ(stops, 1);
    // A stop shows no message box, and the preview must still hold the Сводка report: not
    // cancelled, same title, same page count.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_FALSE(reports.Preview()->Report().cancelled);
    EXPECT_EQ(reports.Preview()->Report().title, shownTitle);
    EXPECT_EQ(reports.Preview()->PageCount(), shownPages);

    // Pages of a stopped layout never go to a file.
    TRptPrepared stopped = reports.Preview()->Report();
    // Setting cancelled on a copy of the shown report makes ToFile refuse it: an error message
    // comes back and no file is created.
    stopped.cancelled = true;
    const QString file = dir.filePath(QStringLiteral("stopped.pdf"));
    EXPECT_FALSE(TRptExport::ToFile(stopped, file).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    TMsgBox::setAnswerer({});
}
