#pragma once

#include "SrDateTime.h"
#include "TProcessModule.h"
#include "TRptDesignData.h"
#include "TRptOptions.h"
#include "TRptPrepared.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QListWidget;
class QProgressDialog;
class QPushButton;
class TDbReader;
class QWidget;
class TConvPlant;
class TMainConfig;
class TReportContext;
class TRptPreview;
class TRptReport;

// The reports module: finds the templates in Project\Rpt, answers their variables, feeds the four
// data sets from HOURSTAT through the report plant, lays the report out and shows it in the preview
// embedded in the reports tab, from where it is printed or exported. FastReports.ini in the
// configuration root keeps the preview's zoom, the last export folder and the page setup.
class TDataModuleReports : public QObject, public TProcessModule<TDataModuleReports>
{
    Q_OBJECT
public:
    explicit TDataModuleReports(QObject *parent = nullptr);
    ~TDataModuleReports() override;

    // Set by the main window.
    QString OperatorName;
    TConvPlant *Plant = nullptr;              // the report plant
    TMainConfig *MainConfig = nullptr;        // the operator's rights
    QWidget *PreviewPanel = nullptr;          // where the preview is embedded
    QListWidget *CheckListBoxViews = nullptr; // entry i: view i of the report plant
    TDateTime IntervalStart = 0, IntervalEnd = 0;
    QString IntervalCaption;
    int TemplateIndex = -1;

    static QString TemplateFolder(); // <root>/Project/Rpt
    // "Soft": product name and file description of the version record, given by the program.
    void SetSoft(const QString &text);
    // Template names without extension; "*.fr3" matched without regard to letter case, Sys and
    // hidden files left out, in the order the file system gives them. The real file names are kept for
    // loading. The names also go into list when given; the module then keeps that list's highlight on
    // the template at TemplateIndex when a save from the designer fills it again.
    QStringList ListTemplates(QListWidget *list = nullptr);
    // The same search without remembering: names, and the files by the same index.
    static QStringList FindTemplates(QStringList *files);
    QString TemplateFile(int index) const; // the file of a listed template, empty outside the list
    void PrepareDataSets();
    // Loads the template at TemplateIndex, lays the report out on a reader of its own (off the GUI
    // thread, a connection of its own) and shows it when it is complete. A report stopped with
    // "Прервать" is not shown: the preview keeps what it showed before.
    void ShowSelectedReport();
    // A report is being laid out; "Прервать" of its progress window.
    bool Building() const;
    void StopBuilding();
    TDbReader *Reader() const { return m_reader.get(); }
    // "Редактор формы": the designer on the selected template, for operators with the design right.
    void ButtonFormEdit1Click();
    // The variables and data sets with their fields, as the designer's data tree shows them.
    TRptDesignData DesignData();

    TReportContext *Context() const { return m_context.get(); }
    TRptPreview *Preview() const { return m_preview; }
    QPushButton *ButtonFormEdit1 = nullptr;
    bool EmbedPreview() const { return m_embedPreview; }
    TRptOptions &Options() { return m_options; }

    // One layout of a loaded template over a context: what the reports tab and the command line both
    // run. progress may stop it (pages built so far are kept).
    static TRptPrepared Build(const TRptReport &report, TReportContext &context,
                              const std::function<bool(int pages, int rows)> &progress = {});

Q_SIGNALS:
    // A template was saved from the designer: the reports list is filled again.
    void templatesChanged();

private:
    void previewTemplate(const TRptReport &report, QWidget *parent);
    bool loadSelected(TRptReport *report);
    void showPrepared(TRptPrepared prepared);
    void ensurePreview();
    // Lays report out over the context on the reader; onReady gets a complete report on the GUI thread.
    bool buildOffThread(std::shared_ptr<const TRptReport> report, QWidget *owner,
                        std::function<void(TRptPrepared)> onReady);

    // Shared with the worker that lays a report out: it stays while the worker may use it.
    std::shared_ptr<TReportContext> m_context;
    std::unique_ptr<TDbReader> m_reader;
    QPointer<QProgressDialog> m_progress;
    std::function<void()> m_stopBuilding;
    // Stops the layout on the worker and waits for it at most ms.
    std::function<void(int ms)> m_finishBuilding;
    static constexpr int kFinishWaitMs = 5000;
    // After a save from the designer: the list is filled again (its order may change) and the saved
    // template becomes the selected one, so that the highlight, the preview and the next designer all
    // name the same file. A file saved outside the template folder leaves the selection where it was.
    void selectSavedTemplate(const QString &path);

    QStringList m_templateFiles;  // real file names, by list index
    QPointer<QListWidget> m_list; // the reports tab's list, when ListTemplates was given one
    TRptPreview *m_preview = nullptr;
    TRptOptions m_options;
    bool m_embedPreview = false;
    bool m_building = false;
};
