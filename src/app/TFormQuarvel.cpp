#include "TFormQuarvel.h"

#include "AddLog.h"
#include "CmdLineSwitch.h"
#include "SrApplicationFont.h"
#include "TArmTabCollection.h"
#include "TChartSet.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvView.h"
#include "TConveyerCollection.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDataModuleField.h"
#include "TDataModuleReports.h"
#include "TDataModuleSaver.h"
#include "TDbReader.h"
#include "TFileVerInfo.h"
#include "TFormAbout.h"
#include "TFormConvDb.h"
#include "TFormConvField.h"
#include "TFormDbConnect.h"
#include "TFormLogin.h"
#include "TFormSrConfig.h"
#include "TFrameChart.h"
#include "TFrameTimeSelector.h"
#include "TInstallSecrets.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TManualViewer.h"
#include "TMsgBox.h"
#include "TPlantViewCollection.h"
#include "TQuarvelService.h"
#include "TSheduler.h"
#include "TSpaceSetup.h"
#include "TSrConfigPaths.h"
#include "TSrFont.h"
#include "TStaff.h"
#include "TTabImageList.h"
#include "TWebServer.h"
#include "TWinMessage.h"
#include "TWorkspace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {
QString spacePath()
{
    return ConfigPath(QStringLiteral("ConvSpace.ini"));
}
} // namespace

TFormQuarvel::TFormQuarvel(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormQuarvel"));
    setMinimumSize(800, 400);
    resize(1184, 654);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    TabSheetReports = new QWidget(PageControl1);
    TabSheetReports->setObjectName(QStringLiteral("TabSheetReports"));
    TabSheetCharts = new QWidget(PageControl1);
    TabSheetCharts->setObjectName(QStringLiteral("TabSheetCharts"));
    PageControl1->addTab(TabSheetReports, QStringLiteral("Отчеты"));
    PageControl1->addTab(TabSheetCharts, QStringLiteral("Графики"));
    StyleTabBar();
    buildReportsTab();
    buildChartsTab();
    setCentralWidget(PageControl1);
    // The charts draw the first time their tab is shown, as the reports list is there at once; later
    // the operator refreshes them.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormQuarvel::ShowShiftShortcuts);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (m_chartsShown || PageControl1->currentWidget() != TabSheetCharts || !m_started)
            return;
        m_chartsShown = true;
        ButtonUpdateCharts->click();
    });

    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);

    auto act = [this](QMenu *menu, const QString &name, const QString &caption, const QKeySequence &key,
                      void (TFormQuarvel::*slot)()) {
        auto *a = menu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(key);
        if (slot)
            connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuItemUser = menuBar()->addMenu(QStringLiteral("Оператор"));
    MenuItemUser->setObjectName(QStringLiteral("MenuItemUser"));
    MenuItemLogin = act(MenuItemUser, QStringLiteral("MenuItemLogin"), QStringLiteral("Регистрация"),
                        QKeySequence(Qt::CTRL | Qt::Key_R), &TFormQuarvel::MenuItemLoginClick);
    MenuItemLogin->setStatusTip(QStringLiteral("Регистрация оператора"));
    MenuItemLogout = act(MenuItemUser, QStringLiteral("MenuItemLogout"), QStringLiteral("Завершение сеанса"),
                         QKeySequence(Qt::CTRL | Qt::Key_Q), &TFormQuarvel::MenuItemLogoutClick);
    MenuItemLogout->setStatusTip(QStringLiteral("Завершение сеанса оператора"));
    MenuItemUser->addSeparator();
    MenuItemDuty = MenuItemUser->addMenu(QStringLiteral("Смена"));
    MenuItemDuty->setObjectName(QStringLiteral("MenuItemDuty"));
    MenuItemUser->addSeparator();
    MenuItemClose = act(MenuItemUser, QStringLiteral("MenuItemClose"), QStringLiteral("Закрыть программу"),
                        QKeySequence(), &TFormQuarvel::MenuItemCloseClick);

    MenuItemService = menuBar()->addMenu(QStringLiteral("Сервис"));
    MenuItemService->setObjectName(QStringLiteral("MenuItemService"));
    MenuItemForceJournals =
        act(MenuItemService, QStringLiteral("MenuItemForceJournals"), QStringLiteral("Чтение журналов"),
            QKeySequence(), &TFormQuarvel::MenuItemForceJournalsClick);
    MenuItemConfig = MenuItemService->addMenu(QStringLiteral("Конфигурация"));
    MenuItemConfig->setObjectName(QStringLiteral("MenuItemConfig"));
    MenuItemMainConfig =
        act(MenuItemConfig, QStringLiteral("MenuItemMainConfig"), QStringLiteral("Параметры"), QKeySequence(),
            &TFormQuarvel::MenuItemMainConfigClick);
    MenuItemField = act(MenuItemConfig, QStringLiteral("MenuItemField"), QStringLiteral("Конвейеры"),
                        QKeySequence(), &TFormQuarvel::MenuItemFieldClick);
    MenuItemPlant = act(MenuItemConfig, QStringLiteral("MenuItemPlant"), QStringLiteral("Предприятие"),
                        QKeySequence(), &TFormQuarvel::MenuItemPlantClick);
    MenuItemConvDb = act(MenuItemConfig, QStringLiteral("MenuItemConvDb"), QStringLiteral("База данных"),
                         QKeySequence(), &TFormQuarvel::MenuItemConvDbClick);
    MenuItemConvDb->setStatusTip(QStringLiteral("Просмотр базы данных"));
    MenuItemConfig->addSeparator();
    MenuItemArm = act(MenuItemConfig, QStringLiteral("MenuItemArm"), QStringLiteral("АРМ"), QKeySequence(),
                      &TFormQuarvel::MenuItemArmClick);
    MenuItemSetupArm = act(MenuItemConfig, QStringLiteral("MenuItemSetupArm"), QStringLiteral("Обновить АРМ"),
                           QKeySequence(), &TFormQuarvel::MenuItemSetupArmClick);
    MenuItemSaveTabs =
        act(MenuItemConfig, QStringLiteral("MenuItemSaveTabs"), QStringLiteral("Сохранить АРМ"),
            QKeySequence(), &TFormQuarvel::MenuItemSaveTabsClick);

    MenuItemHelp = menuBar()->addMenu(QStringLiteral("Справка"));
    MenuItemHelp->setObjectName(QStringLiteral("MenuItemHelp"));
    MenuItemDoc = act(MenuItemHelp, QStringLiteral("MenuItemDoc"), QStringLiteral("Руководство"),
                      QKeySequence(), &TFormQuarvel::MenuItemDocClick);
    MenuItemAbout = act(MenuItemHelp, QStringLiteral("MenuItemAbout"), QStringLiteral("О программе..."),
                        QKeySequence(Qt::Key_F1), &TFormQuarvel::MenuItemAboutClick);

    FormCreate();
}

