/*
 * Preview widget for one prepared report, held by value: a tool bar of print, export, zoom and
 * page-setup buttons above a Qt print preview. The preview draws its pages through paintPages, and
 * printing and export read the same report. Zoom, export folder and print paper and orientation
 * are read from and written to a TRptOptions, either one passed to SetOptions or the widget's own.
 * SetReport stores the report before it refreshes the preview, because the repaint reads m_report.
 */
#include "TRptPreview.h"

#include "TMsgBox.h"
#include "TRptExport.h"
#include "TRptPainter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Each button is parented to the tool bar, so Qt deletes it with the bar.
QToolButton *toolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint,
                        QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setMinimumHeight(44);
    return b;
}

// ExportAs cuts the extension from between "*." and ")", so every filter must keep that form.
const char *const kFilters[] = {"PDF (*.pdf)", "Excel (*.xlsx)", "OpenDocument (*.ods)", "RTF (*.rtf)"};
} // namespace

TRptPreview::TRptPreview(QWidget *parent) : QWidget(parent), m_previewPrinter(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("ReportPreview"));
    // Full page puts the painting origin at the sheet's corner, with no printer margins.
    m_previewPrinter->setFullPage(true);
    m_toolBar = new QWidget(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBarPreview"));
    m_toolBar->setFixedHeight(56);
    auto *row = new QHBoxLayout(m_toolBar);
    row->setContentsMargins(4, 4, 4, 4);
    ButtonPrint = toolButton(m_toolBar, QStringLiteral("ButtonPrint"), QStringLiteral("Печать"),
                             QStringLiteral("Печать на принтере по умолчанию"), QStyle::SP_DialogSaveButton);
    ButtonExport = toolButton(m_toolBar, QStringLiteral("ButtonExport"), QStringLiteral("Экспорт"),
                              QStringLiteral("Сохранить отчет в файл"), QStyle::SP_DriveFDIcon);
    auto *exportMenu = new QMenu(ButtonExport);
    for (const char *filter : kFilters) {
        const QString f = QString::fromLatin1(filter);
        // Each action captures its own filter text by value.
        exportMenu->addAction(f, this, [this, f] { ExportAs(f); });
    }
    ButtonExport->setMenu(exportMenu);
    // A click opens the format menu at once; the button has no action of its own.
    ButtonExport->setPopupMode(QToolButton::InstantPopup);
    ButtonZoomOut = toolButton(m_toolBar, QStringLiteral("ButtonZoomOut"), QStringLiteral("Мельче"),
                               QStringLiteral("Уменьшить"), QStyle::SP_ArrowDown);
    ButtonZoomIn = toolButton(m_toolBar, QStringLiteral("ButtonZoomIn"), QStringLiteral("Крупнее"),
                              QStringLiteral("Увеличить"), QStyle::SP_ArrowUp);
    ButtonZoomFit = toolButton(m_toolBar, QStringLiteral("ButtonZoomFit"), QStringLiteral("По ширине"),
                               QStringLiteral("Страница по ширине окна"), QStyle::SP_TitleBarMaxButton);
    ButtonPageSetup =
        toolButton(m_toolBar, QStringLiteral("ButtonPageSetup"), QStringLiteral("Страница"),
                   QStringLiteral("Параметры страницы для печати"), QStyle::SP_FileDialogDetailedView);
    for (QToolButton *b :
         {ButtonPrint, ButtonExport, ButtonZoomOut, ButtonZoomIn, ButtonZoomFit, ButtonPageSetup})
        row->addWidget(b);
    // The stretch must stay last: AddToolButton inserts before it.
    row->addStretch(1);
    connect(ButtonPrint, &QToolButton::clicked, this, &TRptPreview::Print);
    connect(ButtonZoomIn, &QToolButton::clicked, this, &TRptPreview::ZoomIn);
    connect(ButtonZoomOut, &QToolButton::clicked, this, &TRptPreview::ZoomOut);
    connect(ButtonZoomFit, &QToolButton::clicked, this, &TRptPreview::ZoomFitWidth);
    connect(ButtonPageSetup, &QToolButton::clicked, this, &TRptPreview::PageSetup);

    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), this);
    m_preview->setObjectName(QStringLiteral("PrintPreviewWidget"));
    // The preview asks for its pages through this signal each time it rebuilds.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &TRptPreview::paintPages);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_toolBar);
    col->addWidget(m_preview, 1);
}

