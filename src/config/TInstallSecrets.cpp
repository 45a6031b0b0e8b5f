#include "TInstallSecrets.h"

#include <QFile>
#include <QHash>
#include <QtGlobal>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Secrets
{
    QHash<QString, QString> values;
    QString notice;
    bool withdrawn = false; // an override that was named but not taken
};

std::optional<Secrets> &cache()
{
    static std::optional<Secrets> secrets;
    return secrets;
}

// The file may grant full rights and read every stored password, so only root may have written it:
// a file that another user owns or may change is the same as none.
QString refusal(const QFile &file, const QString &path)
{
    struct stat st = {};
    if (::fstat(file.handle(), &st) != 0)
        return QStringLiteral("Файл ключей установки %1 не прочитан и не учитывается").arg(path);
    if (st.st_uid != 0)
        return QStringLiteral("Файл ключей установки %1 не принадлежит root и не учитывается").arg(path);
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("Файл ключей установки %1 доступен для записи группе или всем и не учитывается")
            .arg(path);
    return QString();
}

Secrets readSecrets()
{
    Secrets out;
    QString path = qEnvironmentVariable("QUARVEL_SECRETS_FILE");
    // An installation that names its own file has replaced the built-in administrator: when that file
    // cannot be taken, falling back to the administrator everybody knows would hand out full rights.
    const bool named = !path.isEmpty();
    if (!named)
        path = QStringLiteral("/etc/quarvel/secrets.ini");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (named) {
            out.withdrawn = true;
            out.notice = QStringLiteral("Файл ключей установки %1 (QUARVEL_SECRETS_FILE) не прочитан: %2")
                             .arg(path, f.errorString());
        }
    } else {
        out.notice = refusal(f, path);
        out.withdrawn = named && !out.notice.isEmpty();
    }
    if (out.withdrawn)
        out.notice += QStringLiteral("; встроенный администратор не получает прав");
    if (!out.notice.isEmpty()) {
        qWarning("%s", qPrintable(out.notice));
        return out;
    }
    if (!f.isOpen())
        return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        out.values.insert(QString::fromUtf8(line.left(eq).trimmed()).toLower(),
                          QString::fromUtf8(line.mid(eq + 1)));
    }
    return out;
}

const Secrets &secrets()
{
    if (!cache())
        cache() = readSecrets();
    return *cache();
}
} // namespace

QString TInstallSecrets::value(const QString &name, const QString &fallback)
{
    const auto &values = secrets().values;
    const auto it = values.constFind(name.toLower());
    return it == values.constEnd() ? fallback : it.value();
}

QString TInstallSecrets::Notice()
{
    return secrets().notice;
}

bool TInstallSecrets::BuiltInRightsWithdrawn()
{
    return secrets().withdrawn;
}

void TInstallSecrets::reload()
{
    cache().reset();
}
