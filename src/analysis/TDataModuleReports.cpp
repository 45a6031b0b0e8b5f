/*
 * Loads report templates from the template folder, lays the chosen one out on a database reader
 * thread, and shows the result either in the preview embedded in the reports tab or, from the
 * designer, in a preview dialog. ListTemplates and FindTemplates fill m_templateFiles, and
 * TemplateIndex picks from it the file that loadSelected loads. ShowSelectedReport and
 * previewTemplate both go through buildOffThread, which copies the view check marks, swaps the
 * context's warning hook for a queue, and puts both back when the reader reports back. m_building
 * allows one layout at a time, and the destructor stops and awaits a running layout before the
 * options are saved.
 */
#include "TDataModuleReports.h"

#include "AddLog.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDbReader.h"
#include "TFormReportDesigner.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TReportContext.h"
#include "TRptCross.h"
#include "TRptLayout.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TRptSnapshot.h"
#include "TSrConfigPaths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {
// The operator only ever sees this caption for a failed load; the file name and the reason go to
// the log.
const QString kLoadError = QStringLiteral("Ошибка загрузки отчета");
// Matched without regard to case, so "Shift.FR3" lists as "Shift".
const QString kTemplateExt = QStringLiteral(".fr3");
} // namespace

// m_context is shared with the worker that lays a report out, so it can outlive a layout that is
// still running; m_reader gives the layouts their own connection.
TDataModuleReports::TDataModuleReports(QObject *parent)
    : QObject(parent), m_context(std::make_shared<TReportContext>()), m_reader(std::make_unique<TDbReader>()),
      m_options(ConfigPath(QStringLiteral("FastReports.ini")))
{
    setObjectName(QStringLiteral("DataModuleReports"));
    // Loaded before any preview exists, so ensurePreview hands the preview the saved zoom, export
    // folder and page setup.
    m_options.Load();
    // The default hook shows a message box; buildOffThread replaces it while a layout runs on the
    // worker and restores it afterwards.
    m_context->OnWarning = [](const QString &text, const QString &caption) {
        TMsgBox::show(nullptr, text, caption, QMessageBox::Ok, QMessageBox::Warning);
    };
    // Reads the check boxes live on each call, one bool per list entry; without a list the vector
    // is empty. buildOffThread calls it only once, on the GUI thread.
    m_context->ViewChecks = [this] {
        std::vector<bool> checks;
        if (CheckListBoxViews)
            for (int i = 0; i < CheckListBoxViews->count(); ++i)
                checks.push_back(CheckListBoxViews->item(i)->checkState() == Qt::Checked);
        return checks;
    };
}

TDataModuleReports::~TDataModuleReports()
{
    // A layout on the worker reads the plant's views, which go with the window after this module: it
    // is stopped and awaited (it stops at its next row). Only a worker held inside a driver by a
    // server that never answers outlasts the wait, and then the process is ending anyway (the shutdown
    // guard ends it within the flush deadline).
    if (m_finishBuilding)
        m_finishBuilding(kFinishWaitMs);
    m_options.Save();
}

QString TDataModuleReports::TemplateFolder()
{
    return ConfigPath(QStringLiteral("Project\\Rpt"));
}

void TDataModuleReports::SetSoft(const QString &text)
{
    m_context->Soft = text;
}

QStringList TDataModuleReports::FindTemplates(QStringList *files)
{
    QStringList names;
    // Cleared first so that names and files stay aligned by index, even when the folder is empty
    // or missing.
    if (files)
        files->clear();
    const QDir folder(TemplateFolder());
    // NoSort keeps the file system's order, which the list indexes depend on; refilling the list
    // can therefore move a template to another index.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &file : entries) {
        const QString fileName = file.fileName();
        if (!fileName.endsWith(kTemplateExt, Qt::CaseInsensitive) || file.isHidden())
            continue;
        QString name = fileName;
        // Removes the extension from the name, so "Report.fr3" becomes "Report".
        name.remove(name.indexOf(kTemplateExt, 0, Qt::CaseInsensitive), kTemplateExt.size());
        names << name;
        if (files)
            *files << file.absoluteFilePath();
    }
    return names;
}

