#include "TDataModuleReports.h"

#include "AddLog.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TFormReportDesigner.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TReportContext.h"
#include "TRptCross.h"
#include "TRptLayout.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TSrConfigPaths.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kLoadError = QStringLiteral("Ошибка загрузки отчета");
const QString kTemplateExt = QStringLiteral(".fr3");
} // namespace

TDataModuleReports::TDataModuleReports(QObject *parent)
    : QObject(parent), m_context(std::make_unique<TReportContext>()),
      m_options(ConfigPath(QStringLiteral("FastReports.ini")))
{
    setObjectName(QStringLiteral("DataModuleReports"));
    m_options.Load();
    m_context->OnWarning = [](const QString &text, const QString &caption) {
        TMsgBox::show(nullptr, text, caption, QMessageBox::Ok, QMessageBox::Warning);
    };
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
    if (files)
        files->clear();
    const QDir folder(TemplateFolder());
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &file : entries) {
        const QString fileName = file.fileName();
        if (!fileName.endsWith(kTemplateExt, Qt::CaseInsensitive) || file.isHidden())
            continue;
        QString name = fileName;
        name.remove(name.indexOf(kTemplateExt, 0, Qt::CaseInsensitive), kTemplateExt.size());
        names << name;
        if (files)
            *files << file.absoluteFilePath();
    }
    return names;
}

QStringList TDataModuleReports::ListTemplates(QListWidget *list)
{
    const QStringList names = FindTemplates(&m_templateFiles);
    if (list) {
        m_list = list;
        list->clear();
        list->addItems(names);
    }
    return names;
}

void TDataModuleReports::selectSavedTemplate(const QString &path)
{
    const QString before = TemplateFile(TemplateIndex);
    ListTemplates(m_list);
    auto indexOf = [this](const QString &file) {
        const QString wanted = QFileInfo(file).canonicalFilePath();
        for (int i = 0; i < m_templateFiles.size(); ++i)
            if (!wanted.isEmpty() && QFileInfo(m_templateFiles.at(i)).canonicalFilePath() == wanted)
                return i;
        return -1;
    };
    int index = indexOf(path);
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
    m_context->Plant = Plant;
    m_context->PrepareDataSets();
}

TRptPrepared TDataModuleReports::Build(const TRptReport &report, TReportContext &context,
                                       const std::function<bool(int, int)> &progress)
{
    TRptLayout layout(report, &context);
    layout.PictureFolder = ConfigPath(QStringLiteral("Project\\Img"));
    layout.OnProgress = progress;
    return layout.Run();
}

bool TDataModuleReports::loadSelected(TRptReport *report)
{
    const QString path = TemplateFile(TemplateIndex);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (!path.isEmpty())
            AddLog(kLoadError + QStringLiteral(": не найден файл ") + path);
        TMsgBox::error(nullptr, kLoadError);
        return false;
    }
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
    // The progress dialog lets events through; a second request meanwhile must not start another run.
    if (m_building)
        return;
    TRptReport report;
    if (!loadSelected(&report))
        return;
    m_embedPreview = true;
    m_context->Plant = Plant;
    m_context->Db = TDMDB::instance();
    m_context->OperatorName = OperatorName;
    m_context->IntervalStart = IntervalStart;
    m_context->IntervalEnd = IntervalEnd;
    m_context->IntervalCaption = IntervalCaption;
    m_building = true;
    QProgressDialog progress(QStringLiteral("Формирование отчета..."), QStringLiteral("Прервать"), 0, 0,
                             PreviewPanel ? PreviewPanel->window() : nullptr);
    progress.setWindowTitle(report.Title().isEmpty() ? QStringLiteral("Отчет") : report.Title());
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    progress.setValue(0);
    TRptPrepared prepared;
    try {
        prepared = Build(report, *m_context, [&progress](int pages, int rows) {
            progress.setLabelText(
                QStringLiteral("Формирование отчета: страниц %1, строк %2").arg(pages).arg(rows));
            progress.setValue(0);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    } catch (...) {
        m_building = false;
        throw; // the database module reports it and offers a retry
    }
    m_building = false;
    progress.close();
    showPrepared(std::move(prepared));
}

void TDataModuleReports::ensurePreview()
{
    if (m_preview || !PreviewPanel)
        return;
    // The preview fills the panel without a border; "Редактор формы" follows the tool bar's own buttons.
    m_preview = new TRptPreview(PreviewPanel);
    m_preview->SetOptions(&m_options);
    auto *layout = PreviewPanel->layout();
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
    if (!MainConfig || !MainConfig->HasRight(1)) {
        TMsgBox::show(nullptr, QStringLiteral("Редактирование форм недоступно"), QString(), QMessageBox::Ok,
                      QMessageBox::Warning);
        return;
    }
    TRptReport report;
    if (!loadSelected(&report))
        return;
    m_embedPreview = false;
    TFormReportDesigner designer(PreviewPanel ? PreviewPanel->window() : nullptr);
    designer.TemplateFolder = TemplateFolder();
    designer.SetDesignData(DesignData());
    designer.OnPreview = [this, &designer](const TRptReport &edited) { previewTemplate(edited, &designer); };
    bool saved = false;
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
    if (auto *db = TDMDB::instance())
        db->Execute(true, nullptr, [this](TDMDB &) { ShowSelectedReport(); });
}

TRptDesignData TDataModuleReports::DesignData()
{
    TRptDesignData data;
    data.Variables = {QStringLiteral("Enterprise"), QStringLiteral("Operator"),   QStringLiteral("Soft"),
                      QStringLiteral("Interval"),   QStringLiteral("DT1"),        QStringLiteral("DT2"),
                      QStringLiteral("Page"),       QStringLiteral("TotalPages"), QStringLiteral("Date"),
                      QStringLiteral("Time")};
    if (Plant)
        PrepareDataSets();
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
    auto *db = TDMDB::instance();
    if (!db)
        return;
    db->Execute(true, nullptr, [this, &report, parent](TDMDB &) {
        m_context->Plant = Plant;
        m_context->Db = TDMDB::instance();
        m_context->OperatorName = OperatorName;
        m_context->IntervalStart = IntervalStart;
        m_context->IntervalEnd = IntervalEnd;
        m_context->IntervalCaption = IntervalCaption;
        TRptPrepared prepared = Build(report, *m_context);
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Просмотр"));
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *preview = new TRptPreview(&dialog);
        preview->SetOptions(&m_options);
        layout->addWidget(preview);
        preview->SetReport(std::move(prepared));
        dialog.resize(1000, 800);
        dialog.exec();
    });
}
