#include "ReportTestSupport.h"

#include "TRptBand.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace RptTest {

TRptBand *AddBand(TRptReport &report, int type, int height, const QString &dataSet)
{
    if (report.Pages()->Count() == 0)
        report.Pages()->add();
    TRptBand *band = report.Pages()->item(0)->Bands()->add();
    band->SetBandType(static_cast<TRptBand::TBandType>(type));
    band->SetHeight(height);
    band->SetDataSet(dataSet);
    return band;
}

TRptText *AddText(TRptBand *band, const QString &text, int left, int top, int width, int height,
                  quint32 frame)
{
    auto *t = band->Objects()->Add(std::make_unique<TRptText>());
    t->SetText(text);
    t->SetBounds(left, top, width, height);
    t->SetFrame(frame);
    return t;
}

std::unique_ptr<TRptReport> DetailReport()
{
    auto report = std::make_unique<TRptReport>();
    report->SetTitle(QStringLiteral("Проба"));
    AddText(AddBand(*report, TRptBand::btReportTitle, 150), QStringLiteral("Отчет [Enterprise]"), 0, 0, 1800,
            100);
    TRptBand *header = AddBand(*report, TRptBand::btPageHeader, 80);
    AddText(header, QStringLiteral("Номер"), 0, 0, 300, 80, TRptText::kAllFrames);
    AddText(header, QStringLiteral("Значение"), 300, 0, 400, 80, TRptText::kAllFrames);
    TRptBand *data = AddBand(*report, TRptBand::btMasterData, 60, QStringLiteral("Rows"));
    AddText(data, QStringLiteral("[Rows.\"N\"]"), 0, 0, 300, 60, TRptText::kAllFrames);
    AddText(data, QStringLiteral("[Rows.\"VALUE\"]"), 300, 0, 400, 60, TRptText::kAllFrames)
        ->SetDisplayFormat(QStringLiteral("0.00"));
    AddText(AddBand(*report, TRptBand::btReportSummary, 80), QStringLiteral("Итого [Total]"), 0, 0, 700, 80);
    AddText(AddBand(*report, TRptBand::btPageFooter, 60), QStringLiteral("Страница [Page] из [TotalPages]"),
            0, 0, 1000, 60);
    return report;
}

QStringList PageTexts(const TRptPreparedPage &page)
{
    std::vector<const TRptItem *> items;
    for (const TRptItem &i : page.items)
        if (i.kind == TRptItem::Text)
            items.push_back(&i);
    std::stable_sort(items.begin(), items.end(), [](const TRptItem *a, const TRptItem *b) {
        return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top()
                                              : a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const TRptItem *i : items)
        out << i->text;
    return out;
}

bool Run(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return false;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return false;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString PdfText(const QString &path)
{
    QString out;
    if (!Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &out))
        return QString();
    return out;
}

QStringList SpreadsheetCsv(const QString &path, QString *why)
{
    QTemporaryDir dir;
    // A profile of its own, so that parallel runs and a user's open LibreOffice do not collide.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QStringList args = {
        QStringLiteral("-env:UserInstallation=") + profile,
        QStringLiteral("--headless"),
        QStringLiteral("--convert-to"),
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false"),
        QStringLiteral("--outdir"),
        dir.path(),
        path};
    if (!Run(QStringLiteral("soffice"), args, nullptr, 180000)) {
        if (why)
            *why = QStringLiteral("soffice is unavailable or failed");
        return {};
    }
    const QString csv = dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    const QString text = QString::fromUtf8(TestUtil::readFile(csv));
    if (text.isEmpty() && why)
        *why = QStringLiteral("no CSV written");
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray OfficeConvert(const QString &path, const QString &filter, QString *why)
{
    QTemporaryDir dir;
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString();
    const QString out = dir.filePath(QStringLiteral("out"));
    const QStringList args = {QStringLiteral("-env:UserInstallation=") + profile,
                              QStringLiteral("--headless"),
                              QStringLiteral("--convert-to"),
                              filter,
                              QStringLiteral("--outdir"),
                              out,
                              path};
    if (!Run(QStringLiteral("soffice"), args, nullptr, 180000)) {
        if (why)
            *why = QStringLiteral("soffice is unavailable or failed");
        return {};
    }
    const QString ext = filter.section(QLatin1Char(':'), 0, 0);
    const QByteArray bytes =
        TestUtil::readFile(QDir(out).filePath(QFileInfo(path).completeBaseName() + QLatin1Char('.') + ext));
    if (bytes.isEmpty() && why)
        *why = QStringLiteral("LibreOffice wrote no ") + ext;
    return bytes;
}

std::vector<SheetCell> FlatSheetCells(const QByteArray &fods)
{
    const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
    const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
    std::vector<SheetCell> cells;
    QXmlStreamReader r(fods);
    int tables = 0, row = -1, col = 0;
    SheetCell *open = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.namespaceUri() == table && r.name() == QLatin1String("table")) {
            if (++tables > 1)
                break;
        } else if (tables == 1 && r.isStartElement() && r.namespaceUri() == table &&
                   r.name() == QLatin1String("table-row")) {
            ++row;
            col = 0;
        } else if (tables == 1 && r.isStartElement() && r.namespaceUri() == table &&
                   (r.name() == QLatin1String("table-cell") ||
                    r.name() == QLatin1String("covered-table-cell"))) {
            const int repeat =
                std::max(1, r.attributes().value(table, QStringLiteral("number-columns-repeated")).toInt());
            const QString type = r.attributes().value(office, QStringLiteral("value-type")).toString();
            if (!type.isEmpty()) {
                SheetCell cell;
                cell.row = row;
                cell.col = col;
                cell.type = type;
                cell.value = r.attributes().hasAttribute(office, QStringLiteral("time-value"))
                                 ? r.attributes().value(office, QStringLiteral("time-value")).toString()
                                 : r.attributes().value(office, QStringLiteral("value")).toString();
                cells.push_back(cell);
                open = &cells.back();
            } else {
                open = nullptr;
            }
            col += repeat;
        } else if (open && r.isStartElement() && r.name() == QLatin1String("p")) {
            if (!open->text.isEmpty())
                open->text += QLatin1Char('\n');
            open->text += r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (r.isEndElement() && r.name() == QLatin1String("table-cell")) {
            open = nullptr;
        }
    }
    return cells;
}

int PdfPages(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return -1;
    file.close();
    QString out;
    if (!Run(QStringLiteral("pdfinfo"), {path}, &out))
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace RptTest
