#include "TInstallSecrets.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace {
std::optional<QHash<QString, QString>> &cache()
{
    static std::optional<QHash<QString, QString>> values;
    return values;
}

QHash<QString, QString> readSecrets()
{
    QHash<QString, QString> out;
    QString path = qEnvironmentVariable("QUARVEL_SECRETS_FILE");
    if (path.isEmpty())
        path = QStringLiteral("/etc/quarvel/secrets.ini");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        out.insert(QString::fromUtf8(line.left(eq).trimmed()).toLower(), QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}
} // namespace

QString TInstallSecrets::value(const QString &name, const QString &fallback)
{
    if (!cache())
        cache() = readSecrets();
    const auto it = cache()->constFind(name.toLower());
    return it == cache()->constEnd() ? fallback : it.value();
}

void TInstallSecrets::reload()
{
    cache().reset();
}
