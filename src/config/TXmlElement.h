#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

// Element of the small document tree that the XML configuration files are read into and written from.
// Attributes keep their order; text is the element's own character data (configuration files put text
// only into elements without children).
class TXmlElement
{
public:
    explicit TXmlElement(const QString &name);
    ~TXmlElement();
    TXmlElement(const TXmlElement &) = delete;
    TXmlElement &operator=(const TXmlElement &) = delete;

    const QString &name() const { return m_name; }

    // Replaces the value of an attribute that exists (it keeps its place), otherwise appends one.
    void setAttribute(const QString &name, const QString &value);
    bool hasAttribute(const QString &name) const;
    // Empty when missing.
    QString attribute(const QString &name) const;
    const std::vector<std::pair<QString, QString>> &attributes() const { return m_attributes; }

    TXmlElement *addChild(const QString &name);
    TXmlElement *addChild(std::unique_ptr<TXmlElement> child);
    // The first child element with exactly this name, or null.
    TXmlElement *firstChild(const QString &name) const;
    const std::vector<std::unique_ptr<TXmlElement>> &children() const { return m_children; }

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    void appendText(QStringView text) { m_text.append(text); }

private:
    QString m_name;
    std::vector<std::pair<QString, QString>> m_attributes;
    std::vector<std::unique_ptr<TXmlElement>> m_children;
    QString m_text;
};
