#pragma once

#include "TLocalNames.h"

#include <QSet>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TSrCollectionItem;
class TSrObject;

// Fills a tree with an object, its object-valued properties and the items of its plain collections.
// Every node carries the object it shows. Texts come from the object-names table.
class TSrTreeLoader
{
public:
    explicit TSrTreeLoader(QTreeWidget *tree);
    virtual ~TSrTreeLoader();

    QTreeWidget *Tree() const { return m_tree; }
    // When true, the items of a collection hang under an extra node named after the collection's class.
    bool NodeForItems() const { return m_nodeForItems; }
    void SetNodeForItems(bool on) { m_nodeForItems = on; }
    TLocalNames &LocalNames() { return m_localNames; }
    const TLocalNames &LocalNames() const { return m_localNames; }

    // Tree text of a name: its line in the table, else the "default" line, else the name itself.
    QString Translate(const QString &name) const;
    // Loads the object-names table from a file when it exists.
    void LoadLocalNames(const QString &fileName);

    // Adds a node (top-level when parent is null) showing object.
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &text, TSrObject *object);
    virtual void FillObjectNode(TSrObject *object, QTreeWidgetItem *node);
    QTreeWidgetItem *AddCollectionNode(TSrCollectionItem *item, QTreeWidgetItem *node);

    // Text of the node of a collection's item at a position among its parent's children; used again
    // after items were deleted or moved so that the numbers follow the order.
    virtual QString ItemNodeText(TSrObject *collection, TSrObject *item, int position) const;

    static TSrObject *NodeObject(const QTreeWidgetItem *node);

protected:
    // The node under which a collection's items hang.
    QTreeWidgetItem *itemParent(TSrObject *collection, QTreeWidgetItem *node);
    // Guards against an object that (through its properties) refers back to one of its owners.
    bool enter(TSrObject *object);
    void leave(TSrObject *object);

private:
    QTreeWidget *m_tree;
    bool m_nodeForItems = true;
    TLocalNames m_localNames;
    QSet<const TSrObject *> m_path;
};
