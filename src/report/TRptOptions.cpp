/*
 * Reads and writes the report's remembered settings in an INI file at m_path, under the sections
 * Preview, Export and Print. Load leaves each field unchanged when its key is missing and does
 * nothing without a path or a readable file. Save loads the file first, then writes its four keys
 * back.
 */
#include "TRptOptions.h"

#include "TIniFile.h"

#include <algorithm>

namespace {
const QString kPreview = QStringLiteral("Preview");
const QString kExport = QStringLiteral("Export");
const QString kPrint = QStringLiteral("Print");
} // namespace

void TRptOptions::Load()
{
    if (m_path.isEmpty())
        return;
    TIniFile ini(m_path);
    if (!ini.load())
        return;
    // Stored zoom is forced into 0..800: a saved 1200 loads as 800, and 0 keeps meaning fit to
    // width.
    ZoomPercent = std::clamp(ini.readInteger(kPreview, QStringLiteral("Zoom"), ZoomPercent), 0, 800);
    ExportFolder = ini.readString(kExport, QStringLiteral("Folder"), ExportFolder);
    // Only a stored 1 means landscape; the fallback is 0, not the current value, so a missing key
    // resets to portrait.
    PrintOrientation = ini.readInteger(kPrint, QStringLiteral("Orientation"), 0) == 1 ? QPageLayout::Landscape
                                                                                      : QPageLayout::Portrait;
    PrintPaper = ini.readString(kPrint, QStringLiteral("Paper"), PrintPaper);
}

QString TRptOptions::Save() const
{
    if (m_path.isEmpty())
        return QString();
    TIniFile ini(m_path);
    QString error;
    // A load failure is ignored here: a missing file just means a new one is written.
    ini.load(&error);
    ini.writeInteger(kPreview, QStringLiteral("Zoom"), ZoomPercent);
    ini.writeString(kExport, QStringLiteral("Folder"), ExportFolder);
    ini.writeInteger(kPrint, QStringLiteral("Orientation"),
                     PrintOrientation == QPageLayout::Landscape ? 1 : 0);
    ini.writeString(kPrint, QStringLiteral("Paper"), PrintPaper);
    // Cleared so that only a failure to save is reported, never one left over from the load.
    error.clear();
    if (!ini.save(&error))
        return error;
    return QString();
}
