/*
 * Holds an INI file as an ordered image: lines before the first section, then sections, each
 * keeping its lines with a parsed key and value or with raw text. parse fills the image from bytes
 * after detecting the encoding and line-end style, and toBytes writes it back in the same style.
 * load and save wrap these two with file reading and atomic replacement. A hash from case-folded
 * section name to section position speeds up lookups, and reindex must rebuild it whenever
 * sections are removed or shift.
 */
#include "TIniFile.h"

#include "SrPropText.h"
#include "SrSaveFile.h"

#include <QFileInfo>

TIniFile::TIniFile(const QString &path) : m_path(path) {}

bool TIniFile::load(QString *error)
{
    clear();
    // A missing file is not an error: the cleared image stands for an empty file.
    if (!QFileInfo::exists(m_path))
        return true;
    QByteArray bytes;
    // The read is capped at kMaxFileSize. On failure the image stays cleared.
    if (!SrReadFile(m_path, kMaxFileSize, &bytes, error))
        return false;
    parse(bytes);
    return true;
}

bool TIniFile::save(QString *error) const
{
    return SrWriteFileAtomic(m_path, toBytes(), error);
}

void TIniFile::parse(const QByteArray &bytes)
{
    clear();
    m_encoding = SrDetectTextEncoding(bytes);
    const QString text = SrDecodeText(bytes, m_encoding);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // CRLF is chosen when the first line ends in \r\n, or when the text has no line break at all.
    // A text starting with a bare \n gives LF, because firstBreak is 0.
    m_crlf = firstBreak < 0 || (firstBreak > 0 && text[firstBreak - 1] == QLatin1Char('\r'));

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString raw = lines[n];
        while (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // split leaves an empty last element when the text ends with a break. Dropping it keeps
        // each save from adding one more blank line.
        if (n == lines.size() - 1 && raw.isEmpty())
            break; // the break after the last line
        const QString t = raw.trimmed();
        // A line starting with '[' opens a section even without ']'. Text after ']' is dropped, so
        // "[A] x" gives section A.
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            Section s;
            s.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            m_sections.push_back(std::move(s));
            continue;
        }
        Line line;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Only a line whose '=' comes after its first character gets a key. Comments, blank lines
        // and lines like "=x" keep an empty key and are written back from raw.
        if (!t.isEmpty() && !t.startsWith(QLatin1Char(';')) && eq > 0) {
            line.key = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        line.raw = raw;
        // Lines before the first section keep only their raw text.
        if (m_sections.empty())
            m_preamble.push_back(raw);
        else
            m_sections.back().lines.push_back(std::move(line));
    }
    reindex();
}

QByteArray TIniFile::toBytes() const
{
    const QString nl = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const QString &raw : m_preamble)
        text += raw + nl;
    for (const Section &s : m_sections) {
        // Section headers are rebuilt from the name, and key lines as key=value. Spacing around
        // '=' and text after ']' in the original are therefore not kept.
        text += QLatin1Char('[') + s.name + QLatin1Char(']') + nl;
        for (const Line &line : s.lines)
            text += (line.key.isEmpty() ? line.raw : line.key + QLatin1Char('=') + line.value) + nl;
    }
    if (m_encoding == TTextEncoding::Cp1251) {
        // Single-byte text cannot hold every character, and a few byte sequences of it would read back
        // as UTF-8 or as a byte-order mark; rather than lose or change text, such a file becomes UTF-8
        // with a byte-order mark, which every reader of these files recognises.
        bool lossless = true;
        QByteArray bytes = SrToCp1251(text, &lossless);
        // Detecting the encoded bytes again is the test: if a reader would not take them as
        // Windows-1251, the text goes out as UTF-8 with a byte-order mark.
        if (lossless && SrDetectTextEncoding(bytes) == TTextEncoding::Cp1251)
            return bytes;
        return SrEncodeText(text, TTextEncoding::Utf8Bom);
    }
    // Other encodings are written back as read, with the encoding's own byte-order mark if it has
    // one.
    return SrEncodeText(text, m_encoding);
}

void TIniFile::clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_index.clear();
}

// A later section whose folded name is already indexed is skipped, so lookups reach the first of
// equal names.
void TIniFile::reindex()
{
    m_index.clear();
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i) {
        const QString key = fold(m_sections[i].name);
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

const TIniFile::Section *TIniFile::findSection(const QString &name) const
{
    const auto it = m_index.constFind(fold(name));
    // The pointer refers into m_sections, so any insertion into or erasure from that vector
    // invalidates it.
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

TIniFile::Section *TIniFile::findSection(const QString &name)
{
    const auto it = m_index.constFind(fold(name));
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

// A linear search that returns the first line with a matching key. Comment and blank lines never
// match because their key is empty.
const TIniFile::Line *TIniFile::findKey(const Section &section, const QString &key)
{
    for (const Line &line : section.lines)
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
            return &line;
    return nullptr;
}

QStringList TIniFile::sectionNames() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool TIniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool TIniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && findKey(*s, key);
}

QString TIniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const Line *line = s ? findKey(*s, key) : nullptr;
    return line ? line->value : def;
}

int TIniFile::readInteger(const QString &section, const QString &key, int def) const
{
    qint64 v = 0;
    // A value outside the 32-bit range, such as 3000000000, gives def instead of a truncated
    // number.
    if (!SrStrToOrdinal(readString(section, key), &v) || v < INT32_MIN || v > INT32_MAX)
        return def;
    return static_cast<int>(v);
}

bool TIniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // def is passed down as 1 or 0, so a missing or non-numeric value returns def. Any non-zero
    // number, such as -1 or 2, reads as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString v = value;
    // For example, "a\r\nb" is stored as "a  b", with two blanks.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section *s = findSection(section);
    if (!s) {
        // The new section is indexed directly instead of through reindex. Since findSection found
        // no section with this folded name, the insert records position size-1 as the first one.
        m_sections.push_back(Section{section, {}});
        m_index.insert(fold(section), static_cast<int>(m_sections.size()) - 1);
        s = &m_sections.back();
    }
    for (Line &line : s->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) {
            line.value = v;
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines and comments.
    auto pos = s->lines.end();
    // Steps back over trailing lines with empty keys. For a section holding a=1, a blank line and
    // ";note", the new key goes right after a=1; in a section with no keys, it goes first.
    while (pos != s->lines.begin() && std::prev(pos)->key.isEmpty())
        --pos;
    s->lines.insert(pos, Line{key, v, QString()});
}

void TIniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void TIniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::eraseSection(const QString &section)
{
    // Removes every section of that name, not only the first, and then rebuilds the index because
    // the positions have shifted.
    std::erase_if(m_sections,
                  [&](const Section &s) { return s.name.compare(section, Qt::CaseInsensitive) == 0; });
    reindex();
}

void TIniFile::deleteKey(const QString &section, const QString &key)
{
    // Every matching key line is removed, but only within the first section of that name.
    if (Section *s = findSection(section))
        std::erase_if(s->lines, [&](const Line &l) {
            return !l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0;
        });
}
