/*
 * Builds a QTreeWidget from an object graph. FillObjectNode walks an object's writable
 * object-valued properties depth-first and adds a node per sub-object. It then adds one node per
 * item of the object's plain collection through AddCollectionNode, which recurses back into
 * FillObjectNode. Each node stores the object's address in column 0 under Qt::UserRole, and
 * NodeObject reads it back. The set of objects on the current walk path, kept by enter and leave,
 * stops cycles, and the names table turns property and class names into node texts.
 */
#include "TSrTreeLoader.h"

#include "TSrCollection.h"
#include "TSrObject.h"
#include "TSrPlainCollection.h"

#include <QFileInfo>
#include <QTreeWidget>

TSrTreeLoader::TSrTreeLoader(QTreeWidget *tree) : m_tree(tree) {}

TSrTreeLoader::~TSrTreeLoader() = default;

QString TSrTreeLoader::Translate(const QString &name) const
{
    // contains is checked first so that a name the table maps to an empty text keeps that empty
    // text instead of falling through to the default.
    if (m_localNames.contains(name))
        return m_localNames.value(name);
    return m_localNames.value(QStringLiteral("default"), name);
}

void TSrTreeLoader::LoadLocalNames(const QString &fileName)
{
    // A missing file leaves the current table untouched, because loadFile is not called.
    if (QFileInfo::exists(fileName))
        m_localNames.loadFile(fileName);
}

TSrObject *TSrTreeLoader::NodeObject(const QTreeWidgetItem *node)
{
    // A null node gives null, and so does an item that holds no such data, since an invalid
    // QVariant yields a null pointer.
    return node ? static_cast<TSrObject *>(node->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *TSrTreeLoader::AddNode(QTreeWidgetItem *parent, const QString &text, TSrObject *object)
{
    // With a parent the item is appended as that parent's last child; without one it becomes a
    // top-level item of m_tree.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    node->setText(0, text);
    // The node only keeps the object's address and does not own it.
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(object)));
    return node;
}

bool TSrTreeLoader::enter(TSrObject *object)
{
    // Refuses an object that is already an ancestor on the current walk, so a property cycle ends
    // instead of recursing forever. The set holds only the current path, so one object reached by
    // two separate branches is shown twice.
    if (m_path.contains(object))
        return false;
    m_path.insert(object);
    return true;
}

void TSrTreeLoader::leave(TSrObject *object)
{
    // Must follow every successful enter, otherwise the object would be refused on every later
    // branch.
    m_path.remove(object);
}

QTreeWidgetItem *TSrTreeLoader::itemParent(TSrObject *collection, QTreeWidgetItem *node)
{
    // With the extra node switched off, the items hang directly under the object's own node.
    if (!m_nodeForItems)
        return node;
    return AddNode(node, Translate(collection->className()), collection);
}

void TSrTreeLoader::FillObjectNode(TSrObject *object, QTreeWidgetItem *node)
{
    // Each check returns before enter is called, so leave at the end is reached only after a
    // successful enter.
    if (!object || !node || !enter(object))
        return;
    for (const TPropInfo &prop : object->properties()) {
        try {
            // Only writable, object-valued properties with a getter become child nodes; read-only
            // references are skipped.
            if (prop.kind != TPropKind::Object || !prop.getObject || !prop.isWritable())
                continue;
            const QString text = Translate(prop.name);
            TSrObject *sub = prop.getObject(*object);
            // A property whose translated name is "-" is hidden from the tree, and so is a null
            // sub-object.
            if (text == QLatin1String("-") || !sub)
                continue;
            // The child node is created first and then filled with the sub-object's own properties
            // and items.
            FillObjectNode(sub, AddNode(node, text, sub));
        } catch (...) {
            // One property that cannot be walked does not hide the rest.
        }
    }
    // Collection items come after all property nodes, under the node that itemParent chooses.
    if (TSrPlainCollection *plain = object->asPlainCollection()) {
        QTreeWidgetItem *parent = itemParent(plain, node);
        for (int i = 0; i < plain->Count(); ++i) {
            try {
                AddCollectionNode(plain->itemAt(i), parent);
            } catch (...) {
            }
        }
    }
    // Takes the object off the path so that sibling branches may show it again.
    leave(object);
}

QString TSrTreeLoader::ItemNodeText(TSrObject *collection, TSrObject *item, int) const
{
    TSrPlainCollection *plain = collection ? collection->asPlainCollection() : nullptr;
    if (!plain)
        return QString();
    // The number is the item's 1-based index in its collection, so index 2 gives "<class text> 3";
    // the position argument is ignored here.
    return Translate(plain->itemClassName()) + QLatin1Char(' ') + QString::number(plain->IndexOf(item) + 1);
}

QTreeWidgetItem *TSrTreeLoader::AddCollectionNode(TSrCollectionItem *item, QTreeWidgetItem *node)
{
    if (!item)
        return nullptr;
    QTreeWidgetItem *child =
        AddNode(node, ItemNodeText(item->collection(), item, node ? node->childCount() : 0), item);
    FillObjectNode(item, child);
    return child;
}
