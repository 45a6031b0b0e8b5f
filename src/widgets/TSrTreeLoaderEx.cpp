/*
 * Extends the tree loader to typed collections. After the base fill, an object that is a typed
 * collection gets one node per non-null item. AddObjectNode labels each item node with its class
 * text, a running number and its label, then fills it recursively through the virtual
 * FillObjectNode.
 */
#include "TSrTreeLoaderEx.h"

#include "TSrCollection.h"

#include <QTreeWidget>

void TSrTreeLoaderEx::FillObjectNode(TSrObject *object, QTreeWidgetItem *node)
{
    // The base walk has already left the object by now, so the enter below succeeds again unless
    // the object is an ancestor.
    TSrTreeLoader::FillObjectNode(object, node);
    TSrCollection *typed = object ? object->asTypedCollection() : nullptr;
    if (!typed || !node || !enter(object))
        return;
    QTreeWidgetItem *parent = itemParent(typed, node);
    for (int i = 0; i < typed->Count(); ++i) {
        try {
            TSrObject *item = typed->GetObjectItem(i);
            if (item)
                AddObjectNode(item, typed->GetItemLabel(item), parent);
        } catch (...) {
        }
    }
    leave(object);
}

QString TSrTreeLoaderEx::ItemNodeText(TSrObject *collection, TSrObject *item, int position) const
{
    TSrCollection *typed = collection ? collection->asTypedCollection() : nullptr;
    if (!typed || !item)
        return TSrTreeLoader::ItemNodeText(collection, item, position);
    // Unlike the base class, the number comes from position, so position 0 gives "<class text> 1".
    QString text = Translate(item->className()) + QLatin1Char(' ') + QString::number(position + 1);
    const QString label = typed->GetItemLabel(item);
    if (!label.isEmpty())
        text += QStringLiteral(" : ") + Translate(label);
    return text;
}

QTreeWidgetItem *TSrTreeLoaderEx::AddObjectNode(TSrObject *item, const QString &itemLabel,
                                                QTreeWidgetItem *node)
{
    if (!item)
        return nullptr;
    QString text = Translate(item->className()) + QLatin1Char(' ') +
                   QString::number((node ? node->childCount() : Tree()->topLevelItemCount()) + 1);
    if (!itemLabel.isEmpty())
        text += QStringLiteral(" : ") + Translate(itemLabel);
    QTreeWidgetItem *child = AddNode(node, text, item);
    FillObjectNode(item, child);
    return child;
}
