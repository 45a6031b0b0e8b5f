/*
 * Stores an element's attributes as an ordered list of name and value pairs and its children as
 * owned pointers. Every lookup is a linear scan that compares names exactly, letter case included.
 */
#include "TXmlElement.h"

TXmlElement::TXmlElement(const QString &name) : m_name(name) {}

TXmlElement::~TXmlElement() = default;

void TXmlElement::setAttribute(const QString &name, const QString &value)
{
    // Replacing in place keeps the attribute order, so a rewritten attribute stays where it first
    // appeared in the output.
    for (auto &a : m_attributes) {
        if (a.first == name) {
            a.second = value;
            return;
        }
    }
    m_attributes.emplace_back(name, value);
}

bool TXmlElement::hasAttribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return true;
    return false;
}

QString TXmlElement::attribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return a.second;
    // A missing attribute and one with an empty value both give an empty text; hasAttribute tells
    // them apart.
    return QString();
}

TXmlElement *TXmlElement::addChild(const QString &name)
{
    return addChild(std::make_unique<TXmlElement>(name));
}

TXmlElement *TXmlElement::addChild(std::unique_ptr<TXmlElement> child)
{
    m_children.push_back(std::move(child));
    // The returned pointer stays valid while this element lives, since vector growth moves only
    // the owning pointers, not the children.
    return m_children.back().get();
}

TXmlElement *TXmlElement::firstChild(const QString &name) const
{
    for (const auto &c : m_children)
        if (c->name() == name)
            return c.get();
    return nullptr;
}
