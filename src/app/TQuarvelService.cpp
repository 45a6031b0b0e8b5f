#include "TQuarvelService.h"

#include "AddLog.h"
#include "CmdLineSwitch.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvTermCollection.h"
#include "TConveyerCollection.h"
#include "TDMDB.h"
#include "TDataModuleField.h"
#include "TDataModuleSaver.h"
#include "TFileVerInfo.h"
#include "TInstallSecrets.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TProcessEnd.h"
#include "TRootLock.h"
#include "TSdNotify.h"
#include "TServiceLog.h"
#include "TServiceMetrics.h"
#include "TShutdownGuard.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"
#include "TStatRejects.h"
#include "TWebServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[0], &c, 1);
}

// The signal only writes a byte; the service stops from the loop, where it may wait and log.
void installStopSignals(TQuarvelService *service)
{
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, service);
    QPointer<TQuarvelService> guard(service);
    QObject::connect(notifier, &QSocketNotifier::activated, service, [guard] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &c, 1);
        // Whatever holds the stop (a driver call that a server never answers), the process ends
        // within the flush deadline, as the workstation's does.
        TShutdownGuard::Arm(TDataModuleSaver::FinalFlushMs + 1500);
        if (guard)
            guard->Stop();
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace

TQuarvelService::TQuarvelService() = default;

TQuarvelService::~TQuarvelService()
{
    Stop();
    // The reverse of the creation order; the field last stops acquisition again and frees the field.
    m_metrics.reset();
    m_db.reset();
    m_saver.reset();
    m_field.reset(); // its last lines still reach the log, which goes after it
    m_config.reset();
}

bool TQuarvelService::Requested(const QStringList &args)
{
    return FindCmdLineSwitch(args, QStringLiteral("Service"), nullptr);
}

void TQuarvelService::Record(const QString &line)
{
    if (m_log)
        m_log->Record(line, TServiceLog::PriorityOf(line));
}

bool TQuarvelService::Start()
{
    if (m_started)
        return true;
    m_root = QFileInfo(GetConfigRoot()).absoluteFilePath();
    // 1. The root is ours alone, or nothing starts: two programs polling the same lines would take
    // turns on them and store every hour twice.
    m_lock = std::make_unique<TRootLock>(m_root);
    if (m_lock->Acquire() != TRootLock::Taken) {
        m_refusal = m_lock->Reason();
        TServiceLog::RecordOnce(m_root, TServiceLog::Stamp(m_refusal), TServiceLog::Error, true);
        return false;
    }
    m_started = true;
    m_log = std::make_unique<TServiceLog>(m_root);
    m_log->SetStderr(true);
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    m_log->Record(TServiceLog::Stamp(QStringLiteral("Запуск службы %1 %2 вер.%3, конфигурация %4")
                                         .arg(ver.ProductName, ver.FileDescription, ver.FileVersion,
                                              QDir::toNativeSeparators(m_root))),
                  TServiceLog::Notice);

    // 2. The settings: the database and the minute retention.
    m_config = std::make_unique<TMainConfig>();
    TMainConfigLoader settings(QStringLiteral("ConvSettings.ini"));
    settings.Load(m_config.get());
    m_log->MaskDbSecrets(*m_config->DbParams());

    // 3. The modules in the workstation's order; the field's log lines from its load on go to the
    // log as well.
    m_field = std::make_unique<TDataModuleField>();
    m_field->SetRecordSink([this](const QString &line) { Record(line); });
    if (!settings.LastError().isEmpty() && QFileInfo::exists(settings.FilePath()))
        AddLog(settings.LastError());
    m_saver = std::make_unique<TDataModuleSaver>();
    m_db = std::make_unique<TDMDB>();

    // 4. The saver hears every processing cycle directly: there is no window to relay it.
    m_saver->SetRefreshWindow(this);
    m_saver->SetMinuteAge(m_config->MinuteAge);
    m_saver->InstallHooks();
    m_db->SetDbParams(*m_config->DbParams());
    if (const QString notice = TInstallSecrets::Notice(); !notice.isEmpty())
        AddLog(notice);
    TConvField *field = m_field->Field();
    field->SetNotifyWindow(m_saver->MessageWindow());

    m_metrics = std::make_unique<TServiceMetrics>(field, &SaverFiguresNow);

    // 5. Acquisition, every terminal's journal, clock and configuration first.
    installStopSignals(this);
    m_field->Start();
    startWeb(field);
    AddLog(QStringLiteral("Служба запущена: портов - %1, терминалов - %2, конвейеров - %3")
               .arg(field->PortCount())
               .arg(field->Terms()->Count())
               .arg(field->Convs()->Count()));
    TSdNotify::Notify("READY=1");
    return true;
}

