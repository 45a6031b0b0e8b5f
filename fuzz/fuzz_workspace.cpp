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
std::unique_ptr<QApplication> g_app;
std::unique_ptr<QTemporaryDir> g_dir;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = std::make_unique<QApplication>(*argc, *argv);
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
