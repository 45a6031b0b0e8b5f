#pragma once

#include "TRptOptions.h"
#include "TRptPrepared.h"

#include <QWidget>

#include <memory>

class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

// The preview of a laid-out report, made to be embedded in a panel: a tool bar with print, export,
// zoom and page setup over the pages. It paints through the same painter as the printer and the PDF
// file. The tool bar is a panel 56 pixels high; an owner's buttons go after the preview's own
// (AddToolButton), so that none covers another at any width.
class TRptPreview : public QWidget
{
    Q_OBJECT
public:
    explicit TRptPreview(QWidget *parent = nullptr);
    ~TRptPreview() override;

    // The options are read from and written to this object (the owner loads and saves the file).
    void SetOptions(TRptOptions *options);
    void SetReport(TRptPrepared report);
    void Clear();
    const TRptPrepared &Report() const { return m_report; }
    int PageCount() const { return static_cast<int>(m_report.pages.size()); }

    QWidget *ToolBar() const { return m_toolBar; }
    // Puts an owner's button on the tool bar after the preview's own buttons.
    void AddToolButton(QWidget *button);
    QPrintPreviewWidget *PreviewWidget() const { return m_preview; }

    // Commands of the tool bar. ExportTo writes without asking; the others talk to the operator.
    void Print();
    void ExportAs(const QString &filter);
    QString ExportTo(const QString &path);
    void ZoomIn();
    void ZoomOut();
    void ZoomFitWidth();
    void PageSetup();
    // Prints onto any printer (the default one, or a PDF printer in tests).
    void PrintTo(QPrinter &printer);

    QToolButton *ButtonPrint = nullptr;
    QToolButton *ButtonExport = nullptr;
    QToolButton *ButtonZoomIn = nullptr;
    QToolButton *ButtonZoomOut = nullptr;
    QToolButton *ButtonZoomFit = nullptr;
    QToolButton *ButtonPageSetup = nullptr;

private:
    void paintPages(QPrinter *printer);
    void applyZoom();
    void rememberZoom();

    TRptPrepared m_report;
    TRptOptions m_ownOptions;
    TRptOptions *m_options = &m_ownOptions;
    std::unique_ptr<QPrinter> m_previewPrinter;
    QWidget *m_toolBar = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
};
