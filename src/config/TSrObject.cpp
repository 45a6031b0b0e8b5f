/*
 * Implements the runtime side of the property tables: which kinds are ordinal, whether an entry
 * accepts writes, and list edits that keep at most one entry per name.
 */
#include "TSrObject.h"

bool IsOrdinalKind(TPropKind kind)
{
    switch (kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WideChar:
    case TPropKind::Enumeration:
    case TPropKind::Boolean:
    case TPropKind::Set:
        return true;
    default:
        return false;
    }
}

bool TPropInfo::isWritable() const
{
    // Every ordinal kind shares setOrdinal, which the default branch checks; Other is never
    // writable.
    switch (kind) {
    case TPropKind::Float:
        return static_cast<bool>(setFloat);
    case TPropKind::String:
        return static_cast<bool>(setString);
    case TPropKind::Object:
        return objectWritable;
    case TPropKind::Other:
        return false;
    default:
        return static_cast<bool>(setOrdinal);
    }
}

TPropList &TPropList::add(TPropInfo info)
{
    // Linear search by exact name; replacing keeps the position, so ancestor [A, B] plus a new B
    // gives [A, B'].
    for (auto &existing : m_items) {
        if (existing.name == info.name) {
            existing = std::move(info);
            return *this;
        }
    }
    m_items.push_back(std::move(info));
    return *this;
}

TPropList &TPropList::remove(const QString &name)
{
    std::erase_if(m_items, [&](const TPropInfo &p) { return p.name == name; });
    return *this;
}

const TPropInfo *TPropList::find(const QString &name) const
{
    for (const auto &p : m_items)
        if (p.name == name)
            return &p;
    return nullptr;
}

TPropList &TPropList::notStored()
{
    // On an empty list this does nothing, like storedIf.
    if (!m_items.empty())
        m_items.back().stored = [](const TSrObject &) { return false; };
    return *this;
}

TSrObject::~TSrObject() = default;

const TPropList &TSrObject::staticProperties()
{
    // The base class publishes no properties.
    static const TPropList list;
    return list;
}

const TPropList &TSrObject::properties() const
{
    return staticProperties();
}
