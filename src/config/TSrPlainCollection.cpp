/*
 * Keeps the owned items of a plain collection in a vector of unique pointers and gives each new
 * item a back pointer to its collection, so an item finds its own position by a linear search of
 * that collection. Every index-taking method throws std::out_of_range for a position outside
 * 0..Count-1.
 */
#include "TSrPlainCollection.h"

const TPropList &TSrCollectionItem::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

int TSrCollectionItem::index() const
{
    // An item that no collection created has no back pointer and reports -1; otherwise finding the
    // position costs a scan over Count items.
    return m_collection ? m_collection->IndexOf(this) : -1;
}

const TPropList &TSrPlainCollection::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}

TSrCollectionItem *TSrPlainCollection::itemAt(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TSrPlainCollection: index out of range");
    return m_items[index].get();
}

int TSrPlainCollection::IndexOf(const TSrObject *item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

TSrCollectionItem *TSrPlainCollection::addNew()
{
    auto item = createItem();
    // The back pointer is set before the item is stored, so index() works as soon as addNew
    // returns.
    item->m_collection = this;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TSrPlainCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TSrPlainCollection: index out of range");
    // Erasing destroys the item, so pointers to it obtained from itemAt or addNew become invalid.
    m_items.erase(m_items.begin() + index);
}

void TSrPlainCollection::Move(int curIndex, int newIndex)
{
    if (curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
        throw std::out_of_range("TSrPlainCollection: index out of range");
    // Example: with items A, B, C, Move(0, 2) takes A out, leaving B, C, then inserts it at 2,
    // giving B, C, A; newIndex counts positions after the removal.
    auto item = std::move(m_items[curIndex]);
    m_items.erase(m_items.begin() + curIndex);
    m_items.insert(m_items.begin() + newIndex, std::move(item));
}

void TSrPlainCollection::Clear()
{
    m_items.clear();
}