QStringList TDataModuleReports::ListTemplates(QListWidget *list)
{
    // m_templateFiles is replaced on every call, but TemplateIndex is left alone; TemplateFile
    // returns an empty string if the index is now out of range.
    const QStringList names = FindTemplates(&m_templateFiles);
    if (list) {
        // Remembered so that selectSavedTemplate can refill the same list and move its highlight.
        m_list = list;
        list->clear();
        list->addItems(names);
    }
    return names;
}

void TDataModuleReports::selectSavedTemplate(const QString &path)
{
    // Taken before the refill, because the refill may put the old selection at another index.
    const QString before = TemplateFile(TemplateIndex);
    ListTemplates(m_list);
    auto indexOf = [this](const QString &file) {
        // Canonical paths resolve relative parts and links; a file that does not exist gives an
        // empty path, which the isEmpty check keeps from matching anything.
        const QString wanted = QFileInfo(file).canonicalFilePath();
        for (int i = 0; i < m_templateFiles.size(); ++i)
            if (!wanted.isEmpty() && QFileInfo(m_templateFiles.at(i)).canonicalFilePath() == wanted)
                return i;
        return -1;
    };
    int index = indexOf(path);
    // Falls back to the former selection; if neither file is listed, the index is -1 and
    // setCurrentRow(-1) clears the highlight.
    if (index < 0)
        index = indexOf(before);
    TemplateIndex = index;
    if (m_list)
        m_list->setCurrentRow(index);
}

QString TDataModuleReports::TemplateFile(int index) const
{
    return index >= 0 && index < m_templateFiles.size() ? m_templateFiles.at(index) : QString();
}

void TDataModuleReports::PrepareDataSets()
{
    // The plant is copied into the context first, so the data sets are built from the current
    // report plant.
    m_context->Plant = Plant;
    m_context->PrepareDataSets();
}

TRptPrepared TDataModuleReports::Build(const TRptReport &report, TReportContext &context,
                                       const std::function<bool(int, int)> &progress)
{
    TRptLayout layout(report, &context);
    layout.PictureFolder = ConfigPath(QStringLiteral("Project\\Img"));
    // The layout stops once progress returns false; the pages built up to that point are kept in
    // the result.
    layout.OnProgress = progress;
    return layout.Run();
}

bool TDataModuleReports::loadSelected(TRptReport *report)
{
    const QString path = TemplateFile(TemplateIndex);
    // An index outside the list gives an empty path, which logs nothing; a listed file that has
    // gone logs its path. Both cases show the same message box.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (!path.isEmpty())
            AddLog(kLoadError + QStringLiteral(": не найден файл ") + path);
        TMsgBox::error(nullptr, kLoadError);
        return false;
    }
    // LoadFromFile returns its error text, which is empty on success.
    const QString error = report->LoadFromFile(path);
    if (!error.isEmpty()) {
        AddLog(kLoadError + QStringLiteral(" ") + QFileInfo(path).fileName() + QStringLiteral(": ") + error);
        TMsgBox::error(nullptr, kLoadError);
        return false;
    }
    return true;
}

void TDataModuleReports::ShowSelectedReport()
{
    // A second request while one is laid out must not start another run.
    if (m_building)
        return;
    // Shared because the worker's task keeps the template after this call returns.
    auto report = std::make_shared<TRptReport>();
    if (!loadSelected(report.get()))
        return;
    m_embedPreview = true;
    // The module may be destroyed before the layout ends; the guarded pointer then turns the
    // result away.
    QPointer<TDataModuleReports> self(this);
    buildOffThread(report, PreviewPanel ? PreviewPanel->window() : nullptr, [self](TRptPrepared prepared) {
        if (self)
            self->showPrepared(std::move(prepared));
    });
}

