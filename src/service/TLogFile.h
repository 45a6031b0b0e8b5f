#pragma once

#include <QFile>
#include <QString>

// A log file that keeps its size bounded: when the next line would take it past MaxBytes, the file
// becomes "<name>.1" (the older ones move up to "<name>.<Keep>", the oldest goes) and a new file starts.
// Lines are written whole and flushed at once, so that a crash loses none that were written. The
// folder is made when missing. Never throws; a file that cannot be written loses its lines.
class TLogFile
{
public:
    static constexpr qint64 DefaultMaxBytes = 1024 * 1024;
    static constexpr int DefaultKeep = 4;

    explicit TLogFile(QString path, qint64 maxBytes = DefaultMaxBytes, int keep = DefaultKeep);

    QString Path() const { return m_path; }
    // Appends the line and a line end.
    bool Write(const QString &line);

    // The same, by a process that does not keep the file (a refused second copy): no rotation.
    static bool AppendOnce(const QString &path, const QString &line);

private:
    bool Open();
    void Rotate();

    QString m_path;
    qint64 m_maxBytes;
    int m_keep;
    QFile m_file;
};
