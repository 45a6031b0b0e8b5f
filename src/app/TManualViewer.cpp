/*
 * Checks that the manual exists, then asks whether the desktop names a PDF program (or asks the
 * probe set by SetViewerProbe), and only then hands the file's URL to the desktop; each failure
 * returns the operator's message with the absolute native path.
 */
#include "TManualViewer.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {
TManualViewer::TProbe g_probe;

bool desktopHasPdfViewer()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without xdg-mime, the presence of xdg-open alone counts as having a viewer.
    if (tool.isEmpty())
        return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
    QProcess query;
    query.start(tool,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    // A desktop that does not answer in time is given the benefit of the doubt.
    if (!query.waitForFinished(3000))
        return true;
    // An empty answer means no program is named for application/pdf.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}
} // namespace

namespace TManualViewer {
QString Open(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(path))
        return QStringLiteral("Файл руководства не найден:\n%1").arg(shown);
    // A probe that is set replaces the desktop query.
    const bool viewer = g_probe ? g_probe() : desktopHasPdfViewer();
    if (!viewer || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return QStringLiteral("Не установлена программа просмотра файлов PDF. Руководство можно открыть "
                              "любой такой программой:\n%1")
            .arg(shown);
    return QString();
}

void SetViewerProbe(TProbe probe)
{
    g_probe = std::move(probe);
}
} // namespace TManualViewer
