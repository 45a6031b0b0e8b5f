/*
 * Reads and writes Name=Value connection strings through one scanner that records, for each pair,
 * where its raw value starts and ends in the text. Parse and Value work on the unquoted pairs, and
 * Compose builds new text, quoting values in double quotes where needed. MapPasswords uses the
 * recorded offsets to rewrite only password values, working from the last pair back to the first.
 * Masking, protecting and unprotecting are three maps passed to it.
 */
#include "TConnectString.h"

#include "SrEncrypt.h"

namespace {
// One scanned pair: its trimmed name, its unquoted value, and the half-open range [valueBegin,
// valueEnd) that the value takes in the scanned text.
struct Span
{
    QString name;
    QString value;
    qsizetype valueBegin = 0; // raw value as written, quotes included
    qsizetype valueEnd = 0;
};

// Reads a quoted value starting at text[pos] (the opening character); returns the unquoted value and
// moves pos past the closing character. A doubled closing character stands for itself.
QString readQuoted(const QString &text, qsizetype &pos, QChar close)
{
    QString value;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos];
        if (c == close) {
            // A doubled closing character is an escape: the text "a""b" yields a"b, and {x}}y}
            // yields x}y.
            if (pos + 1 < text.size() && text[pos + 1] == close) {
                value += close;
                pos += 2;
                continue;
            }
            ++pos;
            return value;
        }
        value += c;
        ++pos;
    }
    return value; // unterminated: the rest of the text
}

QList<Span> scan(const QString &text)
{
    QList<Span> spans;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        // A piece counts as a pair only if its '=' comes before the next ';'. In "abc;x=1" the
        // first piece has none, so scanning resumes after the ';'.
        const qsizetype end = text.indexOf(QLatin1Char(';'), pos);
        const qsizetype eq = text.indexOf(QLatin1Char('='), pos);
        if (eq < 0 || (end >= 0 && end < eq)) {
            // A piece without "=": nothing to take.
            if (end < 0)
                break;
            pos = end + 1;
            continue;
        }
        Span s;
        s.name = text.mid(pos, eq - pos).trimmed();
        pos = eq + 1;
        // Leading blanks of the value are skipped, so valueBegin points at the opening quote or
        // brace, if there is one.
        while (pos < n && text[pos].isSpace() && text[pos] != QLatin1Char(';'))
            ++pos;
        s.valueBegin = pos;
        const QChar first = pos < n ? text[pos] : QChar();
        if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{')) {
            s.value = readQuoted(text, pos, first == QLatin1Char('{') ? QChar(QLatin1Char('}')) : first);
            s.valueEnd = pos;
            // Anything between the closing character and the next ';' is dropped. In Pwd="a"b;X=1
            // the value is a, and valueEnd stops before b.
            const qsizetype next = text.indexOf(QLatin1Char(';'), pos);
            pos = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = text.indexOf(QLatin1Char(';'), pos);
            const qsizetype stop = next < 0 ? n : next;
            s.value = text.mid(pos, stop - pos).trimmed();
            // Leading blanks were skipped above, so trimming here removes only trailing blanks,
            // and the range covers exactly the trimmed value.
            s.valueEnd = pos + text.mid(pos, stop - pos).trimmed().size();
            pos = next < 0 ? n : next + 1;
        }
        // A pair with an empty name, such as "=x", is consumed but not returned.
        if (!s.name.isEmpty())
            spans.append(s);
    }
    return spans;
}

// A value needs quotes when it would otherwise read back differently: scan trims outer blanks, a
// leading quote or brace starts a quoted value, and ';' ends a value. An empty value is written
// bare.
bool needsQuotes(const QString &value)
{
    if (value.isEmpty())
        return false;
    if (value.front().isSpace() || value.back().isSpace())
        return true;
    const QChar first = value.front();
    if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QLatin1Char('{'))
        return true;
    return value.contains(QLatin1Char(';'));
}
} // namespace

QList<TConnectString::Pair> TConnectString::Parse(const QString &text)
{
    QList<Pair> pairs;
    for (const Span &s : scan(text))
        pairs.append({s.name, s.value});
    return pairs;
}

// Each value that needs it is wrapped in double quotes with its inner double quotes doubled, which
// readQuoted undoes. Names are written as given.
QString TConnectString::Compose(const QList<Pair> &pairs)
{
    QStringList parts;
    for (const Pair &p : pairs) {
        QString value = p.value;
        if (needsQuotes(value))
            value = QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
                    QLatin1Char('"');
        parts.append(p.name + QLatin1Char('=') + value);
    }
    return parts.join(QLatin1Char(';'));
}

QString TConnectString::Value(const QList<Pair> &pairs, const QString &name, const QString &fallback)
{
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0)
            return it->value;
    return fallback;
}

bool TConnectString::IsPasswordName(const QString &name)
{
    return name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0;
}

QString TConnectString::MapPasswords(const QString &text, const std::function<QString(const QString &)> &map)
{
    QString out = text;
    const QList<Span> spans = scan(text);
    // From the end, so that earlier offsets stay valid.
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        if (!IsPasswordName(it->name))
            continue;
        QString value = map(it->value);
        if (needsQuotes(value))
            value = QLatin1Char('"') + value.replace(QLatin1String("\""), QLatin1String("\"\"")) +
                    QLatin1Char('"');
        // Only the value's range is replaced, so names, spacing and the other pairs stay as
        // written. A quoted original is replaced together with its quotes.
        out.replace(it->valueBegin, it->valueEnd - it->valueBegin, value);
    }
    return out;
}

QString TConnectString::MaskPasswords(const QString &text)
{
    return MapPasswords(text, [](const QString &) { return QStringLiteral("***"); });
}

namespace {
const QLatin1String kEncryptedPrefix("enc:");
}

QString TConnectString::ProtectPasswords(const QString &text)
{
    return MapPasswords(text, [](const QString &value) {
        // An empty password stays empty instead of being encrypted.
        return value.isEmpty() ? value : kEncryptedPrefix + SrEncryptString(value);
    });
}

QString TConnectString::UnprotectPasswords(const QString &text)
{
    return MapPasswords(text, [](const QString &value) {
        // Only values marked with the prefix are decrypted, and the prefix is stripped before
        // SrDecryptString sees the value.
        return value.startsWith(kEncryptedPrefix) ? SrDecryptString(value.mid(kEncryptedPrefix.size()))
                                                  : value;
    });
}
