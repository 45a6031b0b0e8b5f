// Workspace file: any bytes either fail to load with a message or load into tabs whose pages build
// and paint offscreen, in bounded time and memory (the file is edited by hand and copied between
// plants).

#include "TArmTabCollection.h"
#include "TSrConfigPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // libFuzzer ends the process with exit(), and statics are destroyed in the reverse order of their
    // construction. Qt Widgets makes global statics of its own while the application starts (the
    // per-class application fonts among them), so an application held by a static made before it
    // outlived them, and its destructor then reached a destroyed one and crashed after every run.
    // The application therefore lives until the process ends and is never destroyed: it stays
    // reachable from this static, so the leak check does not count it, and every object a run makes
    // is gone when the run returns.
    static QApplication *const app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    g_dir = std::make_unique<QTemporaryDir>();
    if (!g_dir->isValid())
        std::abort();
    QDir::setCurrent(g_dir->path());
    QDir().mkpath(QStringLiteral("Project"));
    ResetConfigRootForTests();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = g_dir->filePath(QStringLiteral("Project/arm.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TArmTabCollection tabs;
    tabs.LoadTabs();
    if (!tabs.LastError().isEmpty())
        return 0;
    QTabWidget pages;
    pages.resize(320, 240);
    tabs.BuildTabs(&pages);
    for (int i = 0; i < pages.count(); ++i) {
        pages.setCurrentIndex(i);
        if (pages.grab().toImage().isNull())
            std::abort();
    }
    return 0;
}