TFormQuarvel::~TFormQuarvel()
{
    // FormDestroy: the settings are not saved here; only the settings command saves them.
    m_web.reset();
    m_reportPlant.reset();
    TWorkspace::SetPlant(nullptr);
    TWorkspace::SetRightsSource({});
    m_tabs.reset();
    m_plant.reset();
    m_mainConfig.reset();
}

namespace {
QLabel *titlePanel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumHeight(24);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QWidget *named(QWidget *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}
} // namespace

void TFormQuarvel::StyleTabBar()
{
    // Tabs are flat buttons 32 pixels high with pictures; the workspace tabs appended later look the same.
    ImageListTabs = TTabImageList::Icons();
    PageControl1->setIconSize(QSize(TTabImageList::kSize, TTabImageList::kSize));
    PageControl1->setTabIcon(PageControl1->indexOf(TabSheetReports), ImageListTabs[TTabImageList::tiReport]);
    PageControl1->setTabIcon(PageControl1->indexOf(TabSheetCharts), ImageListTabs[TTabImageList::tiChart]);
    PageControl1->tabBar()->setDrawBase(false);
    PageControl1->tabBar()->setStyleSheet(QStringLiteral(
        "QTabBar::tab { height: 32px; padding: 0 10px; margin: 2px 1px; border: 1px solid "
        "transparent; border-radius: 3px; background: transparent; }"
        "QTabBar::tab:hover { border-color: palette(mid); }"
        "QTabBar::tab:selected { border-color: palette(dark); background: palette(button); }"));
}

void TFormQuarvel::buildReportsTab()
{
    auto *split = new QSplitter(Qt::Horizontal, TabSheetReports);
    auto *options = named(new QWidget(split), QStringLiteral("PanelReportOptions"));
    options->setMinimumWidth(250);
    auto *col = new QVBoxLayout(options);
    col->setContentsMargins(0, 0, 0, 0);
    PanelPlantTitle = titlePanel(options, QStringLiteral("PanelPlantTitle"));
    col->addWidget(PanelPlantTitle);
    auto *inner = new QSplitter(Qt::Vertical, options);
    CheckListBoxViews = new QListWidget(inner);
    CheckListBoxViews->setObjectName(QStringLiteral("CheckListBoxViews"));
    auto *forms = named(new QWidget(inner), QStringLiteral("PanelReportForms"));
    auto *formsCol = new QVBoxLayout(forms);
    formsCol->setContentsMargins(0, 0, 0, 0);
    formsCol->addWidget(new QLabel(QStringLiteral("Отчетные формы"), forms));
    ListBoxReports = new QListWidget(forms);
    ListBoxReports->setObjectName(QStringLiteral("ListBoxReports"));
    formsCol->addWidget(ListBoxReports);
    col->addWidget(inner, 1);
    FrameTimeSelectorReports = new TFrameTimeSelector(options);
    FrameTimeSelectorReports->setObjectName(QStringLiteral("FrameTimeSelectorReports"));
    col->addWidget(FrameTimeSelectorReports);
    auto *buttons = named(new QWidget(options), QStringLiteral("PanelReportButtons"));
    auto *buttonsRow = new QHBoxLayout(buttons);
    ButtonReport = new QPushButton(QStringLiteral("Сформировать отчет"), buttons);
    ButtonReport->setObjectName(QStringLiteral("ButtonReport"));
    ButtonReport->setToolTip(QStringLiteral("Предварительный просмотр отчета"));
    buttonsRow->addWidget(ButtonReport);
    col->addWidget(buttons);
    PanelReportPreview = named(new QWidget(split), QStringLiteral("PanelReportPreview"));
    // Never narrower than the interval selector's fields need.
    options->setMinimumWidth(std::max(250, options->minimumSizeHint().width()));
    split->setStretchFactor(1, 1);
    split->setSizes({std::max(260, options->minimumWidth()), 900});
    connect(ListBoxReports, &QListWidget::itemDoubleClicked, ButtonReport, &QPushButton::click);
    connect(ButtonReport, &QPushButton::clicked, this, &TFormQuarvel::ButtonReportClick);
    auto *page = new QVBoxLayout(TabSheetReports);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(split);
}