bool TDataModuleReports::buildOffThread(std::shared_ptr<const TRptReport> report, QWidget *owner,
                                        std::function<void(TRptPrepared)> onReady)
{
    // Without a database module nothing is changed and no layout starts; the caller gets false.
    TDMDB *db = TDMDB::instance();
    if (m_building || !db)
        return false;
    // The context is filled on the GUI thread before the worker starts; the public interval and
    // operator fields are read only here.
    m_context->Plant = Plant;
    m_context->Db = db;
    m_context->OperatorName = OperatorName;
    m_context->IntervalStart = IntervalStart;
    m_context->IntervalEnd = IntervalEnd;
    m_context->IntervalCaption = IntervalCaption;
    // The reader connects with the database module's resolved parameters, on a connection of its
    // own.
    m_reader->SetParams(db->ResolvedParams());

    // The worker must not reach into the window: the check marks are taken now and the warnings are
    // shown when the layout is through.
    struct State
    {
        std::atomic<bool> stop{false};
        std::atomic<int> pages{0};
        std::atomic<int> rows{0};
        TRptPrepared prepared;
        QList<QPair<QString, QString>> warnings;
        std::mutex lock;
        std::condition_variable ended;
        bool running = false;
        // Set when the module went before the layout started: it must then not start at all.
        bool forsaken = false;
    };
    auto state = std::make_shared<State>();
    // The check marks are read once, now; the worker's ViewChecks then only returns this copy.
    const std::vector<bool> checks = m_context->ViewChecks ? m_context->ViewChecks() : std::vector<bool>();
    // Both hooks are kept so the completion can restore them exactly.
    auto savedChecks = m_context->ViewChecks;
    auto savedWarning = m_context->OnWarning;
    m_context->ViewChecks = [checks] { return checks; };
    m_context->OnWarning = [state](const QString &text, const QString &caption) {
        state->warnings.append(QPair<QString, QString>(text, caption));
    };
    // Set here and cleared only in the completion, so a second request made in between returns
    // false.
    m_building = true;

    // "Прервать" stops the layout at its next row; the window goes on serving meanwhile.
    auto *progress = new QProgressDialog(QStringLiteral("Формирование отчета..."), QStringLiteral("Прервать"),
                                         0, 0, owner);
    progress->setObjectName(QStringLiteral("ReportProgress"));
    progress->setWindowTitle(report->Title().isEmpty() ? QStringLiteral("Отчет") : report->Title());
    progress->setWindowModality(Qt::ApplicationModal);
    // A layout that is done within 400 ms shows no window at all.
    progress->setMinimumDuration(400);
    // With auto close and auto reset off, only the completion removes the dialog, by deleteLater.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    // Cancelling only hides the dialog, so that the completion still finds it and deletes it.
    connect(progress, &QProgressDialog::canceled, progress, [state, progress] {
        state->stop = true;
        progress->hide();
    });
    // The timer is a child of the dialog and goes with it; every 200 ms it copies the worker's
    // counters into the label.
    auto *ticker = new QTimer(progress);
    ticker->setInterval(200);
    connect(ticker, &QTimer::timeout, progress, [progress, state] {
        if (!state->stop)
            progress->setLabelText(QStringLiteral("Формирование отчета: страниц %1, строк %2")
                                       .arg(state->pages.load())
                                       .arg(state->rows.load()));
    });
    ticker->start();
    m_progress = progress;
    m_stopBuilding = [state] { state->stop = true; };
    // forsaken is set under the lock, so a worker that has not begun yet returns at once. The call
    // then waits until running is false, or at most ms; the destructor passes kFinishWaitMs.
    m_finishBuilding = [state](int ms) {
        state->stop = true;
        std::unique_lock<std::mutex> hold(state->lock);
        state->forsaken = true;
        state->ended.wait_for(hold, std::chrono::milliseconds(ms), [&state] { return !state->running; });
    };

    // A local copy of the shared pointer, so the worker keeps the context alive even if the module
    // goes.
    std::shared_ptr<TReportContext> context = m_context;
    QPointer<TDataModuleReports> self(this);
    QPointer<QProgressDialog> dialog(progress);
    m_reader->Read(
        [state, report, context](QSqlDatabase &connection) {
            {
                // The same lock as m_finishBuilding: either the worker sees forsaken and does
                // nothing, or running is already true before the destructor's wait begins.
                const std::lock_guard<std::mutex> hold(state->lock);
                if (state->forsaken)
                    return;
                state->running = true;
            }
            // This guard is declared before the release guard, so it runs after it: the connection
            // is dropped before waiters learn that the worker has ended, and this holds even when
            // Build throws.
            const auto finished = qScopeGuard([&state] {
                const std::lock_guard<std::mutex> hold(state->lock);
                state->running = false;
                state->ended.notify_all();
            });
            context->UseConnection(connection);
            const auto release = qScopeGuard([&context] { context->UseConnection(QSqlDatabase()); });
            // Each progress report publishes the counters to the ticker and calls TDbReader::Beat.
            // It returns false once stop is set, which ends the layout at its next row.
            state->prepared = Build(*report, *context, [&state](int pages, int rows) {
                state->pages = pages;
                state->rows = rows;
                TDbReader::Beat();
                return !state->stop.load();
            });
        },
        [self, state, dialog, savedChecks, savedWarning, onReady](const QString &error) {
            // The dialog is deleted even when the module is already gone.
            if (dialog)
                dialog->deleteLater();
            if (!self)
                return;
            // The module is made idle and its hooks are restored before warnings are shown and
            // onReady runs, so a new build that onReady starts is not refused.
            self->m_building = false;
            self->m_stopBuilding = nullptr;
            self->m_finishBuilding = nullptr;
            self->m_context->ViewChecks = savedChecks;
            self->m_context->OnWarning = savedWarning;
            // The warnings queued by the worker are shown now, on the GUI thread, through the
            // restored hook.
            for (const auto &w : state->warnings)
                self->m_context->Warn(w.first, w.second);
            // A stopped report is not shown: the pages so far would pass for the whole report, in the
            // preview and in every export from it.
            if (state->stop || state->prepared.cancelled) {
                AddLog(QStringLiteral("Формирование отчета прервано"));
                return;
            }
            // A non-empty error comes from the reader, for example a failed connection or query; a
            // report that is not complete is never passed on.
            if (!error.isEmpty()) {
                TMsgBox::show(nullptr, error, QStringLiteral("Ошибка обращения к базе данных"),
                              QMessageBox::Ok, QMessageBox::Critical);
                return;
            }
            if (onReady)
                onReady(std::move(state->prepared));
        });
    return true;
}

