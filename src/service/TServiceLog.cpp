#include "TServiceLog.h"

#include "TClock.h"
#include "TConnectString.h"
#include "TDbParams.h"

#include <QDir>

#include <cstdio>

TServiceLog::TServiceLog(const QString &root) : m_file(FilePath(root)) {}

QString TServiceLog::FilePath(const QString &root)
{
    return QDir(root).filePath(QStringLiteral("log/quarvel.log"));
}

TServiceLog::Priority TServiceLog::PriorityOf(const QString &line)
{
    // The log's lines carry no level of their own; these words are how the program says that
    // something went wrong (older logs hold the transports' English lines too).
    static const char *const kWarnings[] = {"error",      "fail",           "ошибк",
                                            "не удалось", "не сохранен",    "нет связи",
                                            "не найден",  "не учитывается", "не открывается"};
    const QString text = line.section(QStringLiteral(" | "), 1);
    for (const char *word : kWarnings)
        if ((text.isEmpty() ? line : text).contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return Warning;
    return Info;
}

QString TServiceLog::Stamp(const QString &text)
{
    return TClock::now().toString(QStringLiteral("dd.MM.yy hh:mm:ss")) + QStringLiteral(" | ") + text;
}

void TServiceLog::MaskDbSecrets(const TDbParams &params)
{
    m_mask.AddSecret(params.Password);
    for (const auto &pair : TConnectString::Parse(TConnectString::UnprotectPasswords(params.ConnectString)))
        if (TConnectString::IsPasswordName(pair.name))
            m_mask.AddSecret(pair.value);
}

void TServiceLog::Record(const QString &line, Priority priority)
{
    const QString masked = m_mask.Apply(line);
    m_file.Write(masked);
    if (m_stderr)
        ToStderr(masked, priority);
}

void TServiceLog::RecordOnce(const QString &root, const QString &line, Priority priority, bool toStderr)
{
    const QString masked = TLogMask().Apply(line);
    TLogFile::AppendOnce(FilePath(root), masked);
    if (toStderr)
        ToStderr(masked, priority);
}

void TServiceLog::ToStderr(const QString &line, Priority priority)
{
    QByteArray bytes;
    if (!qEnvironmentVariableIsEmpty("JOURNAL_STREAM"))
        bytes = '<' + QByteArray::number(static_cast<int>(priority)) + '>';
    // A line with line breaks would become several journal entries, the later ones without priority.
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    bytes += flat.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}