void TFormQuarvel::buildChartsTab()
{
    auto *split = new QSplitter(Qt::Horizontal, TabSheetCharts);
    auto *panel = named(new QWidget(split), QStringLiteral("PanelCharts"));
    panel->setMinimumWidth(265);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    PanelConvsTitle = titlePanel(panel, QStringLiteral("PanelConvsTitle"));
    col->addWidget(PanelConvsTitle);
    CheckListBoxConvs = new QListWidget(panel);
    CheckListBoxConvs->setObjectName(QStringLiteral("CheckListBoxConvs"));
    col->addWidget(CheckListBoxConvs, 1);
    auto *chartOptions = named(new QWidget(panel), QStringLiteral("PanelChartOptions"));
    auto *optCol = new QVBoxLayout(chartOptions);
    auto *group = new QGroupBox(QStringLiteral("Статистика"), chartOptions);
    auto *groupCol = new QVBoxLayout(group);
    RadioButtonHour = new QRadioButton(QStringLiteral("Часовая"), group);
    RadioButtonHour->setObjectName(QStringLiteral("RadioButtonHour"));
    RadioButtonHour->setChecked(true);
    RadioButtonMin = new QRadioButton(QStringLiteral("Минутная"), group);
    RadioButtonMin->setObjectName(QStringLiteral("RadioButtonMin"));
    CheckBoxShowValues = new QCheckBox(QStringLiteral("Показывать значения"), group);
    CheckBoxShowValues->setObjectName(QStringLiteral("CheckBoxShowValues"));
    groupCol->addWidget(RadioButtonHour);
    groupCol->addWidget(RadioButtonMin);
    groupCol->addWidget(CheckBoxShowValues);
    optCol->addWidget(group);
    FrameTimeSelectorCharts = new TFrameTimeSelector(chartOptions);
    FrameTimeSelectorCharts->setObjectName(QStringLiteral("FrameTimeSelectorCharts"));
    // Charts cover 32 days at most.
    FrameTimeSelectorCharts->RadioButtonYear->setEnabled(false);
    optCol->addWidget(FrameTimeSelectorCharts);
    ButtonUpdateCharts = new QPushButton(QStringLiteral("Обновить"), chartOptions);
    ButtonUpdateCharts->setObjectName(QStringLiteral("ButtonUpdateCharts"));
    optCol->addWidget(ButtonUpdateCharts);
    col->addWidget(chartOptions);
    ScrollBoxCharts = new QScrollArea(split);
    ScrollBoxCharts->setObjectName(QStringLiteral("ScrollBoxCharts"));
    m_chartSet = new TChartSet(ScrollBoxCharts, this);
    FrameTabChart = m_chartSet->Slot(0);
    connect(ButtonUpdateCharts, &QPushButton::clicked, this, &TFormQuarvel::ButtonUpdateChartsClick);
    connect(CheckListBoxConvs, &QListWidget::itemChanged, this, [this] {
        if (!m_checkingConvs)
            CheckListBoxConvsClickCheck();
    });
    connect(CheckListBoxConvs, &QListWidget::itemDoubleClicked, this,
            &TFormQuarvel::CheckListBoxConvsDblClick);
    connect(CheckBoxShowValues, &QCheckBox::toggled, this, &TFormQuarvel::CheckBoxShowValuesClick);
    panel->setMinimumWidth(std::max(265, panel->minimumSizeHint().width()));
    split->setStretchFactor(1, 1);
    split->setSizes({panel->minimumWidth(), 900});
    auto *page = new QVBoxLayout(TabSheetCharts);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(split);
}

