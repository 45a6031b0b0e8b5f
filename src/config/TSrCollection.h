#pragma once

#include "TSrObject.h"

#include <functional>
#include <memory>
#include <vector>

// Ordered list of configuration objects of several classes, told apart in files by a short label.
// With owning on, the collection frees what it deletes or clears, and everything on destruction.
class TSrCollection : public TSrObject
{
    SR_OBJECT(TSrCollection)
public:
    using TNotifyEvent = std::function<void(void *sender)>;

    explicit TSrCollection(bool ownsObjects = true);
    ~TSrCollection() override;

    TSrCollection *asTypedCollection() override { return this; }

    bool ownsObjects() const { return m_ownsObjects; }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Appends; takes ownership when the collection owns its items.
    TSrObject *Add(TSrObject *item);
    template<class T> T *Add(std::unique_ptr<T> item)
    {
        T *raw = item.release();
        Add(static_cast<TSrObject *>(raw));
        return raw;
    }
    void Delete(int index);
    // Takes the item out without freeing it; null when the collection does not own it. For editors
    // that keep removed items to put them back (undo).
    std::unique_ptr<TSrObject> Extract(int index);
    // Puts an item in at the index (0..count); the collection keeps it, as what it creates.
    TSrObject *Insert(int index, std::unique_ptr<TSrObject> item);
    void DeleteItem(TSrObject *item);
    void Move(int curIndex, int newIndex);
    int IndexOf(const TSrObject *item) const;
    void Clear();

    // Throws std::out_of_range for an index outside 0..count-1.
    TSrObject *GetObjectItem(int index) const;
    TSrObject *AddObjectItem(const QString &label);

    virtual std::unique_ptr<TSrObject> CreateNewItem(const QString &label);
    virtual QString GetItemLabel(const TSrObject *item) const;
    virtual void FillItemLabels(QStringList *labels) const;

    TNotifyEvent OnAddItem;    // sender: the added item
    TNotifyEvent OnDeleteItem; // sender: the collection

    template<class T> T *itemAs(int index) const { return dynamic_cast<T *>(GetObjectItem(index)); }

private:
    struct Entry
    {
        TSrObject *item = nullptr;
        std::unique_ptr<TSrObject> owned;
    };
    bool m_ownsObjects;
    std::vector<Entry> m_items;
};

// Label table of a typed collection: one line per class. Lookup by label ignores letter case; the
// label of an item is decided by its exact class name, never by inheritance.
class TSrClassTable
{
public:
    using Factory = std::function<std::unique_ptr<TSrObject>()>;

    template<class T> TSrClassTable &add(const QString &label)
    {
        m_rows.push_back({label, T::staticClassName(), [] { return std::make_unique<T>(); }});
        return *this;
    }
    template<class T> TSrClassTable &fallback(const QString &labelForUnknownClass = QString())
    {
        m_fallback = [] { return std::make_unique<T>(); };
        m_unknownLabel = labelForUnknownClass;
        return *this;
    }

    std::unique_ptr<TSrObject> create(const QString &label) const;
    QString labelOf(const TSrObject *item) const;
    QStringList labels() const;

private:
    struct Row
    {
        QString label;
        QString className;
        Factory factory;
    };
    std::vector<Row> m_rows;
    Factory m_fallback;
    QString m_unknownLabel;
};

// A typed collection whose behaviour is its class table.
class TSrTypedCollection : public TSrCollection
{
public:
    using TSrCollection::TSrCollection;
    std::unique_ptr<TSrObject> CreateNewItem(const QString &label) override
    {
        return classTable().create(label);
    }
    QString GetItemLabel(const TSrObject *item) const override { return classTable().labelOf(item); }
    void FillItemLabels(QStringList *labels) const override;

protected:
    virtual const TSrClassTable &classTable() const = 0;
};

// Declares the class name both as a virtual and as a static, so that class tables can name it.
#define SR_CLASS(ClassName)                                                                                  \
    SR_OBJECT(ClassName)                                                                                     \
public:                                                                                                      \
    static QString staticClassName()                                                                         \
    {                                                                                                        \
        return QStringLiteral(#ClassName);                                                                   \
    }                                                                                                        \
                                                                                                             \
private:
