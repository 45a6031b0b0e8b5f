#pragma once

#include "TProcessModule.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QLabel;
class QMenu;
class QTabWidget;
class TArmTabCollection;
class TConvPlant;
class TServiceMetrics;
class TWebServer;
class TChartSet;
class TFormConvDb;
class TFormLogin;
class TFrameChart;
class TFrameTimeSelector;
class TMainConfig;

// The operator's main window: reports and charts tabs, the workspace tabs, the menu and the status
// bar. It runs the start-up step, relays the refresh tick and decides how a close request ends.
class TFormQuarvel : public QMainWindow, public TProcessModule<TFormQuarvel>
{
    Q_OBJECT
public:
    enum TCloseMode { cmConfirm = 0, cmMinimize = 1, cmShutdown = 2 };

    explicit TFormQuarvel(QWidget *parent = nullptr);
    ~TFormQuarvel() override;

    TMainConfig *MainConfig() const { return m_mainConfig.get(); }
    TConvPlant *Plant() const { return m_plant.get(); }
    TConvPlant *ReportPlant() const { return m_reportPlant.get(); }
    TWebServer *Web() const { return m_web.get(); }
    TArmTabCollection *Tabs() const { return m_tabs.get(); }
    TCloseMode CloseMode() const { return m_closeMode; }
    // Called once the window has decided to end the program (end of session, SIGTERM, closed): the
    // program arms its shutdown guard here.
    static inline std::function<void()> OnShutdownStarted;
    QString StatusText() const;
    bool Started() const { return m_started; }
    TFormLogin *FormLogin() const { return m_formLogin; }    // none before the first login command
    TFormConvDb *FormConvDb() const { return m_formConvDb; } // none before the first "База данных"

    void StartUp();
    void TimerTick();
    void ActivateSelf();
    void QueryEndSession();
    void ApplyRights();
    void FillAnalysisLists();
    void LoginFromCommandLine(const QStringList &args);

    void MenuItemLoginClick();
    void MenuItemLogoutClick();
    void MenuItemCloseClick();
    void MenuItemForceJournalsClick();
    void MenuItemMainConfigClick();
    void MenuItemPlantClick();
    void MenuItemConvDbClick();
    void MenuItemFieldClick();
    void MenuItemAboutClick();
    void MenuItemDocClick();
    void MenuItemArmClick();
    void MenuItemSaveTabsClick();
    void MenuItemSetupArmClick();
    void ButtonUpdateChartsClick();
    void ButtonReportClick();
    void CheckListBoxConvsClickCheck();
    void CheckListBoxConvsDblClick(QListWidgetItem *item);
    void CheckBoxShowValuesClick();
    TChartSet *ChartSet() const { return m_chartSet; }

    QTabWidget *PageControl1 = nullptr;
    // Pictures of the pages, by index (TTabImageList); a workspace tab picks one with its ImageIndex.
    QList<QIcon> ImageListTabs;
    // Reports tab
    QLabel *PanelPlantTitle = nullptr;
    QListWidget *CheckListBoxViews = nullptr;
    QListWidget *ListBoxReports = nullptr;
    TFrameTimeSelector *FrameTimeSelectorReports = nullptr;
    QPushButton *ButtonReport = nullptr;
    QWidget *PanelReportPreview = nullptr;
    // Charts tab
    QLabel *PanelConvsTitle = nullptr;
    QListWidget *CheckListBoxConvs = nullptr;
    QRadioButton *RadioButtonHour = nullptr;
    QRadioButton *RadioButtonMin = nullptr;
    QCheckBox *CheckBoxShowValues = nullptr;
    TFrameTimeSelector *FrameTimeSelectorCharts = nullptr;
    QPushButton *ButtonUpdateCharts = nullptr;
    QScrollArea *ScrollBoxCharts = nullptr;
    TFrameChart *FrameTabChart = nullptr;
    QWidget *TabSheetReports = nullptr;
    QWidget *TabSheetCharts = nullptr;
    QMenu *MenuItemUser = nullptr;
    QMenu *MenuItemDuty = nullptr;
    QMenu *MenuItemService = nullptr;
    QMenu *MenuItemConfig = nullptr;
    QMenu *MenuItemHelp = nullptr;
    QAction *MenuItemLogin = nullptr;
    QAction *MenuItemLogout = nullptr;
    QAction *MenuItemClose = nullptr;
    QAction *MenuItemForceJournals = nullptr;
    QAction *MenuItemMainConfig = nullptr;
    QAction *MenuItemField = nullptr;
    QAction *MenuItemPlant = nullptr;
    QAction *MenuItemConvDb = nullptr;
    QAction *MenuItemArm = nullptr;
    QAction *MenuItemSetupArm = nullptr;
    QAction *MenuItemSaveTabs = nullptr;
    QAction *MenuItemDoc = nullptr;
    QAction *MenuItemAbout = nullptr;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    static void endApplicationLoop();
    void FormCreate();
    void buildReportsTab();
    void buildChartsTab();
    void StyleTabBar();
    bool FormCloseQuery();
    void ReportLoadError(const QString &text);
    void AttachModuleActions();
    void AttachWorkspaceShortcuts();
    void ShowShiftShortcuts();
    // Binds both plants again and re-applies the workspace settings: "Обновить АРМ", and after a view
    // was deleted from the plant (whoever deleted it).
    void SetupArm();
    void setStatusText(const QString &text);
    // The office web page, (re)started from the settings; the reason it cannot start goes to the log.
    void StartWeb();

    TCloseMode m_closeMode = cmConfirm;
    bool m_refreshBusy = false;
    bool m_started = false;
    TChartSet *m_chartSet = nullptr;
    bool m_chartsShown = false; // the charts tab was shown once and drew
    std::vector<std::pair<QPointer<QAction>, QKeySequence>> m_shiftKeys; // the "Смена" menu's keys
    bool m_checkingConvs = false;
    std::unique_ptr<TMainConfig> m_mainConfig;
    std::unique_ptr<TConvPlant> m_plant;
    std::unique_ptr<TArmTabCollection> m_tabs;
    std::unique_ptr<TConvPlant> m_reportPlant;
    // The health figures /metrics serves; they go after the server that calls them.
    std::unique_ptr<TServiceMetrics> m_metrics;
    std::unique_ptr<TWebServer> m_web; // goes before the plant it reads
    QLabel *m_status = nullptr;
    TFormLogin *m_formLogin = nullptr;
    TFormConvDb *m_formConvDb = nullptr;
};