void TFormQuarvel::FormCreate()
{
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    setWindowTitle(ver.ProductName + QLatin1Char(' ') + ver.FileDescription + QStringLiteral(" вер.") +
                   ver.FileVersion);

    m_mainConfig = std::make_unique<TMainConfig>();
    TMainConfigLoader settings(QStringLiteral("ConvSettings.ini"));
    settings.Load(m_mainConfig.get());
    // Without the file the defaults hold; a file that cannot be read must not stop the start either.
    if (!settings.LastError().isEmpty() && QFileInfo::exists(settings.FilePath()))
        qWarning("%s", qUtf8Printable(settings.LastError()));

    if (!m_plant)
        m_plant = std::make_unique<TConvPlant>();
    if (!m_tabs)
        m_tabs = std::make_unique<TArmTabCollection>();
    if (!m_reportPlant)
        m_reportPlant = std::make_unique<TConvPlant>();
    // Shapes and columns name the workspace plant's views and read the operator's rights.
    TWorkspace::SetPlant(m_plant.get());
    TWorkspace::SetRightsSource([this] { return m_mainConfig ? m_mainConfig->CurrentRights() : 0u; });

    TSpaceSetup(spacePath()).RestoreForm(this);
    SrApplyApplicationFont(*m_mainConfig->Font());
    PostWinMessage(this, UM_STARTUP);
}

void TFormQuarvel::AttachModuleActions()
{
    auto *arm = TDataModuleArm::instance();
    if (!arm || !MenuItemDuty->actions().isEmpty())
        return;
    MenuItemDuty->addAction(arm->ActionShedulePrev);
    MenuItemDuty->addAction(arm->ActionSheduleCurrent);
    MenuItemDuty->addAction(arm->ActionSheduleDay);
    MenuItemDuty->addAction(arm->ActionSheduleNext);
    MenuItemDuty->addAction(arm->ActionSheduleSelect);
    MenuItemService->insertAction(MenuItemForceJournals, arm->ActionRefresh);
    arm->SetPlant(m_plant.get());
    arm->SetMainConfig(m_mainConfig.get());
    arm->OnShiftChanged = [this] { m_tabs->ShiftChanged(); };
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    arm->SoftName = ver.ProductName + QLatin1Char(' ') + ver.FileDescription;
}

void TFormQuarvel::AttachWorkspaceShortcuts()
{
    // The shift shortcuts act on the workspace pages only: Ctrl+C elsewhere keeps copying.
    auto *arm = TDataModuleArm::instance();
    for (int i = 0; arm && i < PageControl1->count(); ++i)
        if (QWidget *page = PageControl1->widget(i); page != TabSheetReports && page != TabSheetCharts)
            arm->AttachShortcuts(page);
    if (arm && m_shiftKeys.empty())
        for (QAction *a : MenuItemDuty->actions())
            m_shiftKeys.emplace_back(a, a->shortcut());
    ShowShiftShortcuts();
}

void TFormQuarvel::ShowShiftShortcuts()
{
    // The reports and charts tabs choose their own interval, with text fields where Ctrl+C copies: the
    // workspace's shift keys do nothing there, and the "Смена" menu does not offer them there.
    QWidget *page = PageControl1->currentWidget();
    const bool workspace = page && page != TabSheetReports && page != TabSheetCharts;
    for (const auto &[action, key] : m_shiftKeys)
        if (action)
            action->setShortcut(workspace ? key : QKeySequence());
}

void TFormQuarvel::StartUp()
{
    AttachModuleActions();
    TFormConvField *monitor = TFormConvField::instance();
    TDataModuleField *fieldModule = TDataModuleField::instance();
    TConvField *field = fieldModule ? fieldModule->Field() : nullptr;
    // 1. The field monitor opens centred.
    if (monitor)
        monitor->move(monitor->screen()->availableGeometry().center() - monitor->rect().center());
    // 2, 3. Minute retention and the record hooks of the saver.
    if (auto *saver = TDataModuleSaver::instance()) {
        saver->SetMinuteAge(m_mainConfig->MinuteAge);
        saver->InstallHooks();
    }
    // 4. Database parameters; nothing connects here. The window's reads run on the module's reader;
    // while one is on its way the status bar says so and the window goes on serving.
    if (auto *db = TDMDB::instance()) {
        db->SetDbParams(*m_mainConfig->DbParams());
        connect(db->Reader(), &TDbReader::busyChanged, this, [this](bool busy) {
            if (busy)
                statusBar()->showMessage(QStringLiteral("Чтение базы данных..."));
            else
                statusBar()->clearMessage();
        });
    }
    // 5. Processing cycles may now post their refresh ticks here.
    if (field)
        field->SetNotifyWindow(this);
    // 6. Deleting a conveyor re-binds the workspace plant; deleting a view re-binds the plants as
    // "Обновить АРМ" does.
    if (field) {
        QPointer<TFormQuarvel> self(this);
        field->Convs()->OnDeleteItem = [self, field](void *) {
            if (self)
                self->m_plant->Bind(field);
        };
    }
    m_plant->OnViewDeleted = [this] { SetupArm(); };
    // A field.xml that could not be read leaves the plant without terminals: the operator must see
    // why, not only find it in a hidden log.
    // A plant without the file at all (a fresh installation) is not broken.
    if (monitor && !monitor->LoadError().isEmpty() &&
        QFileInfo::exists(ConfigPath(QStringLiteral("Project\\field.xml"))))
        ReportLoadError(QString());
    // 7, 8. Both plants from plant.xml.
    m_plant->LoadPlant();
    if (!m_plant->LastError().isEmpty())
        ReportLoadError(m_plant->LastError());
    m_reportPlant->LoadReportPlant();
    if (!m_reportPlant->ReportError().isEmpty())
        ReportLoadError(m_reportPlant->ReportError());
    // 9. Every schedule has at least its default item.
    for (TConvPlant *plant : {m_plant.get(), m_reportPlant.get()}) {
        if (plant->Sheduler()->Count() == 0)
            plant->Sheduler()->AddDefault();
        plant->Sheduler()->SelectCurrent();
    }
    // 10. An installation keys file that was refused leaves its reason in the log before anyone
    // logs in with the built-in values.
    if (const QString notice = TInstallSecrets::Notice(); !notice.isEmpty())
        AddLog(notice);
    LoginFromCommandLine(QCoreApplication::arguments().mid(1));
    // 11.
    m_tabs->LoadTabs();
    if (!m_tabs->LastError().isEmpty())
        ReportLoadError(m_tabs->LastError());
    // 12, 13, 14.
    m_plant->Bind(field);
    m_reportPlant->Bind(nullptr);
    m_tabs->BuildTabs(PageControl1, ImageListTabs);
    AttachWorkspaceShortcuts();
    ApplyRights();
    // 15.
    if (fieldModule)
        fieldModule->Start();
    StartWeb();
    // 16.
    if (m_mainConfig->CloseDenied)
        m_closeMode = cmMinimize;
    // 17 - 19.
    FillAnalysisLists();
    if (auto *arm = TDataModuleArm::instance()) {
        arm->ClearShift();
        arm->ActionSheduleCurrent->trigger();
    }
    // 20.
    if (monitor)
        PostWinMessage(monitor, UM_STARTUP);
    m_started = true;
}

