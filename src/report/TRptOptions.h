#pragma once

#include <QPageLayout>
#include <QString>

// What the report layer remembers between runs, in its own settings file (FastReports.ini in the
// configuration root): the preview's zoom, the last export folder and the printer's page setup.
class TRptOptions
{
public:
    TRptOptions() = default;
    explicit TRptOptions(const QString &path) : m_path(path) {}

    QString Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }

    // A missing or unreadable file leaves the defaults.
    void Load();
    // Failures are returned, not thrown; the empty text on success.
    QString Save() const;

    int ZoomPercent = 100; // 0: fit the page width
    QString ExportFolder;
    QPageLayout::Orientation PrintOrientation = QPageLayout::Portrait;
    QString PrintPaper = QStringLiteral("A4"); // QPageSize key

private:
    QString m_path;
};
