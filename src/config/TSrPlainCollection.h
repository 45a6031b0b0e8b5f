#pragma once

#include "TSrObject.h"

#include <memory>
#include <stdexcept>
#include <vector>

class TSrPlainCollection;

// Item of a plain collection: knows its collection and its position in it.
class TSrCollectionItem : public TSrObject
{
    SR_OBJECT(TSrCollectionItem)
public:
    TSrPlainCollection *collection() const { return m_collection; }
    int index() const;

private:
    friend class TSrPlainCollection;
    TSrPlainCollection *m_collection = nullptr;
};

// A list whose items all have one class and are created by the collection itself (shifts, operators,
// tabs, table columns). It always owns its items.
class TSrPlainCollection : public TSrObject
{
    SR_OBJECT(TSrPlainCollection)
public:
    TSrPlainCollection *asPlainCollection() override { return this; }

    virtual QString itemClassName() const = 0;
    int Count() const { return static_cast<int>(m_items.size()); }
    TSrCollectionItem *itemAt(int index) const;
    int IndexOf(const TSrObject *item) const;
    TSrCollectionItem *addNew();
    void Delete(int index);
    void Move(int curIndex, int newIndex);
    void Clear();

protected:
    virtual std::unique_ptr<TSrCollectionItem> createItem() const = 0;

private:
    std::vector<std::unique_ptr<TSrCollectionItem>> m_items;
};

// Plain collection of items of class Item (derived from TSrCollectionItem).
template<class Item>
class TSrOwnedCollection : public TSrPlainCollection
{
public:
    QString itemClassName() const override { return Item::staticClassName(); }
    Item *add() { return static_cast<Item *>(addNew()); }
    Item *item(int index) const { return static_cast<Item *>(itemAt(index)); }

protected:
    std::unique_ptr<TSrCollectionItem> createItem() const override { return std::make_unique<Item>(); }
};
