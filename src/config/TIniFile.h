#pragma once

#include "SrTextCodec.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// INI text of our own: QSettings renames keys, escapes values and fixes the encoding, so it can neither
// read nor write the files that Windows installations exchange with this one.
// Sections and keys match ignoring letter case; the first of two equal sections or keys wins. Blank
// lines, ";" comments and lines before the first section are kept when a file is updated, so that a
// value can be changed in place as the Windows profile functions do. The encoding of a byte-order mark
// is kept; text without one is Windows-1251 (or UTF-8 when it decodes as such), and line ends are kept.
class TIniFile
{
public:
    TIniFile() = default;
    explicit TIniFile(const QString &path);

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Reads the file. A missing file gives an empty image and succeeds; a file that cannot be read gives
    // false with the reason in *error and leaves the image empty.
    bool load(QString *error = nullptr);
    // Replaces the file atomically.
    bool save(QString *error = nullptr) const;

    void parse(const QByteArray &bytes);
    QByteArray toBytes() const;
    // Forgets every section, key and comment; the encoding and line ends stay.
    void clear();

    QStringList sectionNames() const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // A value that is not a decimal integer gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;

    // Changes the first matching key in place, or appends it to its section, or appends the section.
    // Line breaks inside a value would start new lines in the file, so they are written as blanks.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    TTextEncoding encoding() const { return m_encoding; }
    void setEncoding(TTextEncoding encoding) { m_encoding = encoding; }

    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    struct Line
    {
        QString key; // empty for a blank or comment line, kept verbatim in raw
        QString value;
        QString raw;
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
    };

    static QString fold(const QString &name) { return name.toCaseFolded(); }
    const Section *findSection(const QString &name) const;
    Section *findSection(const QString &name);
    static const Line *findKey(const Section &section, const QString &key);
    void reindex();

    QString m_path;
    std::vector<QString> m_preamble;
    std::vector<Section> m_sections;
    QHash<QString, int> m_index; // folded name -> first section with it
    TTextEncoding m_encoding = TTextEncoding::Cp1251;
    bool m_crlf = true;
};
