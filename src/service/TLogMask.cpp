#include "TLogMask.h"

#include <QRegularExpression>

void TLogMask::AddSecret(const QString &secret)
{
    if (secret.size() >= MinSecretLength && !m_secrets.contains(secret))
        m_secrets.append(secret);
}

QString TLogMask::Apply(const QString &line) const
{
    static const QRegularExpression pair(
        QStringLiteral(
            R"((\b(?:password|passwd|pwd)\s*=\s*)("(?:[^"]|"")*"?|'(?:[^']|'')*'?|\{[^}]*\}?|[^;\s]*))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression url(QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^:/@\s]*:)[^@\s]*@)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString out = line;
    // Longest first, so that a secret containing another is hidden whole.
    QStringList secrets = m_secrets;
    std::sort(secrets.begin(), secrets.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : secrets)
        out.replace(secret, QStringLiteral("***"));
    out.replace(pair, QStringLiteral("\\1***"));
    out.replace(url, QStringLiteral("\\1***@"));
    return out;
}