void TFormQuarvel::StartWeb()
{
    m_web.reset();
    m_metrics.reset();
    auto *db = TDMDB::instance();
    if (!m_mainConfig->Web()->Enabled || !db)
        return;
    QString error;
    m_web = TWebServer::Create(m_plant.get(), *m_mainConfig->Web(), db->ResolvedParams(), &error);
    if (!m_web) {
        AddLog(error);
        return;
    }
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    m_web->SetSoftName(ver.ProductName + QLatin1Char(' ') + ver.FileDescription);
    for (const QString &notice : m_web->Notices())
        AddLog(notice);
    // Monitoring reads the same health figures from a workstation as from a service.
    if (auto *field = TDataModuleField::instance()) {
        m_metrics = std::make_unique<TServiceMetrics>(field->Field(), &SaverFiguresNow);
        m_web->SetMetrics(m_metrics->source());
    }
}

void TFormQuarvel::ReportLoadError(const QString &text)
{
    if (!text.isEmpty())
        AddLog(text);
    if (auto *monitor = TFormConvField::instance()) {
        monitor->ShowLogPage();
        monitor->show();
    }
}

void TFormQuarvel::LoginFromCommandLine(const QStringList &args)
{
    QString login;
    if (!FindCmdLineSwitch(args, QStringLiteral("Login"), &login) || login.isEmpty())
        return;
    QString password;
    FindCmdLineSwitch(args, QStringLiteral("Password"), &password);
    TStaff *staff = m_plant->Staff();
    staff->TryLogin(login, password);
    if (auto *reports = TDataModuleReports::instance())
        reports->OperatorName = staff->CurrentName();
    m_mainConfig->SetCurrentRights(staff->CurrentRights());
    setStatusText(staff->CurrentName());
}

void TFormQuarvel::TimerTick()
{
    // The saver hears every tick first, so that a slow or re-entered refresh never delays statistics.
    if (auto *saver = TDataModuleSaver::instance())
        PostWinMessage(saver->MessageWindow(), WM_TIMER);
    if (m_refreshBusy)
        return;
    m_refreshBusy = true;
    try {
        m_tabs->RefreshWorkspace(m_plant.get());
        if (m_web)
            m_web->Tick();
        auto *monitor = TFormConvField::instance();
        if (isVisible() && monitor && monitor->isVisible())
            monitor->RefreshGrid();
    } catch (const std::exception &e) {
        TMsgBox::show(this, QString::fromUtf8(e.what()), QStringLiteral("Ошибка в таймере"), QMessageBox::Ok,
                      QMessageBox::Critical);
    } catch (...) {
        TMsgBox::show(this, QString(), QStringLiteral("Ошибка в таймере"), QMessageBox::Ok,
                      QMessageBox::Critical);
    }
    m_refreshBusy = false;
}

void TFormQuarvel::ActivateSelf()
{
    qInfo("UM_ACTIVATE: brought forward by another copy");
    // Out of the task bar (or wherever it was hidden) in the state the operator left it: a maximised
    // window stays maximised.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowActive));
    show();
    raise();
    activateWindow();
}