bool TDataModuleReports::Building() const
{
    return m_building;
}

void TDataModuleReports::StopBuilding()
{
    // Only signals the stop and hides the window; the completion runs later, when the worker
    // reports back.
    if (m_stopBuilding)
        m_stopBuilding();
    if (m_progress)
        m_progress->hide();
}

void TDataModuleReports::ensurePreview()
{
    // The preview is created once, on first use; without a panel nothing is shown.
    if (m_preview || !PreviewPanel)
        return;
    // The preview fills the panel without a border; "Редактор формы" follows the tool bar's own buttons.
    m_preview = new TRptPreview(PreviewPanel);
    m_preview->SetOptions(&m_options);
    auto *layout = PreviewPanel->layout();
    // An existing panel layout is reused; a new one gets no margins, so the preview fills the
    // panel.
    if (!layout) {
        layout = new QVBoxLayout(PreviewPanel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(m_preview);
    ButtonFormEdit1 = new QPushButton(QStringLiteral("Редактор формы"), m_preview->ToolBar());
    ButtonFormEdit1->setObjectName(QStringLiteral("ButtonFormEdit1"));
    ButtonFormEdit1->setMinimumSize(150, 40);
    m_preview->AddToolButton(ButtonFormEdit1);
    connect(ButtonFormEdit1, &QPushButton::clicked, this, &TDataModuleReports::ButtonFormEdit1Click);
}

void TDataModuleReports::showPrepared(TRptPrepared prepared)
{
    ensurePreview();
    if (m_preview) {
        m_preview->SetReport(std::move(prepared));
        m_preview->show();
    }
}

void TDataModuleReports::ButtonFormEdit1Click()
{
    // Without MainConfig, or without right 1, the operator gets a warning and nothing opens.
    if (!MainConfig || !MainConfig->HasRight(1)) {
        TMsgBox::show(nullptr, QStringLiteral("Редактирование форм недоступно"), QString(), QMessageBox::Ok,
                      QMessageBox::Warning);
        return;
    }
    // Loaded here only to check the file before the designer opens; the designer then opens the
    // file itself.
    TRptReport report;
    if (!loadSelected(&report))
        return;
    // Cleared while the designer is open and set again on every way out below.
    m_embedPreview = false;
    TFormReportDesigner designer(PreviewPanel ? PreviewPanel->window() : nullptr);
    designer.TemplateFolder = TemplateFolder();
    designer.SetDesignData(DesignData());
    // The designer's own preview goes through previewTemplate, with the designer as the owner of
    // its windows.
    designer.OnPreview = [this, &designer](const TRptReport &edited) { previewTemplate(edited, &designer); };
    bool saved = false;
    // Each save refills the list, reselects the saved file and tells listeners. The reference to
    // saved is safe to hold because exec blocks until the designer closes.
    connect(&designer, &TFormReportDesigner::templateSaved, this, [this, &saved](const QString &path) {
        saved = true;
        selectSavedTemplate(path);
        Q_EMIT templatesChanged();
    });
    const QString error = designer.OpenFile(TemplateFile(TemplateIndex));
    if (!error.isEmpty()) {
        m_embedPreview = true;
        AddLog(kLoadError + QStringLiteral(": ") + error);
        TMsgBox::error(nullptr, kLoadError);
        return;
    }
    designer.exec();
    m_embedPreview = true;
    if (!saved)
        return;
    // After a save, the embedded preview is rebuilt from the saved template, which is now the
    // selected one.
    ShowSelectedReport();
}

TRptDesignData TDataModuleReports::DesignData()
{
    TRptDesignData data;
    data.Variables = {QStringLiteral("Enterprise"), QStringLiteral("Operator"),   QStringLiteral("Soft"),
                      QStringLiteral("Interval"),   QStringLiteral("DT1"),        QStringLiteral("DT2"),
                      QStringLiteral("Page"),       QStringLiteral("TotalPages"), QStringLiteral("Date"),
                      QStringLiteral("Time")};
    // The data sets are prepared only when there is a plant; the field lists still come from the
    // context.
    if (Plant)
        PrepareDataSets();
    // "Сводка" and "Сводка 2" offer the same fields.
    const QStringList summary = {QStringLiteral("NAME"), QStringLiteral("PRODUCT"), QStringLiteral("SUMM"),
                                 QStringLiteral("WORKED"), QStringLiteral("STOPPED")};
    data.DataSets = {{QStringLiteral("Сводка"), summary},
                     {QStringLiteral("Сводка 2"), summary},
                     {QStringLiteral("Детализация"), m_context->HourFields()},
                     {QStringLiteral("Сутки"), m_context->DayFields()}};
    return data;
}

void TDataModuleReports::previewTemplate(const TRptReport &report, QWidget *parent)
{
    // A copy: the layout runs on the worker while the designer's own template stays the designer's.
    auto copy = std::make_shared<TRptReport>();
    // A save and restore round trip makes the copy; if it fails, nothing is previewed. const_cast
    // is used because Save takes a non-const pointer.
    if (!TRptSnapshot::Restore(copy.get(), TRptSnapshot::Save(const_cast<TRptReport *>(&report))))
        return;
    QPointer<TDataModuleReports> self(this);
    // The designer may close before the layout ends; the dialog then opens with no owner.
    QPointer<QWidget> owner(parent);
    // If a layout is already running, buildOffThread returns false and this preview request is
    // dropped without a message.
    buildOffThread(copy, parent, [self, owner](TRptPrepared prepared) {
        if (!self)
            return;
        QDialog dialog(owner);
        dialog.setWindowTitle(QStringLiteral("Просмотр"));
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *preview = new TRptPreview(&dialog);
        // The dialog's preview shares the module's options, so its zoom and page setup are kept.
        preview->SetOptions(&self->m_options);
        layout->addWidget(preview);
        preview->SetReport(std::move(prepared));
        dialog.resize(1000, 800);
        dialog.exec();
    });
}
