#include "TQuarvelApplication.h"

#include "InstanceChecker.h"
#include "TDataModuleField.h"
#include "TDataModuleSaver.h"
#include "TFileVerInfo.h"
#include "TFormQuarvel.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TMsgBox.h"
#include "TProcessEnd.h"
#include "TQtTranslations.h"
#include "TQuarvelModules.h"
#include "TQuarvelService.h"
#include "TReportCommand.h"
#include "TRootLock.h"
#include "TServiceLog.h"
#include "TShutdownGuard.h"
#include "TSrConfigPaths.h"
#include "TWinMessage.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const char *kMutexName = "OyfjOlbdIexZrfulvr";
const char *kWindowClass = "TFormQuarvel";

int g_signalPipe[2] = {-1, -1};

void onTerminateSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[0], &c, 1);
}

// SIGTERM is the desktop's way of ending us here: it behaves as the end of the session.
void installTerminateHandler(QObject *context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &c, 1);
        // Armed here too: the window may not get to the message soon.
        if (TFormQuarvel::OnShutdownStarted)
            TFormQuarvel::OnShutdownStarted();
        PostWinMessage(TFormQuarvel::instance(), WM_QUERYENDSESSION);
        if (!TFormQuarvel::instance())
            QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}

void showException(const QString &message)
{
    TMsgBox::show(QApplication::activeWindow(), message, TMsgBox::defaultCaption(), QMessageBox::Ok,
                  QMessageBox::Critical);
}
} // namespace

TQuarvelApplication::TQuarvelApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TQuarvelApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        showException(QString::fromUtf8(e.what()));
    } catch (...) {
        showException(QString());
    }
    return false;
}

// A report for a scheduled job: no window, no acquisition, no single-instance exit, and a display only
// when one is there.
static int RunReportCommand(int argc, char **argv, const QStringList &args)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quarvel"));
    QString errors;
    const int code = TReportCommand::Run(args, &errors);
    if (!errors.isEmpty())
        std::fputs(errors.toLocal8Bit().constData(), stderr);
    return code;
}

void SetApplicationTitle()
{
    // The title goes to message boxes without a caption only: a display name would be appended by the
    // X11 platform to every window title ("... — КАРНЕЛ-2 АРМ оператора"), and captions must stand as
    // they are given.
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    QApplication::setApplicationName(QStringLiteral("quarvel"));
    TMsgBox::setDefaultCaption(ver.ProductName + QLatin1Char(' ') + ver.FileDescription);
}

int RunQuarvel(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (TReportCommand::Requested(args))
        return RunReportCommand(argc, argv, args);
    if (TQuarvelService::Requested(args))
        return RunService(argc, argv);
    TQuarvelApplication app(argc, argv);
    InstanceChecker checker(QString::fromLatin1(kMutexName), QString::fromLatin1(kWindowClass));
    if (checker.IsAnotherRunning()) {
        checker.ActivateOther(UM_ACTIVATE);
        return 0;
    }
    SetApplicationTitle();
    // Beyond this desktop: a service or a workstation of another user may poll the same root's lines.
    const QString root = QFileInfo(GetConfigRoot()).absoluteFilePath();
    TRootLock rootLock(root);
    const TRootLock::Result rootState = rootLock.Acquire();
    if (rootState == TRootLock::Busy) {
        TServiceLog::RecordOnce(root, TServiceLog::Stamp(rootLock.Reason()), TServiceLog::Error, true);
        TMsgBox::show(nullptr, rootLock.Reason(), TMsgBox::defaultCaption(), QMessageBox::Ok,
                      QMessageBox::Critical);
        return TQuarvelService::ecRootTaken;
    }
    InstallQtTranslations(app);
    QApplication::setQuitOnLastWindowClosed(false);
    // Whatever holds the end (a server that never answers), it comes within the flush deadline.
    TFormQuarvel::OnShutdownStarted = [] { TShutdownGuard::Arm(TDataModuleSaver::FinalFlushMs + 1500); };
    installTerminateHandler(&app);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [] { PostWinMessage(TFormQuarvel::instance(), WM_QUERYENDSESSION); });

    {
        // The system log also goes to the root's log file, from the field's load to the last line
        // the modules write as they go.
        TServiceLog logFile(root);
        {
            TMainConfig settings;
            TMainConfigLoader(QStringLiteral("ConvSettings.ini")).Load(&settings);
            logFile.MaskDbSecrets(*settings.DbParams());
        }
        TQuarvelModules modules;
        modules.field->SetRecordSink([&logFile](const QString &line) { logFile.Record(line); });
        // A root that cannot hold the lock still runs, as the desktop guard does, but says so.
        if (rootState == TRootLock::Unusable)
            modules.field->AddLog(rootLock.Reason());
        modules.mainWindow->show();
        app.exec();
    }
    // The modules are gone and the log is closed; a worker left inside a silent server or a report
    // must not see the application and the runtime's globals destroyed under it.
    return TProcessEnd::Finish(0);
}