void TFormQuarvel::QueryEndSession()
{
    // The desktop is ending: close without asking and without the close steps, so the placement is
    // not saved. Only what would be lost with the process is done here: acquisition stops so that no
    // record is added behind the flush, the queued records get their one bounded attempt at the
    // database, and the connection goes.
    // A second request while the first is under way (a nested loop of a message box or a dialog took
    // the first) ends the loops again; the shutdown guard ends the process if nothing else does.
    if (m_closeMode == cmShutdown) {
        endApplicationLoop();
        return;
    }
    m_closeMode = cmShutdown;
    if (OnShutdownStarted)
        OnShutdownStarted();
    if (auto *fieldModule = TDataModuleField::instance())
        fieldModule->Field()->StopAcquisition();
    if (auto *db = TDMDB::instance())
        db->SetTerminating();
    if (auto *dlg = TFormDbConnect::instance())
        dlg->hide();
    if (auto *saver = TDataModuleSaver::instance())
        saver->FinalFlush();
    if (auto *db = TDMDB::instance())
        if (db->Connected())
            db->Disconnect();
    hide();
    endApplicationLoop();
}

void TFormQuarvel::endApplicationLoop()
{
    // exit, not quit: quit asks every window to close first, and a window that refuses (the connection
    // dialog during an attempt) would cancel the end of the program. Only a running loop is ended:
    // exit outside every loop would make each later local loop (a dialog's) return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TFormQuarvel::customEvent(QEvent *event)
{
    if (event->type() != TWinMessage::eventType()) {
        QMainWindow::customEvent(event);
        return;
    }
    switch (static_cast<TWinMessage *>(event)->message()) {
    case WM_QUERYENDSESSION:
        QueryEndSession();
        break;
    case WM_TIMER:
        TimerTick();
        break;
    case UM_STARTUP:
        StartUp();
        break;
    case UM_ACTIVATE:
        ActivateSelf();
        break;
    case UM_REFRESH:
        if (auto *arm = TDataModuleArm::instance())
            arm->RefreshRequested();
        break;
    default:
        break;
    }
}

bool TFormQuarvel::FormCloseQuery()
{
    // At the end of the session the window is closed by the quitting application: its steps ran
    // in QueryEndSession.
    if (m_closeMode == cmMinimize || m_closeMode == cmShutdown)
        return true;
    if (m_closeMode == cmConfirm) {
        const auto answer =
            TMsgBox::show(this, QStringLiteral("Закрыть АРМ оператора?"), QStringLiteral("Подтверждение"),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning);
        if (answer != QMessageBox::Ok) {
            m_closeMode = m_mainConfig->CloseDenied ? cmMinimize : cmConfirm;
            return false;
        }
    }
    if (OnShutdownStarted)
        OnShutdownStarted();
    setWindowTitle(QStringLiteral("Завершение работы..."));
    QCoreApplication::processEvents();
    if (auto *fieldModule = TDataModuleField::instance())
        fieldModule->Field()->StopAcquisition();
    TSpaceSetup(spacePath()).SaveForm(this);
    // Records still queued would end with the process: one bounded attempt to store them first.
    if (auto *saver = TDataModuleSaver::instance())
        saver->FinalFlush();
    if (auto *db = TDMDB::instance())
        if (db->Connected())
            db->Disconnect();
    return true;
}

void TFormQuarvel::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // FormClose
    if (m_closeMode == cmMinimize) {
        event->ignore();
        showMinimized();
        return;
    }
    event->accept();
    endApplicationLoop();
}

void TFormQuarvel::MenuItemCloseClick()
{
    m_closeMode = cmConfirm;
    close();
}

QString TFormQuarvel::StatusText() const
{
    return m_status->text();
}

void TFormQuarvel::setStatusText(const QString &text)
{
    m_status->setText(text);
}

void TFormQuarvel::ApplyRights()
{
    const bool plantRight = m_mainConfig->HasRight(2);
    if (auto *monitor = TFormConvField::instance())
        monitor->SetConfigPageVisible(plantRight);
    MenuItemPlant->setVisible(plantRight);
    MenuItemPlant->setEnabled(plantRight);
    const bool armRight = m_mainConfig->HasRight(4);
    for (QAction *a : {MenuItemArm, MenuItemSetupArm, MenuItemSaveTabs}) {
        a->setVisible(armRight);
        a->setEnabled(armRight);
    }
    const bool dbRight = m_mainConfig->HasRight(3);
    MenuItemConvDb->setVisible(dbRight);
    MenuItemConvDb->setEnabled(dbRight);
    // An hour editor left open closes when the right goes, and writes nothing without it.
    if (m_formConvDb)
        m_formConvDb->ApplyRights();
}

