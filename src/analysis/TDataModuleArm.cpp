/*
 * Owns the shift-navigation and refresh actions that the table grids share, and the table report
 * with its preview. Refresh reads the hour rows of the selected shift on the database module's
 * reader, one read at a time, with later requests merged into a single follow-up run. readDone
 * applies rows only when the selection still matches. ApplyShiftRows resets the hour lists through
 * prepareHours, stores each row in its conveyor view, recomputes totals and summaries, and signals
 * OnShiftChanged. m_preparedStart and m_preparedHours record which selection the hour lists were
 * last prepared for, so failures clear only stale lists. LoadShift is the synchronous path.
 */
#include "TDataModuleArm.h"

#include "AddLog.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TConvView.h"
#include "TDMDB.h"
#include "TDbError.h"
#include "TDbReader.h"
#include "TFormSelectDate.h"
#include "TFormSrConfig.h"
#include "TFormTablePreview.h"
#include "THourRow.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TPlantViewCollection.h"
#include "TRptOptions.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TSheduler.h"
#include "TSqlDialect.h"
#include "TSrConfigPaths.h"
#include "TStaff.h"
#include "TStatSchema.h"
#include "TSummView.h"
#include "TTableReport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeySequence>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

TDataModuleArm::TDataModuleArm(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleArm"));
    // Without a QApplication, for example in a console run, no style is used and the actions get
    // no icons.
    QStyle *style =
        qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
    auto make = [this, style](const QString &name, const QString &caption, const QString &hint,
                              const QKeySequence &key, QStyle::StandardPixmap icon,
                              void (TDataModuleArm::*handler)()) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        // An empty hint falls back to the caption for the tooltip, and the status tip stays empty.
        // ActionRefresh is created this way.
        a->setToolTip(hint.isEmpty() ? caption : hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        // Active only inside the widgets the actions are attached to (the workspace), see AttachShortcuts.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (style)
            a->setIcon(style->standardIcon(icon));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    ActionShedulePrev = make(QStringLiteral("ActionShedulePrev"), QStringLiteral("Предыдущая смена"),
                             QStringLiteral("Предыдущая смена"), QKeySequence(Qt::CTRL | Qt::Key_P),
                             QStyle::SP_ArrowLeft, &TDataModuleArm::ActionShedulePrevExecute);
    ActionSheduleCurrent = make(QStringLiteral("ActionSheduleCurrent"), QStringLiteral("Текущая смена"),
                                QStringLiteral("Текущая смена"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                QStyle::SP_MediaPlay, &TDataModuleArm::ActionSheduleCurrentExecute);
    ActionSheduleDay = make(QStringLiteral("ActionSheduleDay"), QStringLiteral("Полные сутки"),
                            QStringLiteral("Полные сутки"), QKeySequence(Qt::CTRL | Qt::Key_D),
                            QStyle::SP_FileDialogListView, &TDataModuleArm::ActionSheduleDayExecute);
    ActionSheduleNext = make(QStringLiteral("ActionSheduleNext"), QStringLiteral("Следующая смена"),
                             QStringLiteral("Следующая смена"), QKeySequence(Qt::CTRL | Qt::Key_N),
                             QStyle::SP_ArrowRight, &TDataModuleArm::ActionSheduleNextExecute);
    ActionSheduleSelect =
        make(QStringLiteral("ActionSheduleSelect"), QStringLiteral("Выбор даты"),
             QStringLiteral("Выбор даты и смены для отображения"), QKeySequence(Qt::CTRL | Qt::Key_S),
             QStyle::SP_FileDialogDetailedView, &TDataModuleArm::ActionSheduleSelectExecute);
    ActionRefresh = make(QStringLiteral("ActionRefresh"), QStringLiteral("Обновить данные"), QString(),
                         QKeySequence(), QStyle::SP_BrowserReload, &TDataModuleArm::ActionRefreshExecute);

    m_gridActions.SheduleSelect = ActionSheduleSelect;
    m_gridActions.ShedulePrev = ActionShedulePrev;
    m_gridActions.SheduleCurrent = ActionSheduleCurrent;
    m_gridActions.SheduleDay = ActionSheduleDay;
    m_gridActions.SheduleNext = ActionSheduleNext;
    m_gridActions.PrintTable = [this](TColList *cols) { PrintTable(cols); };
    m_gridActions.AttachShortcuts = [this](QWidget *widget) { AttachShortcuts(widget); };
    // The grids reach these actions through one static pointer, which the destructor removes
    // again.
    TFrameGrid::SetActions(&m_gridActions);

    // The table report's template is read once, now.
    m_tableReport = std::make_unique<TTableReport>();
    const QString error =
        m_tableReport->LoadTemplate(ConfigPath(QStringLiteral("Project/Rpt/Sys/table.fr3")));
    // A template that fails to load is only logged, and the module is still built.
    if (!error.isEmpty())
        AddLog(QStringLiteral("Ошибка загрузки отчета: ") + error);
    m_reportOptions = std::make_unique<TRptOptions>(ConfigPath(QStringLiteral("FastReports.ini")));
    m_reportOptions->Load();
}

TDataModuleArm::~TDataModuleArm()
{
    TFrameGrid::ClearActions(&m_gridActions);
    // Zoom and page setup of the preview are kept for the next run.
    if (m_formTablePreview)
        m_reportOptions->Save();
}

void TDataModuleArm::AttachShortcuts(QWidget *widget)
{
    if (!widget)
        return;
    // ActionRefresh is not among these. The check stops a repeated attach from adding an action
    // twice.
    for (QAction *a :
         {ActionShedulePrev, ActionSheduleCurrent, ActionSheduleDay, ActionSheduleNext, ActionSheduleSelect})
        if (!widget->actions().contains(a))
            widget->addAction(a);
}

TFormSelectDate *TDataModuleArm::FormSelectDate()
{
    // The dialog is created on first use and kept for later calls.
    if (!m_formSelectDate)
        m_formSelectDate = std::make_unique<TFormSelectDate>();
    return m_formSelectDate.get();
}

void TDataModuleArm::ActionShedulePrevExecute()
{
    if (!m_plant)
        return;
    m_plant->Sheduler()->SelectPrev();
    // Triggering the action goes through ActionRefreshExecute, so moving the shift counts as an
    // interactive refresh.
    ActionRefresh->trigger();
}

void TDataModuleArm::ActionSheduleCurrentExecute()
{
    if (!m_plant)
        return;
    m_plant->Sheduler()->SelectCurrent();
    ActionRefresh->trigger();
}

void TDataModuleArm::ActionSheduleDayExecute()
{
    if (!m_plant)
        return;
    m_plant->Sheduler()->SelectWholeDay();
    ActionRefresh->trigger();
}

void TDataModuleArm::ActionSheduleNextExecute()
{
    if (!m_plant)
        return;
    m_plant->Sheduler()->SelectNext();
    ActionRefresh->trigger();
}

void TDataModuleArm::ActionSheduleSelectExecute()
{
    if (!m_plant)
        return;
    TFormSelectDate *dialog = FormSelectDate();
    dialog->SetSheduler(m_plant->Sheduler());
    // A cancelled dialog leaves the data as it was, with no read.
    if (dialog->exec() == QDialog::Accepted)
        ActionRefresh->trigger();
}

void TDataModuleArm::ActionRefreshExecute()
{
    Refresh(true);
}

void TDataModuleArm::Refresh(bool interactive)
{
    if (!m_plant)
        return;
    // The hour lists follow the selection at once, even while the read below waits for the server or
    // when it fails: the table never shows one shift's figures under another shift's hours.
    if (!preparedForSelection())
        ClearShift();
    TDMDB *db = TDMDB::instance();
    if (!db)
        return;
    // One read at a time: a refresh asked for meanwhile runs when the read in progress is through,
    // for the selection of that moment.
    if (m_readId != 0) {
        m_refreshPending = true;
        // The flag is ORed, so a background refresh that arrives later does not downgrade an
        // operator's pending refresh. Its error is still shown.
        m_pendingInteractive = m_pendingInteractive || interactive;
        return;
    }
    const TSheduler *s = m_plant->Sheduler();
    const TDuty *item = s->CurrentItem();
    const TDateTime start = s->SelectionStart();
    const TDateTime end = s->SelectionEnd();
    const int hours = item ? item->Hours() : 0;
    // The rows live in a shared vector. The worker fills it and the completion callback reads it
    // after the worker is done.
    auto rows = std::make_shared<std::vector<THourRowOf>>();
    QPointer<TDataModuleArm> self(this);
    // Busy reports true while m_readId holds the id that Read returned. readDone resets it.
    m_readId = db->Reader()->Read(
        [rows, start, end, hours](QSqlDatabase &connection) {
            *rows = ReadShiftRows(connection, start, end, hours);
        },
        [self, rows, start, hours, interactive](const QString &error) {
            if (self)
                self->readDone(*rows, start, hours, interactive, error);
        });
}

void TDataModuleArm::readDone(const std::vector<THourRowOf> &rows, TDateTime start, int hours,
                              bool interactive, const QString &error)
{
    m_readId = 0;
    const TSheduler *s = m_plant ? m_plant->Sheduler() : nullptr;
    const TDuty *item = s ? s->CurrentItem() : nullptr;
    // Rows of a shift no longer on display are of no use.
    const bool current = s && s->SelectionStart() == start && (item ? item->Hours() : 0) == hours;
    if (error.isEmpty()) {
        if (current)
            ApplyShiftRows(rows);
    } else if (m_plant && !preparedForSelection()) {
        ClearShift();
    }
    if (m_refreshPending) {
        m_refreshPending = false;
        const bool again = std::exchange(m_pendingInteractive, false);
        // The follow-up read takes the selection of this moment. This reply's error is not shown,
        // since a newer read follows.
        Refresh(again);
        return;
    }
    // The operator who asked learns why the table stays as it was; background refreshes only log.
    if (!error.isEmpty() && interactive && !m_failureShown) {
        // The message box runs its own event loop, where another failure may arrive. The flag
        // keeps that failure from opening a second box, and the rollback clears it when this box
        // closes.
        const QScopedValueRollback<bool> shown(m_failureShown, true);
        TMsgBox::show(nullptr, error, QStringLiteral("Ошибка обращения к базе данных"), QMessageBox::Ok,
                      QMessageBox::Critical);
    }
}

void TDataModuleArm::RefreshRequested()
{
    Refresh(false);
}

bool TDataModuleArm::Busy() const
{
    return m_readId != 0;
}

bool TDataModuleArm::preparedForSelection() const
{
    // m_plant must be non-null. Every caller checks it first.
    const TSheduler *s = m_plant->Sheduler();
    const TDuty *item = s->CurrentItem();
    const int hours = item ? item->Hours() : 0;
    return m_preparedHours == hours && m_preparedStart == s->SelectionStart();
}

void TDataModuleArm::prepareHours()
{
    const TSheduler *s = m_plant->Sheduler();
    const TDuty *item = s->CurrentItem();
    m_preparedStart = s->SelectionStart();
    m_preparedHours = item ? item->Hours() : 0;
    // The selection is recorded before the plant prepares its lists, so preparedForSelection is
    // true afterwards.
    m_plant->PrepareHours(m_preparedStart, m_preparedHours);
}

void TDataModuleArm::shiftChanged()
{
    if (OnShiftChanged)
        OnShiftChanged();
}

void TDataModuleArm::ClearShift()
{
    if (!m_plant)
        return;
    prepareHours();
    shiftChanged();
}

void TDataModuleArm::LoadShift(TDMDB &db)
{
    LoadShift(db.Connection());
}

void TDataModuleArm::LoadShift(const QSqlDatabase &connection)
{
    if (!m_plant)
        return;
    const TSheduler *sheduler = m_plant->Sheduler();
    const TDuty *item = sheduler->CurrentItem();
    std::vector<THourRowOf> rows;
    try {
        rows = ReadShiftRows(connection, sheduler->SelectionStart(), sheduler->SelectionEnd(),
                             item ? item->Hours() : 0);
    } catch (...) {
        // Stale lists are cleared even on failure. The error still reaches the caller.
        if (!preparedForSelection())
            ClearShift();
        throw;
    }
    ApplyShiftRows(rows);
}

std::vector<TDataModuleArm::THourRowOf>
TDataModuleArm::ReadShiftRows(const QSqlDatabase &connection, TDateTime start, TDateTime end, int hours)
{
    // Rows are read completely before any list changes: a read that fails half-way leaves the
    // figures shown so far instead of half a shift.
    std::vector<THourRowOf> rows;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    TDbError::check(query.prepare(QString::fromLatin1(TStatSchema::HourBetween)), query);
    const QString driver = connection.driverName();
    query.bindValue(QStringLiteral(":DT1"),
                    TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(start)));
    query.bindValue(QStringLiteral(":DT2"), TSqlDialect::DateTimeParam(driver, SrDateTime::toQDateTime(end)));
    TDbError::check(query.exec(), query);
    const THourRowReader reader(query);
    // The reservation is hours × 8, with negative hours treated as 0. For example, 12 hours
    // reserves 96 rows.
    rows.reserve(static_cast<std::size_t>(qMax(0, hours)) * 8);
    THourRowOf row{};
    // Rows the reader rejects are skipped. The same row is reused and copied on each push_back.
    while (query.next())
        if (reader.Read(query, &row.convId, &row.rec))
            rows.push_back(row);
    // A fetch error ends the loop early. Here it becomes a thrown TDbError, so no partial shift is
    // returned.
    if (query.lastError().isValid())
        TDbError::check(false, query);
    return rows;
}

void TDataModuleArm::ApplyShiftRows(const std::vector<THourRowOf> &rows)
{
    if (!m_plant)
        return;
    // The lists are reset for the current selection before any row is stored, so rows from an
    // earlier load do not remain.
    prepareHours();
    TPlantViewCollection *views = m_plant->Conveyers();
    // The first conveyor view of each ConvId, as FindConvView finds it, looked up once per id.
    QHash<int, TConvView *> byConvId;
    for (const THourRowOf &row : rows) {
        auto found = byConvId.find(row.convId);
        if (found == byConvId.end())
            found = byConvId.insert(row.convId, views->FindConvView(row.convId));
        if (TConvView *view = found.value())
            view->StoreHour(row.rec);
    }
    for (int i = 0; i < views->Count(); ++i)
        if (auto *view = dynamic_cast<TConvView *>(views->ViewAt(i)))
            view->SumTotal();
    // The summary views recompute only after every conveyor view has summed its total.
    for (int i = 0; i < views->Count(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(views->ViewAt(i))) {
            summ->RecomputeHours();
            summ->RecomputeTotal();
        }
    m_plant->UpdateLive();
    shiftChanged();
}

void TDataModuleArm::PrintTable(TColList *cols)
{
    // The columns are kept, so that ShowTable can rebuild the report after the form editor closes.
    m_printCols = cols;
    ShowTable();
}

void TDataModuleArm::ShowTable()
{
    if (!m_plant || !m_printCols)
        return;
    const TSheduler *s = m_plant->Sheduler();
    const TDuty *item = s->CurrentItem();
    m_tableReport->Enterprise = m_plant->Title();
    m_tableReport->Operator = m_plant->Staff()->CurrentName();
    m_tableReport->Soft = SoftName;
    // With "d MMMM yyyy - " in the Russian locale, the month is written out in words. The shift
    // title follows the dash.
    m_tableReport->Duty = QLocale(QLocale::Russian, QLocale::Russia)
                              .toString(SrDateTime::toDate(s->Day()), QStringLiteral("d MMMM yyyy - ")) +
                          (item ? item->Title() : QString());
    const TRptPrepared prepared = m_tableReport->Build(m_printCols, s);
    // The preview is created once. Its options and the edit callback are set only at that point.
    if (!m_formTablePreview) {
        m_formTablePreview = std::make_unique<TFormTablePreview>();
        m_formTablePreview->Preview->SetOptions(m_reportOptions.get());
        m_formTablePreview->OnFormEdit = [this] { ButtonFormEdit1Click(); };
    }
    m_formTablePreview->ShowReport(prepared);
}

void TDataModuleArm::ButtonFormEdit1Click()
{
    // Editing is refused without a main configuration or when HasRight(1) is false.
    if (!m_mainConfig || !m_mainConfig->HasRight(1)) {
        TMsgBox::show(m_formTablePreview.get(), QStringLiteral("Редактирование форм недоступно"),
                      QStringLiteral("Редактор формы"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    TRptReport *report = m_tableReport->Template();
    TFormSrConfig *editor =
        TFormSrConfig::ShowConfigEditor(report, QStringLiteral("Report"), QStringLiteral("Редактор формы"));
    if (editor->exec() == QDialog::Accepted) {
        QString path = m_tableReport->TemplatePath();
        if (path.isEmpty())
            path = ConfigPath(QStringLiteral("Project/Rpt/Sys/table.fr3"));
        // The template's folder is created if needed, so that saving to the default path can
        // succeed on a first edit.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString error = report->SaveToFile(path);
        if (!error.isEmpty())
            TMsgBox::error(m_formTablePreview.get(), QStringLiteral("Форма не сохранена:\n") + error);
    }
    // The report is rebuilt even after a cancel or a failed save, so the preview shows the
    // template as it now stands.
    ShowTable();
}
