#pragma once

#include "SrDateTime.h"
#include "TFrameGrid.h"
#include "THourStat.h"
#include "TProcessModule.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QSqlDatabase;
class QTimer;
class QWidget;
class TColList;
class TConvPlant;
class TDMDB;
class TFormSelectDate;
class TFormTablePreview;
class TRptOptions;
class TTableReport;
class TMainConfig;

// Serves the operator workspace: the shift actions that choose the shift on display (the selection of
// the workspace plant's schedule), the data refresh that reads that shift's stored hours into the
// plant's views, and the table report of a grid frame.
//
// Every change of the selection is followed by ActionRefresh, so the views' hour lists always carry
// the hours of the shift on display: filled from HOURSTAT when the database answers, empty when not.
// The read runs on the database module's reader (TDbReader), never on the GUI thread, which polls the
// terminals: a server that is down, silent, locked or slow costs the window no poll.
class TDataModuleArm : public QObject, public TProcessModule<TDataModuleArm>
{
    Q_OBJECT
public:
    explicit TDataModuleArm(QObject *parent = nullptr);
    ~TDataModuleArm() override;

    QAction *ActionShedulePrev = nullptr;
    QAction *ActionSheduleCurrent = nullptr;
    QAction *ActionSheduleDay = nullptr;
    QAction *ActionSheduleNext = nullptr;
    QAction *ActionSheduleSelect = nullptr;
    QAction *ActionRefresh = nullptr;

    // The workspace plant (not owned); its schedule holds the shift on display.
    void SetPlant(TConvPlant *plant) { m_plant = plant; }
    TConvPlant *Plant() const { return m_plant; }
    // The main settings (not owned), for the operator's rights.
    void SetMainConfig(TMainConfig *config) { m_mainConfig = config; }
    // ShiftChanged on the workspace tabs: run after the hour lists were prepared or filled.
    std::function<void()> OnShiftChanged;

    // The shift actions' shortcuts act only while the keyboard focus is inside widget or its
    // children (a workspace page or frame), so that Ctrl+C in a text field elsewhere copies text.
    void AttachShortcuts(QWidget *widget);

    // Prepares the hour lists for the shift on display without reading the database.
    void ClearShift();
    // Prepares the hour lists and fills them from HOURSTAT on the connection, on the calling thread.
    // Throws TDbError when the read fails (the lists then keep the keys of the shift on display).
    void LoadShift(TDMDB &db);
    void LoadShift(const QSqlDatabase &connection);

    // One stored hour of a conveyor.
    struct THourRowOf
    {
        int convId = 0;
        THourStat rec;
    };
    // The stored hours of [start, end); any thread, on that thread's connection. Throws TDbError.
    static std::vector<THourRowOf> ReadShiftRows(const QSqlDatabase &connection, TDateTime start,
                                                 TDateTime end, int hours);
    // Fills the hour lists of the shift on display with rows read for it.
    void ApplyShiftRows(const std::vector<THourRowOf> &rows);

    // Reads the shift on display through the database module's reader, off the GUI thread; the lists
    // are filled when the rows arrive. Interactive: a failure is also shown to the operator.
    void Refresh(bool interactive);
    // UM_REFRESH from the saver: a refresh that shows no message box.
    void RefreshRequested();
    // A read of the shift is on its way.
    bool Busy() const;

    // The table report of a grid frame's columns over the shift on display, shown in its own preview
    // window (print, export, zoom, page setup).
    void PrintTable(TColList *cols);
    // Builds the table report of the remembered columns and shows it.
    void ShowTable();
    // "Редактор формы" of the preview: the template in the configuration editor (report design right).
    void ButtonFormEdit1Click();
    TTableReport *TableReport() const { return m_tableReport.get(); }
    TFormTablePreview *FormTablePreview() const { return m_formTablePreview.get(); }
    // Product name and file description of the program: the report variable "Soft".
    QString SoftName;

    // The date dialog, created on first use.
    TFormSelectDate *FormSelectDate();

    void ActionShedulePrevExecute();
    void ActionSheduleCurrentExecute();
    void ActionSheduleDayExecute();
    void ActionSheduleNextExecute();
    void ActionSheduleSelectExecute();
    void ActionRefreshExecute();

private:
    // Step one of ClearShift and LoadShift.
    void prepareHours();
    bool preparedForSelection() const;
    void shiftChanged();

    TConvPlant *m_plant = nullptr;
    TMainConfig *m_mainConfig = nullptr;
    TColList *m_printCols = nullptr; // the columns of the table being printed
    std::unique_ptr<TFormSelectDate> m_formSelectDate;
    std::unique_ptr<TTableReport> m_tableReport;
    std::unique_ptr<TRptOptions> m_reportOptions;
    std::unique_ptr<TFormTablePreview> m_formTablePreview;
    void readDone(const std::vector<THourRowOf> &rows, TDateTime start, int hours, bool interactive,
                  const QString &error);

    TFrameGridActions m_gridActions; // installed into the hour tables while the module lives
    quint64 m_readId = 0;            // the reader's read of the shift, 0 for none
    bool m_refreshPending = false;
    bool m_pendingInteractive = false;
    bool m_failureShown = false;
    // The shift the hour lists were last prepared for.
    TDateTime m_preparedStart = -1;
    int m_preparedHours = -1;
};