void TFormQuarvel::FillAnalysisLists()
{
    PanelPlantTitle->setText(m_reportPlant->Title());
    PanelConvsTitle->setText(m_reportPlant->Title());
    CheckListBoxViews->clear();
    // Filling the list is no operator's check mark.
    const QScopedValueRollback<bool> filling(m_checkingConvs, true);
    CheckListBoxConvs->clear();
    const TPlantViewCollection *views = m_reportPlant->Conveyers();
    for (int i = 0; i < views->Count(); ++i) {
        const TPlantView *view = views->ViewAt(i);
        if (!view)
            continue;
        const QString text = view->Title() + QStringLiteral(" / ") + view->Product();
        // Entry i stands for view i: the reports filter views by these check marks.
        auto *entry = new QListWidgetItem(text, CheckListBoxViews);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(Qt::Unchecked);
        if (dynamic_cast<const TConvView *>(view)) {
            auto *conv = new QListWidgetItem(text, CheckListBoxConvs);
            conv->setFlags(conv->flags() | Qt::ItemIsUserCheckable);
            conv->setCheckState(Qt::Unchecked);
            conv->setData(Qt::UserRole, i + 1); // the view's Vid
        }
    }
    if (CheckListBoxConvs->count() > 0) {
        CheckListBoxConvs->item(0)->setCheckState(Qt::Checked);
        CheckListBoxConvs->setCurrentRow(0);
    }
    FrameTimeSelectorReports->SetSheduler(m_reportPlant->Sheduler());
    FrameTimeSelectorCharts->SetSheduler(m_reportPlant->Sheduler());
    if (auto *reports = TDataModuleReports::instance()) {
        reports->ListTemplates(ListBoxReports);
        if (ListBoxReports->count() > 0)
            ListBoxReports->setCurrentRow(0);
        reports->Plant = m_reportPlant.get();
        reports->MainConfig = m_mainConfig.get();
        reports->PreviewPanel = PanelReportPreview;
        reports->CheckListBoxViews = CheckListBoxViews;
        reports->PrepareDataSets();
        // A template saved from the designer shows in the list at once: the module fills the list
        // again and highlights the template it shows.
    }
}

void TFormQuarvel::ButtonReportClick()
{
    auto *reports = TDataModuleReports::instance();
    auto *db = TDMDB::instance();
    if (!reports || !db)
        return;
    QString error;
    if (!FrameTimeSelectorReports->GetInterval(reports->IntervalStart, reports->IntervalEnd, &error)) {
        TMsgBox::error(this, error);
        return;
    }
    reports->IntervalCaption = FrameTimeSelectorReports->IntervalCaption();
    reports->TemplateIndex = ListBoxReports->currentRow();
    // Laid out off the GUI thread: the window goes on polling while the report's rows are read.
    reports->ShowSelectedReport();
}

void TFormQuarvel::MenuItemLoginClick()
{
    if (!m_formLogin)
        m_formLogin = new TFormLogin(this);
    TStaff *staff = m_plant->Staff();
    m_formLogin->OnLogin = [staff](const QString &login, const QString &password) {
        return staff->TryLogin(login, password);
    };
    if (m_formLogin->exec() != QDialog::Accepted)
        return;
    m_mainConfig->SetCurrentRights(staff->CurrentRights());
    setStatusText(staff->CurrentName());
    if (auto *reports = TDataModuleReports::instance())
        reports->OperatorName = staff->CurrentName();
    if (m_formConvDb)
        m_formConvDb->SetOperatorName(staff->CurrentName());
    ApplyRights();
    m_tabs->ApplySettings();
}

void TFormQuarvel::MenuItemLogoutClick()
{
    m_plant->Staff()->Logout();
    m_mainConfig->SetCurrentRights(0);
    setStatusText(QString());
    if (auto *reports = TDataModuleReports::instance())
        reports->OperatorName.clear();
    if (m_formConvDb)
        m_formConvDb->SetOperatorName(QString());
    ApplyRights();
    m_tabs->ApplySettings();
}

void TFormQuarvel::MenuItemForceJournalsClick()
{
    const auto answer = TMsgBox::show(this, QStringLiteral("Начать чтение журналов весовых терминалов?"),
                                      QStringLiteral("Подверждение"), QMessageBox::Ok | QMessageBox::Cancel,
                                      QMessageBox::Question);
    if (answer != QMessageBox::Ok)
        return;
    // The monitor forces the reads and shows each terminal's progress.
    if (auto *monitor = TFormConvField::instance())
        monitor->ForceJournals();
}

void TFormQuarvel::MenuItemMainConfigClick()
{
    // A window still open on a scheme shape is closed first (its owner hears of it).
    TFormSrConfig *editor = TFormSrConfig::ShowConfigEditor(m_mainConfig.get(), QStringLiteral("MainConfig"),
                                                            QStringLiteral("Параметры"));
    if (editor->exec() != QDialog::Accepted)
        return;
    TMainConfigLoader loader(QStringLiteral("ConvSettings.ini"));
    loader.Save(m_mainConfig.get());
    // The edits stay in force for this run, but the operator must learn that they will not survive it.
    if (!loader.LastError().isEmpty())
        TMsgBox::error(this, QStringLiteral("Параметры не сохранены:\n") + loader.LastError());
    if (m_started)
        StartWeb();
    if (auto *db = TDMDB::instance()) {
        if (db->Connected())
            return;
        db->SetDbParams(*m_mainConfig->DbParams());
    }
    if (auto *arm = TDataModuleArm::instance())
        arm->ActionRefresh->trigger();
}

