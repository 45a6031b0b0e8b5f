#pragma once

#include <QString>

// A file that a library writes by name: it is written beside the target under a temporary name and
// renamed over the target only when complete.
class TRptExportFile
{
public:
    explicit TRptExportFile(const QString &target);
    ~TRptExportFile(); // removes the temporary file unless committed
    TRptExportFile(const TRptExportFile &) = delete;
    TRptExportFile &operator=(const TRptExportFile &) = delete;

    // Empty when no temporary file could be made beside the target (see error()).
    QString tempPath() const { return m_temp; }
    QString error() const { return m_error; }
    // Replaces the target; the reason on failure, otherwise empty.
    QString commit();

private:
    QString m_target;
    QString m_temp;
    QString m_error;
    bool m_committed = false;
};

// "Не удалось записать файл <path>: <reason>".
QString RptWriteError(const QString &path, const QString &reason);
