/*
 * Turns table bytes into text, splits the text into lines and stores each name/value pair under
 * its case-folded name. setData and loadFile both end in setText, which replaces the whole
 * content.
 */
#include "TLocalNames.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

QString TLocalNames::decode(const QByteArray &data)
{
    // A byte-order mark decides the encoding outright.
    if (auto bom = QStringConverter::encodingForData(data)) {
        QStringDecoder decoder(*bom);
        return decoder(data);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(data);
    // Bytes are taken as UTF-8 only when they decode without error. Otherwise windows-1251 is used
    // when Qt supports that codec, and Latin-1 as a last resort.
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251(data);
    return QString::fromLatin1(data);
}

void TLocalNames::setText(const QString &text)
{
    m_values.clear();
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        // Also accepts lines that end in CR LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are skipped.
        if (eq < 0)
            continue;
        const QString key = line.left(eq).toString().toCaseFolded();
        if (!m_values.contains(key))
            m_values.insert(key, line.mid(eq + 1).toString());
    }
}

void TLocalNames::setData(const QByteArray &data)
{
    setText(decode(data));
}

bool TLocalNames::loadFile(const QString &path)
{
    // Cleared first, so a failed open leaves an empty table rather than the previous content.
    m_values.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    setData(file.readAll());
    return true;
}

void TLocalNames::set(const QString &name, const QString &value)
{
    // Unlike setText, this overwrites a name that is already present.
    m_values.insert(name.toCaseFolded(), value);
}

QString TLocalNames::value(const QString &name, const QString &fallback) const
{
    const auto it = m_values.constFind(name.toCaseFolded());
    return it == m_values.constEnd() ? fallback : *it;
}