void TFormQuarvel::MenuItemPlantClick()
{
    // Every command checks its right when it runs: a hidden menu item is not the only way in.
    if (!m_mainConfig->HasRight(2))
        return;
    TFormSrConfig *editor = TFormSrConfig::ShowConfigEditor(m_plant.get(), QStringLiteral("Plant"),
                                                            QStringLiteral("Предприятие"));
    if (editor->exec() == QDialog::Accepted) {
        m_plant->SavePlant();
        // An operator's edits that would silently vanish at the next start must be reported now.
        if (!m_plant->LastError().isEmpty())
            TMsgBox::error(this, QStringLiteral("Предприятие не сохранено:\n") + m_plant->LastError());
    }
    m_tabs->ApplySettings();
}

void TFormQuarvel::MenuItemFieldClick()
{
    if (auto *monitor = TFormConvField::instance()) {
        monitor->show();
        monitor->raise();
    }
}

void TFormQuarvel::MenuItemAboutClick()
{
    if (auto *about = TFormAbout::instance())
        about->exec();
}

void TFormQuarvel::MenuItemDocClick()
{
    const QString path = QDir::current().filePath(QStringLiteral("doc/РЭ_КАРНЕЛ_25.pdf"));
    const QString problem = TManualViewer::Open(path);
    if (!problem.isEmpty())
        TMsgBox::info(this, problem);
}

void TFormQuarvel::MenuItemConvDbClick()
{
    if (!m_mainConfig->HasRight(3))
        return;
    if (!m_formConvDb)
        m_formConvDb = new TFormConvDb(m_mainConfig.get(), this);
    m_formConvDb->SetOperatorName(m_plant->Staff()->CurrentName());
    m_formConvDb->show();
    m_formConvDb->raise();
    m_formConvDb->activateWindow();
}

void TFormQuarvel::MenuItemArmClick()
{
    if (!m_mainConfig->HasRight(4))
        return;
    TFormSrConfig *editor =
        TFormSrConfig::ShowConfigEditor(m_tabs.get(), QStringLiteral("Tabs"), QStringLiteral("АРМ"));
    if (editor->exec() == QDialog::Accepted) {
        m_tabs->SaveTabs();
        // Edits that would be gone at the next start must not vanish without a word.
        if (!m_tabs->LastError().isEmpty())
            TMsgBox::error(this, m_tabs->LastError());
    }
    m_tabs->BuildTabs(PageControl1, ImageListTabs);
}

void TFormQuarvel::MenuItemSaveTabsClick()
{
    if (!m_mainConfig->HasRight(4))
        return;
    m_tabs->SaveTabs();
    if (!m_tabs->LastError().isEmpty())
        TMsgBox::error(this, m_tabs->LastError());
    else
        TMsgBox::info(this, QStringLiteral("АРМ сохранен"));
}

void TFormQuarvel::MenuItemSetupArmClick()
{
    if (m_mainConfig->HasRight(4))
        SetupArm();
}

void TFormQuarvel::SetupArm()
{
    auto *fieldModule = TDataModuleField::instance();
    m_plant->Bind(fieldModule ? fieldModule->Field() : nullptr);
    m_reportPlant->Bind(nullptr);
    m_tabs->ApplySettings();
}

void TFormQuarvel::ButtonUpdateChartsClick()
{
    TChartSet::TRequest request;
    QString error;
    if (!FrameTimeSelectorCharts->GetInterval(request.start, request.end, &error)) {
        TMsgBox::error(this, error);
        return;
    }
    const TPlantViewCollection *views = m_reportPlant->Conveyers();
    for (int row = 0; row < CheckListBoxConvs->count(); ++row) {
        const QListWidgetItem *entry = CheckListBoxConvs->item(row);
        if (entry->checkState() != Qt::Checked)
            continue;
        if (auto *view =
                dynamic_cast<const TConvView *>(views->ViewAt(entry->data(Qt::UserRole).toInt() - 1)))
            request.views.push_back(view);
    }
    request.minutes = RadioButtonMin->isChecked();
    request.showValues = CheckBoxShowValues->isChecked();
    m_chartSet->Build(std::move(request));
}

void TFormQuarvel::CheckListBoxConvsClickCheck()
{
    ButtonUpdateCharts->click();
}

void TFormQuarvel::CheckListBoxConvsDblClick(QListWidgetItem *item)
{
    {
        const QScopedValueRollback<bool> checking(m_checkingConvs, true);
        for (int row = 0; row < CheckListBoxConvs->count(); ++row) {
            QListWidgetItem *entry = CheckListBoxConvs->item(row);
            entry->setCheckState(entry == item ? Qt::Checked : Qt::Unchecked);
        }
    }
    ButtonUpdateCharts->click();
}

void TFormQuarvel::CheckBoxShowValuesClick()
{
    m_chartSet->SetShowValues(CheckBoxShowValues->isChecked());
}
