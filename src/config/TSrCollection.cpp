/*
 * Stores each item as a raw pointer plus an optional owning pointer, so one list serves both
 * owning and non-owning collections, and removing an owned entry frees it. Add, Insert and
 * AddObjectItem report through OnAddItem, Delete and Extract report through OnDeleteItem, and
 * Clear reports nothing. Typed collections turn file labels into objects, and objects back into
 * labels, through a TSrClassTable.
 */
#include "TSrCollection.h"

#include <stdexcept>

const TPropList &TSrCollection::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

TSrCollection::TSrCollection(bool ownsObjects) : m_ownsObjects(ownsObjects) {}

TSrCollection::~TSrCollection()
{
    Clear();
}

TSrObject *TSrCollection::Add(TSrObject *item)
{
    Entry e;
    e.item = item;
    if (m_ownsObjects)
        e.owned.reset(item);
    // The handler runs after the push, so it finds the item at index Count()-1.
    m_items.push_back(std::move(e));
    if (OnAddItem)
        OnAddItem(item);
    return item;
}

void TSrCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TSrCollection::Delete");
    // The item is freed before the handler runs; the handler sees the collection only.
    m_items.erase(m_items.begin() + index);
    if (OnDeleteItem)
        OnDeleteItem(this);
}

std::unique_ptr<TSrObject> TSrCollection::Extract(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TSrCollection::Extract");
    // For an item the collection does not own, owned is empty, so the caller gets null and keeps
    // using its own pointer.
    std::unique_ptr<TSrObject> item = std::move(m_items[index].owned);
    m_items.erase(m_items.begin() + index);
    if (OnDeleteItem)
        OnDeleteItem(this);
    return item;
}

TSrObject *TSrCollection::Insert(int index, std::unique_ptr<TSrObject> item)
{
    if (index < 0 || index > Count())
        throw std::out_of_range("TSrCollection::Insert");
    TSrObject *raw = item.get();
    Entry e;
    e.item = raw;
    e.owned = std::move(item);
    m_items.insert(m_items.begin() + index, std::move(e));
    if (OnAddItem)
        OnAddItem(raw);
    return raw;
}

void TSrCollection::DeleteItem(TSrObject *item)
{
    const int i = IndexOf(item);
    if (i >= 0)
        Delete(i);
}

void TSrCollection::Move(int curIndex, int newIndex)
{
    if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
        throw std::out_of_range("TSrCollection::Move");
    if (curIndex == newIndex)
        return;
    // Erasing and then inserting puts the item exactly at newIndex: Move(0, 2) on a, b, c gives b,
    // c, a.
    Entry e = std::move(m_items[curIndex]);
    m_items.erase(m_items.begin() + curIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(e));
}

int TSrCollection::IndexOf(const TSrObject *item) const
{
    // Compares pointers and returns the first match, so an item added twice is found at its first
    // index.
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].item == item)
            return i;
    return -1;
}

void TSrCollection::Clear()
{
    // Owned items are freed through their unique_ptr, and neither handler is called.
    m_items.clear();
}

TSrObject *TSrCollection::GetObjectItem(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TSrCollection: index out of range");
    return m_items[index].item;
}

TSrObject *TSrCollection::AddObjectItem(const QString &label)
{
    // A null item from CreateNewItem adds nothing, and no handler runs.
    auto item = CreateNewItem(label);
    if (!item)
        return nullptr;
    // What the collection creates it always keeps, even when it does not own added items.
    TSrObject *raw = item.get();
    Entry e;
    e.item = raw;
    e.owned = std::move(item);
    m_items.push_back(std::move(e));
    if (OnAddItem)
        OnAddItem(raw);
    return raw;
}

std::unique_ptr<TSrObject> TSrCollection::CreateNewItem(const QString &)
{
    return std::make_unique<TSrObject>();
}

QString TSrCollection::GetItemLabel(const TSrObject *) const
{
    return QString();
}

void TSrCollection::FillItemLabels(QStringList *labels) const
{
    if (labels)
        labels->clear();
}

std::unique_ptr<TSrObject> TSrClassTable::create(const QString &label) const
{
    // The first row whose label matches wins. With no match, the fallback factory is used, or a
    // plain TSrObject when there is none, so an unknown label still yields an object.
    for (const auto &row : m_rows)
        // Labels are ASCII words of the file format: the desktop's collation has no say in them.
        if (row.label.compare(label, Qt::CaseInsensitive) == 0)
            return row.factory();
    return m_fallback ? m_fallback() : std::make_unique<TSrObject>();
}

QString TSrClassTable::labelOf(const TSrObject *item) const
{
    if (!item)
        return m_unknownLabel;
    // A null item, or a class with no row, gives m_unknownLabel, which stays empty unless fallback
    // set it.
    const QString cls = item->className();
    for (const auto &row : m_rows)
        if (row.className == cls)
            return row.label;
    return m_unknownLabel;
}

QStringList TSrClassTable::labels() const
{
    QStringList out;
    for (const auto &row : m_rows)
        out << row.label;
    return out;
}

void TSrTypedCollection::FillItemLabels(QStringList *labels) const
{
    if (!labels)
        return;
    labels->clear();
    *labels << classTable().labels();
}
