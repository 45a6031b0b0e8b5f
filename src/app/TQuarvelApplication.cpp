#include "TQuarvelApplication.h"

#include "InstanceChecker.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDataModuleReports.h"
#include "TDataModuleSaver.h"
#include "TFileVerInfo.h"
#include "TFormAbout.h"
#include "TFormBitMask.h"
#include "TFormConvField.h"
#include "TFormDbConnect.h"
#include "TFormQuarvel.h"
#include "TFormSelectItemClass.h"
#include "TFormSrConfig.h"
#include "TMsgBox.h"
#include "TWinMessage.h"

#include <QSocketNotifier>

#include <csignal>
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
        PostWinMessage(TFormQuarvel::instance(), WM_QUERYENDSESSION);
        if (!TFormQuarvel::instance())
            QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
}

void showException(const QString &message)
{
    TMsgBox::show(QApplication::activeWindow(), message, QApplication::applicationDisplayName(),
                  QMessageBox::Ok, QMessageBox::Critical);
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

int RunQuarvel(int argc, char **argv)
{
    TQuarvelApplication app(argc, argv);
    InstanceChecker checker(QString::fromLatin1(kMutexName), QString::fromLatin1(kWindowClass));
    if (checker.IsAnotherRunning()) {
        checker.ActivateOther(UM_ACTIVATE);
        return 0;
    }
    const TFileVerInfo &ver = TFileVerInfo::Instance();
    QApplication::setApplicationName(QStringLiteral("quarvel"));
    QApplication::setApplicationDisplayName(ver.ProductName + QLatin1Char(' ') + ver.FileDescription);
    QApplication::setQuitOnLastWindowClosed(false);
    installTerminateHandler(&app);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [] { PostWinMessage(TFormQuarvel::instance(), WM_QUERYENDSESSION); });

    {
        // Creation order; each object runs its creation handler before the next exists.
        auto mainWindow = std::make_unique<TFormQuarvel>();
        auto monitor = std::make_unique<TFormConvField>();
        auto saver = std::make_unique<TDataModuleSaver>();
        auto arm = std::make_unique<TDataModuleArm>();
        auto reports = std::make_unique<TDataModuleReports>();
        auto db = std::make_unique<TDMDB>();
        auto dbConnect = std::make_unique<TFormDbConnect>();
        auto bitMask = std::make_unique<TFormBitMask>();
        auto selectClass = std::make_unique<TFormSelectItemClass>();
        auto srConfig = std::make_unique<TFormSrConfig>();
        auto about = std::make_unique<TFormAbout>();
        mainWindow->show();

        app.exec();

        // Reverse order of creation.
        about.reset();
        srConfig.reset();
        selectClass.reset();
        bitMask.reset();
        dbConnect.reset();
        db.reset();
        reports.reset();
        arm.reset();
        saver.reset();
        monitor.reset();
        mainWindow.reset();
    }
    return 0;
}
