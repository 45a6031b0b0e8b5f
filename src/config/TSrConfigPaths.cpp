#include "TSrConfigPaths.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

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
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral(".");
    while (!f.atEnd()) {
        const QString line = QString::fromLocal8Bit(f.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).compare(QLatin1String("path"), Qt::CaseInsensitive) != 0)
            continue;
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
