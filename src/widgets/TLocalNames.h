#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// One local name table: lines "name=value", looked up by name without regard to letter case. The first
// "=" of a line separates name and value; when a name repeats, its first line wins.
class TLocalNames
{
public:
    // Replaces the content with the lines of text.
    void setText(const QString &text);
    // Decodes a file's bytes (byte-order mark, else UTF-8 when valid, else the Windows Cyrillic code
    // page in which such tables are written on the plant computers) and takes its lines.
    void setData(const QByteArray &data);
    // Reads a file; false (table left empty) when it cannot be read.
    bool loadFile(const QString &path);
    void clear() { m_values.clear(); }
    void set(const QString &name, const QString &value);

    bool contains(const QString &name) const { return m_values.contains(name.toCaseFolded()); }
    // The value of name, or fallback when the table has no line for it.
    QString value(const QString &name, const QString &fallback = QString()) const;
    bool isEmpty() const { return m_values.isEmpty(); }
    int count() const { return static_cast<int>(m_values.size()); }

    static QString decode(const QByteArray &data);

private:
    QHash<QString, QString> m_values; // case-folded name -> value
};
