#pragma once

#include "TLogFile.h"
#include "TLogMask.h"

#include <QString>

class TDbParams;

// Where the system log goes beyond the monitor's last lines: the file "log/quarvel.log" of the
// configuration root (rotated by size), and, for the service, standard error, which systemd passes to
// the journal. While standard error is the journal's stream (JOURNAL_STREAM set) each line starts with
// its priority in the form of sd-daemon ("<3>" error ... "<6>" information). Every line is masked first.
class TServiceLog
{
public:
    enum Priority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

    explicit TServiceLog(const QString &root);

    static QString FilePath(const QString &root);
    // The priority a system log line reads as: a failure or an error is a warning, the rest information.
    static Priority PriorityOf(const QString &line);
    // A text written outside the system log, time-stamped as its lines are.
    static QString Stamp(const QString &text);

    void SetStderr(bool on) { m_stderr = on; }
    TLogMask &Mask() { return m_mask; }
    // The database password of the settings, separate or in the connection string, is never written.
    void MaskDbSecrets(const TDbParams &params);
    // A line as the system log keeps it (time stamp included).
    void Record(const QString &line, Priority priority = Info);
    // The same for a process that must not keep or rotate the file (a refused second copy).
    static void RecordOnce(const QString &root, const QString &line, Priority priority, bool toStderr);

private:
    static void ToStderr(const QString &line, Priority priority);

    TLogFile m_file;
    TLogMask m_mask;
    bool m_stderr = false;
};