TRptPreview::~TRptPreview() = default;

void TRptPreview::AddToolButton(QWidget *button)
{
    // The cast holds because the constructor gave m_toolBar a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(m_toolBar->layout());
    // Before the closing stretch.
    row->insertWidget(row->count() - 1, button);
}

void TRptPreview::SetOptions(TRptOptions *options)
{
    // Null falls back to the widget's own options; the zoom is applied at once from whichever
    // options are now in use.
    m_options = options ? options : &m_ownOptions;
    applyZoom();
}

void TRptPreview::SetReport(TRptPrepared report)
{
    m_report = std::move(report);
    // The rebuild reads the new report, so it must come after the move; the saved zoom is then
    // applied again.
    m_preview->updatePreview();
    applyZoom();
}

void TRptPreview::Clear()
{
    // With no pages, paintPages starts no painter and draws nothing.
    SetReport(TRptPrepared());
}

void TRptPreview::paintPages(QPrinter *printer)
{
    QPainter painter;
    bool started = false;
    for (const TRptPreparedPage &page : m_report.pages) {
        // A printer takes its sheet before it starts; the preview shows every page on the first one's.
        if (!started) {
            // The first page's size already has its orientation applied, so portrait with that
            // size is the right sheet. The layout can only be set before begin, so later pages are
            // drawn on the same sheet.
            printer->setPageLayout(QPageLayout(QPageSize(page.sizeMm, QPageSize::Millimeter),
                                               QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
            // If the painter cannot start, nothing is drawn.
            if (!painter.begin(printer))
                return;
            started = true;
        } else {
            printer->newPage();
        }
        // At 1200 dpi this gives 1200 / 25.4 = 47.24 device pixels per millimetre.
        TRptPainter::PaintPage(painter, page, printer->resolution() / 25.4);
    }
    // Only a painter that was started is ended; an empty report starts none.
    if (started)
        painter.end();
}

void TRptPreview::PrintTo(QPrinter &printer)
{
    printer.setFullPage(true);
    QPainter painter;
    bool started = false;
    for (const TRptPreparedPage &page : m_report.pages) {
        if (!started) {
            if (!painter.begin(&printer))
                return;
            started = true;
        } else {
            printer.newPage();
        }
        // The page as the template sets it, scaled down to the paper chosen in the page setup.
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        const double k = printer.resolution() / 25.4;
        // The scale only shrinks a page: an A3 page (297 by 420 mm) on A4 paper gives min(1,
        // 210/297, 297/420) = 0.707, while an A5 page keeps 1.
        const double scale = std::min(
            {1.0, paper.width() / (page.sizeMm.width() * k), paper.height() / (page.sizeMm.height() * k)});
        // Saved and restored on each page so the scales do not multiply from one page to the next.
        painter.save();
        painter.scale(scale, scale);
        TRptPainter::PaintPage(painter, page, k);
        painter.restore();
    }
    if (started)
        painter.end();
}

void TRptPreview::Print()
{
    // Without a default printer the operator is pointed to export instead, and nothing is printed.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        TMsgBox::error(this,
                       QStringLiteral("Принтер по умолчанию не установлен. Отчет можно сохранить в файл "
                                      "кнопкой \"Экспорт\"."),
                       QStringLiteral("Печать"));
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // A4 is used when the saved key matches none of Qt's page sizes.
    QPageSize paper(QPageSize::A4);
    for (int id = 0; id <= QPageSize::LastPageSize; ++id)
        if (QPageSize::key(static_cast<QPageSize::PageSizeId>(id)) == m_options->PrintPaper)
            paper = QPageSize(static_cast<QPageSize::PageSizeId>(id));
    // Zero margins, so the page is placed at the paper's corner.
    printer.setPageLayout(QPageLayout(paper, m_options->PrintOrientation, QMarginsF()));
    if (!m_report.pages.empty()) {
        const QSizeF s = m_report.pages.front().sizeMm;
        // A landscape first page (297 by 210 mm, say) forces landscape paper; otherwise the saved
        // orientation stands.
        printer.setPageOrientation(s.width() > s.height() ? QPageLayout::Landscape
                                                          : m_options->PrintOrientation);
    }
    printer.setDocName(m_report.title);
    PrintTo(printer);
    // The printer's state is checked only after the whole job has been sent.
    if (printer.printerState() == QPrinter::Error)
        TMsgBox::error(this, QStringLiteral("Ошибка печати на принтере ") + info.printerName(),
                       QStringLiteral("Печать"));
}

QString TRptPreview::ExportTo(const QString &path)
{
    // Returns the error text, or an empty text on success, which ExportAs shows as is.
    return TRptExport::ToFile(m_report, path);
}

void TRptPreview::ExportAs(const QString &filter)
{
    QString folder = m_options->ExportFolder;
    // The saved folder is used only while it exists; otherwise the user's documents folder.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // "Excel (*.xlsx)" gives "xlsx)" after "*." and then "xlsx" before ")".
    const QString ext = filter.section(QLatin1String("*."), 1).section(QLatin1Char(')'), 0, 0);
    QString name = m_report.title.isEmpty() ? QStringLiteral("Отчет") : m_report.title;
    // Characters that file names cannot hold become underscores: "Hours 1/2" is offered as "Hours
    // 1_2".
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт отчета"),
                                                QDir(folder).filePath(name + QLatin1Char('.') + ext), filter);
    if (path.isEmpty())
        return;
    // A name typed without an extension gets the chosen format's extension.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ext;
    const QString error = ExportTo(path);
    if (!error.isEmpty()) {
        TMsgBox::error(this, error, QStringLiteral("Экспорт"));
        return;
    }
    // The folder is remembered only after a successful export.
    m_options->ExportFolder = QFileInfo(path).absolutePath();
    // Spreadsheets are opened at once with the desktop's program, as the people who asked for them expect.
    if (TRptExport::FormatOfFile(path) == TRptExport::fmtXlsx)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TRptPreview::applyZoom()
{
    // A zoom of 0 or less is stored as fit to width, not as a factor.
    if (m_options->ZoomPercent <= 0) {
        m_preview->fitToWidth();
    } else {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(m_options->ZoomPercent / 100.0);
    }
}

void TRptPreview::rememberZoom()
{
    // A zoom factor of 1.25 is stored as 125, which applyZoom and the options file read back.
    m_options->ZoomPercent = static_cast<int>(std::lround(m_preview->zoomFactor() * 100));
}

void TRptPreview::ZoomIn()
{
    m_preview->zoomIn();
    rememberZoom();
}

void TRptPreview::ZoomOut()
{
    m_preview->zoomOut();
    rememberZoom();
}

void TRptPreview::ZoomFitWidth()
{
    m_preview->fitToWidth();
    // Stored as 0, the fit-to-width mode, so the next applyZoom fits the page again instead of
    // using this moment's factor.
    m_options->ZoomPercent = 0;
}

void TRptPreview::PageSetup()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer the dialog runs on a printer built from an empty QPrinterInfo.
    QPrinter printer(info.isNull() ? QPrinterInfo() : info, QPrinter::HighResolution);
    printer.setPageOrientation(m_options->PrintOrientation);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept only when the dialog is accepted; the paper is stored as its QPageSize key, which Print
    // matches against every page size id.
    m_options->PrintOrientation = printer.pageLayout().orientation();
    m_options->PrintPaper = printer.pageLayout().pageSize().key();
}
