/*
 * Chooses the writer for a laid-out report by file extension and draws the report into a PDF.
 * ToFile refuses cancelled reports before it looks at the format. ToPdf writes through QSaveFile,
 * so the target changes only on commit. It paints each prepared page at its own millimetre size
 * with zero margins.
 */
#include "TRptExport.h"

#include "TRptPainter.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace TRptExport {

// QFileInfo::suffix takes the text after the last dot only, so both "a.tar.pdf" and "A.PDF" count
// as PDF.
TFormat FormatOfFile(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return fmtPdf;
    if (ext == QLatin1String("xlsx"))
        return fmtXlsx;
    if (ext == QLatin1String("ods"))
        return fmtOds;
    if (ext == QLatin1String("rtf"))
        return fmtRtf;
    return fmtUnknown;
}

QString ToFile(const TRptPrepared &report, const QString &path)
{
    // The pages of a stopped layout would pass for the whole report.
    if (report.cancelled)
        return QStringLiteral("Формирование отчета прервано: файл не записан");
    switch (FormatOfFile(path)) {
    case fmtPdf:
        return ToPdf(report, path);
    case fmtXlsx:
        return ToXlsx(report, path);
    case fmtOds:
        return ToOds(report, path);
    case fmtRtf:
        return ToRtf(report, path);
    case fmtUnknown:
        break;
    }
    return QStringLiteral("Неизвестный формат файла ") + path +
           QStringLiteral(" (допустимы .pdf, .xlsx, .ods, .rtf)");
}

QString ToPdf(const TRptPrepared &report, const QString &path)
{
    // If the function returns before commit, QSaveFile throws its temporary data away and the old
    // target stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Quarvel"));
        QPainter painter;
        bool started = false;
        // k converts millimetres to device dots: 600 / 25.4 ≈ 23.62 dots per millimetre.
        const double k = writer.resolution() / 25.4;
        for (const TRptPreparedPage &page : report.pages) {
            // The size and margins are set before begin or newPage, so they apply to the page that
            // is about to start; pages of differing sizes each keep their own.
            writer.setPageSize(QPageSize(page.sizeMm, QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
            // begin() opens the first page itself, so newPage() is called only from the second
            // page on.
            if (!started) {
                if (!painter.begin(&writer))
                    return QStringLiteral("Не удалось записать файл ") + path;
                started = true;
            } else {
                writer.newPage();
            }
            TRptPainter::PaintPage(painter, page, k);
        }
        if (!started) {
            // A report without pages still makes a valid file: one empty sheet.
            if (!painter.begin(&writer))
                return QStringLiteral("Не удалось записать файл ") + path;
        }
        // end() completes the PDF document before the file is committed.
        painter.end();
    }
    if (!file.commit())
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    return QString();
}

} // namespace TRptExport
