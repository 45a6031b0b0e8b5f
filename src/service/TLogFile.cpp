#include "TLogFile.h"

#include <QDir>
#include <QFileInfo>

TLogFile::TLogFile(QString path, qint64 maxBytes, int keep)
    : m_path(std::move(path)), m_maxBytes(std::max<qint64>(maxBytes, 1)), m_keep(std::max(keep, 0))
{
}

bool TLogFile::Open()
{
    if (m_file.isOpen())
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_file.setFileName(m_path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
}

void TLogFile::Rotate()
{
    m_file.close();
    const auto numbered = [this](int n) { return QStringLiteral("%1.%2").arg(m_path).arg(n); };
    if (m_keep == 0) {
        QFile::remove(m_path);
        return;
    }
    QFile::remove(numbered(m_keep));
    for (int n = m_keep - 1; n >= 1; --n)
        if (QFileInfo::exists(numbered(n)))
            QFile::rename(numbered(n), numbered(n + 1));
    QFile::rename(m_path, numbered(1));
}

bool TLogFile::Write(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (!Open())
        return false;
    // Another process may have written to the file too: its size on disk counts, not ours.
    const qint64 size = QFileInfo(m_path).size();
    if (size > 0 && size + bytes.size() > m_maxBytes) {
        Rotate();
        if (!Open())
            return false;
    }
    const bool ok = m_file.write(bytes) == bytes.size();
    m_file.flush();
    return ok;
}

bool TLogFile::AppendOnce(const QString &path, const QString &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    return f.write(bytes) == bytes.size();
}