void TQuarvelService::startWeb(TConvField *field)
{
    if (!m_config->Web()->Enabled)
        return;
    // The page shows the plant's conveyors and summators: the plant is loaded for it alone, its live
    // figures refreshed at each processing cycle, as the workstation's window refreshes them.
    m_plant = std::make_unique<TConvPlant>();
    m_plant->LoadPlant();
    if (!m_plant->LastError().isEmpty())
        AddLog(m_plant->LastError());
    m_plant->Bind(field);
    QString error;
    m_web = TWebServer::Create(m_plant.get(), *m_config->Web(), m_db->ResolvedParams(), &error);
    if (!m_web) {
        AddLog(error);
        return;
    }
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    m_web->SetSoftName(ver.ProductName + QLatin1Char(' ') + ver.FileDescription);
    for (const QString &notice : m_web->Notices())
        AddLog(notice);
    m_web->SetMetrics(m_metrics->source());
    m_field->SetCycleSink([this] {
        if (!m_web)
            return;
        m_plant->UpdateLive();
        m_web->Tick();
    });
}

void TQuarvelService::Stop()
{
    if (!m_started || m_stopped)
        return;
    m_stopped = true;
    // The page goes first: it reads the plant and the field that stop below.
    if (m_field)
        m_field->SetCycleSink({});
    m_web.reset();
    m_plant.reset();
    TSdNotify::Notify("STOPPING=1");
    AddLog(QStringLiteral("Остановка службы"));
    QElapsedTimer took;
    took.start();
    // No record may be added behind the flush.
    m_field->Field()->StopAcquisition();
    m_db->SetTerminating();
    m_saver->FinalFlush();
    if (m_db->Connected())
        m_db->Disconnect();
    m_stopMs = took.elapsed();
    const auto left = TStatQueues::Hours().size() + TStatQueues::Minutes().size();
    AddLog(QStringLiteral("Служба остановлена за %1 мс, в очереди осталось записей - %2")
               .arg(m_stopMs)
               .arg(left));
}

void TQuarvelService::customEvent(QEvent *event)
{
    // UM_REFRESH from the saver: no view to read the hours again.
    event->accept();
}

TServiceMetrics::SaverFigures SaverFiguresNow()
{
    TServiceMetrics::SaverFigures f;
    f.hourQueue = static_cast<qint64>(TStatQueues::Hours().size());
    f.minuteQueue = static_cast<qint64>(TStatQueues::Minutes().size());
    f.setAside = TStatRejects::Count();
    if (const TDataModuleSaver *saver = TDataModuleSaver::instance()) {
        f.lastWrite = saver->LastWrite();
        f.dbConnected = saver->WorkerConnected();
    }
    return f;
}

int RunService(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarvel"));
    {
        TQuarvelService service;
        if (!service.Start())
            return TQuarvelService::ecRootTaken;
        QCoreApplication::exec();
        service.Stop();
    }
    // A worker left inside a silent server or a report must not see the application and the
    // runtime's globals destroyed under it.
    return TProcessEnd::Finish(TQuarvelService::ecOk);
}
