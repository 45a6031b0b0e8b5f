#include "TSrConfigPaths.h"

#include "SrTextCodec.h"

#include <QDir>
#include <QFile>

#include <optional>

namespace {
std::optional<QString> &cachedRoot()
{
    static std::optional<QString> root;
    return root;
}

QString readRedirect()
{
    QFile f(QDir::current().filePath(QStringLiteral("redirect.ini")));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral(".");
    // The file may come from a Windows installation (Windows-1251, CR LF) or be written here in UTF-8.
    const QByteArray bytes = f.read(1024 * 1024);
    const QStringList lines = SrDecodeText(bytes, SrDetectTextEncoding(bytes)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || line.left(eq).compare(QLatin1String("path"), Qt::CaseInsensitive) != 0)
            continue;
        // The value is taken exactly as written; an empty one means the working folder.
        const QString value = line.mid(eq + 1);
        return value.isEmpty() ? QStringLiteral(".") : value;
    }
    return QStringLiteral(".");
}
} // namespace

QString GetConfigRoot()
{
    if (!cachedRoot())
        cachedRoot() = readRedirect();
    return *cachedRoot();
}

QString ConfigPath(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = GetConfigRoot();
    if (root.isEmpty())
        return QDir::cleanPath(rel);
    return QDir::cleanPath(QDir(root).filePath(rel));
}

void ResetConfigRootForTests()
{
    cachedRoot().reset();
}
