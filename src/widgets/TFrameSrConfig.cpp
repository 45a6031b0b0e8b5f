/*
 * Builds the configuration editor: a tree on the left, and a property grid above a hint label on
 * the right, held by two splitters. Making a tree node current loads its object into the grid
 * through TreeViewChange, and moving to another grid row shows that row's hint. The frame keeps
 * its own copy of the local tables and hands parts of them to the tree loader and the grid. The
 * mask and pick tables also decide, per property, whether a grid row gets an ellipsis button or a
 * pick list. The tree's popup menu and shortcuts add, delete and move collection items, changing
 * the collection and the tree nodes together, then renumbering sibling texts and emitting
 * collectionChanged.
 */
#include "TFrameSrConfig.h"

#include "SrPropText.h"
#include "TFormBitMask.h"
#include "TFormSelectItemClass.h"
#include "TMsgBox.h"
#include "TSrCollection.h"
#include "TSrObject.h"
#include "TSrPlainCollection.h"
#include "TSrTreeLoaderEx.h"
#include "TSrValueListEditor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>

namespace {
// Position of an item in the collection a node shows, or -1 when the item is not one of its items.
int indexInCollection(TSrObject *collection, TSrObject *item)
{
    // A null argument, or a collection that is neither a plain nor a typed collection, gives -1,
    // which callers read as "not an item of this node". A plain collection is tried before a typed
    // one.
    if (!collection || !item)
        return -1;
    if (TSrPlainCollection *plain = collection->asPlainCollection())
        return plain->IndexOf(item);
    if (TSrCollection *typed = collection->asTypedCollection())
        return typed->IndexOf(item);
    return -1;
}

// True for either kind of collection; the Add action is offered only on such nodes.
bool isCollection(TSrObject *object)
{
    return object && (object->asPlainCollection() || object->asTypedCollection());
}

// Records the node and each expanded descendant, depth first, so that moveSelected can expand them
// again after taking the node out of the tree and putting it back.
void collectExpanded(QTreeWidgetItem *node, QList<QTreeWidgetItem *> *out)
{
    if (node->isExpanded())
        out->append(node);
    for (int i = 0; i < node->childCount(); ++i)
        collectExpanded(node->child(i), out);
}
} // namespace

TFrameSrConfig::TFrameSrConfig(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameSrConfig"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    SplitterMain = new QSplitter(Qt::Horizontal, this);
    SplitterMain->setObjectName(QStringLiteral("SplitterMain"));
    SplitterMain->setChildrenCollapsible(false);
    layout->addWidget(SplitterMain);

    TreeView = new QTreeWidget(SplitterMain);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView->setMinimumWidth(120);

    SplitterGrid = new QSplitter(Qt::Vertical, SplitterMain);
    SplitterGrid->setObjectName(QStringLiteral("SplitterGrid"));
    SplitterGrid->setChildrenCollapsible(false);
    Editor = new TSrValueListEditor(SplitterGrid);
    StaticTextHint = new QLabel(SplitterGrid);
    StaticTextHint->setObjectName(QStringLiteral("StaticTextHint"));
    StaticTextHint->setWordWrap(true);
    StaticTextHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticTextHint->setFrameShape(QFrame::StyledPanel);
    StaticTextHint->setMargin(4);
    StaticTextHint->setMinimumHeight(48);
    // The grid takes any extra height and the hint keeps its own, starting at 300 against 48
    // pixels.
    SplitterGrid->setStretchFactor(0, 1);
    SplitterGrid->setStretchFactor(1, 0);
    SplitterGrid->setSizes({300, 48});
    // The tree keeps its width and the grid side takes any extra, starting at 200 against 400
    // pixels.
    SplitterMain->setStretchFactor(0, 0);
    SplitterMain->setStretchFactor(1, 1);
    SplitterMain->setSizes({200, 400});

    m_loader = std::make_unique<TSrTreeLoaderEx>(TreeView);
    m_loader->SetNodeForItems(false);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    // Each action goes both into the popup and onto the tree itself, so its shortcut works
    // whenever the tree has focus (WidgetShortcut), even while the menu is closed.
    auto action = [this](const QString &name, const QString &text, const QKeySequence &key,
                         void (TFrameSrConfig::*handler)()) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, handler);
        PopupMenuTree->addAction(a);
        TreeView->addAction(a);
        return a;
    };
    MenuItemAdd = action(QStringLiteral("MenuItemAdd"), QStringLiteral("Добавить элемент"),
                         QKeySequence(Qt::Key_Insert), &TFrameSrConfig::MenuItemAddClick);
    MenuItemDel = action(QStringLiteral("MenuItemDel"), QStringLiteral("Удалить элемент"),
                         QKeySequence(Qt::Key_Delete), &TFrameSrConfig::MenuItemDelClick);
    PopupMenuTree->addSeparator();
    MenuItemUp = action(QStringLiteral("MenuItemUp"), QStringLiteral("Переместить выше"),
                        QKeySequence(Qt::CTRL | Qt::Key_Up), &TFrameSrConfig::MenuItemUpClick);
    MenuItemDown = action(QStringLiteral("MenuItemDown"), QStringLiteral("Переместить ниже"),
                          QKeySequence(Qt::CTRL | Qt::Key_Down), &TFrameSrConfig::MenuItemDownClick);

    // Every change of the current node reloads the grid and the action states, whether it comes
    // from the user or from setCurrentItem calls below.
    connect(TreeView, &QTreeWidget::currentItemChanged, this, [this] { TreeViewChange(); });
    connect(TreeView, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click first makes the node under the pointer current, so that the menu acts on
        // it. The menu opens only if updating left at least one visible action that is not a
        // separator; on a node that is neither a collection nor an item all four are hidden and
        // nothing opens.
        if (QTreeWidgetItem *node = TreeView->itemAt(pos))
            TreeView->setCurrentItem(node);
        PopupMenuTreePopup();
        const auto actions = PopupMenuTree->actions();
        if (std::any_of(actions.begin(), actions.end(),
                        [](QAction *a) { return a->isVisible() && !a->isSeparator(); }))
            PopupMenuTree->popup(TreeView->viewport()->mapToGlobal(pos));
    });
    // Only the row of the new current cell is used.
    connect(Editor, &QTableWidget::currentCellChanged, this, [this](int row) { EditorSelectCell(row); });
    connect(Editor, &TSrValueListEditor::editButtonClicked, this, &TFrameSrConfig::EditorEditButtonClick);
    // The grid asks through this callback how each property is to be edited.
    Editor->OnItemProp = [this](const QString &name, TItemProp &settings) { editorItemProp(name, settings); };
    // With no current node yet, this hides all four actions.
    updateMenuItems();
}

TFrameSrConfig::~TFrameSrConfig()
{
    // The grid and the tree go with their widgets; the grid must not be left on an object meanwhile.
    Editor->OnItemProp = nullptr;
    Editor->SetCurObj(nullptr);
}

void TFrameSrConfig::LoadLocalTables()
{
    // Built-in tables, else those of the working folder's "Local" folder, installed as
    // SetLocalTables does.
    TLocalTables tables;
    tables.load();
    SetLocalTables(tables);
}

void TFrameSrConfig::SetLocalTables(const TLocalTables &tables)
{
    // editorItemProp reads Masks and Picks from this copy. The loader gets the Objects table, and
    // the grid gets Props, Hints and Enums.
    m_tables = tables;
    m_loader->LocalNames() = m_tables.Objects;
    Editor->SetTables(m_tables.Props, m_tables.Hints, m_tables.Enums);
}

void TFrameSrConfig::SetRowHeight(int margin)
{
    // The row height is the sample text's bounding height plus the margin above and below. For
    // example, margin 2 with a text height of 14 gives rows of 18.
    const int text = Editor->fontMetrics().boundingRect(QStringLiteral("AQ,9")).height();
    Editor->verticalHeader()->setMinimumSectionSize(1);
    Editor->verticalHeader()->setDefaultSectionSize(margin + text + margin);
}

void TFrameSrConfig::ShowObject(TSrObject *object, const QString &rootName)
{
    // Rebuilds from scratch. The root node carries the object under its translated name, and the
    // loader fills the subtree below it.
    Clear();
    QTreeWidgetItem *root = m_loader->AddNode(nullptr, m_loader->Translate(rootName), object);
    m_loader->FillObjectNode(object, root);
    TreeView->expandAll();
    // Making the root current loads it into the grid through currentItemChanged.
    TreeView->setCurrentItem(root);
}

void TFrameSrConfig::Clear()
{
    // The grid lets go of its object before the nodes go. Signals are blocked so that clearing the
    // tree does not run TreeViewChange while nodes are being removed.
    Editor->SetCurObj(nullptr);
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    StaticTextHint->clear();
    updateMenuItems();
}

QTreeWidgetItem *TFrameSrConfig::SelectedNode() const
{
    return TreeView->currentItem();
}

void TFrameSrConfig::TreeViewChange()
{
    Editor->SetCurObj(TSrTreeLoader::NodeObject(SelectedNode()));
    // A node whose object yields no rows leaves the grid disabled.
    Editor->setEnabled(Editor->rowCount() > 0);
    StaticTextHint->clear();
    updateMenuItems();
}

void TFrameSrConfig::EditorSelectCell(int row)
{
    // The hint is replaced on each cell change; TreeViewChange clears it when the node changes.
    StaticTextHint->setText(Editor->GetPropHint(row));
}

void TFrameSrConfig::editorItemProp(const QString &propName, TItemProp &settings) const
{
    // Masks win when a property appears in both tables. A pick value "a;b;c" gives three choices.
    // A property in neither table keeps the settings the grid passed in.
    if (m_tables.Masks.contains(propName)) {
        settings.EditStyle = TItemProp::esEllipsis;
    } else if (m_tables.Picks.contains(propName)) {
        settings.EditStyle = TItemProp::esPickList;
        settings.PickList = m_tables.Picks.value(propName).split(QLatin1Char(';'));
    }
}

void TFrameSrConfig::EditorEditButtonClick(int row)
{
    // Text being typed in an open line editor takes precedence over the stored value. The edit is
    // then cancelled, so that only the dialog's result is written back.
    QString text = Editor->ValueAt(row);
    if (auto *field = qobject_cast<QLineEdit *>(Editor->ActiveEditor()))
        text = field->text();
    Editor->CancelEdit();
    const TPropInfo *prop = Editor->PropAt(row);
    TFormBitMask *dialog = TFormBitMask::Get(window());
    if (prop && prop->kind == TPropKind::Set) {
        // A set is ticked member by member and written back as member names.
        if (!prop->getOrdinal)
            return;
        // For a set, the value is read from the object as an ordinal rather than from the cell
        // text. The member names are translated and joined with ";" for the dialog.
        qint64 value = prop->getOrdinal(*Editor->CurObj());
        QStringList names;
        for (const QString &m : prop->members)
            names << Editor->TranslateEnum(m);
        if (dialog->EditBitMask(value, Editor->KeyTextAt(row), names.join(QLatin1Char(';'))) !=
            QDialog::Accepted)
            return;
        QStringList chosen;
        // Bit i of the result selects member i, and only the first 63 members are tested. For
        // example, value 5 with members A, B, C gives "A,C".
        for (int i = 0; i < prop->members.size() && i < 63; ++i)
            if (static_cast<quint64>(value) >> i & 1u)
                chosen << prop->members[i];
        Editor->DoOnValidate(row, chosen.join(QLatin1Char(',')), true);
    } else {
        // For a mask property, the cell text is parsed as an ordinal, and text that does not parse
        // starts the dialog from 0. The bit names come from Masks under the row's key, and the
        // result is written back in decimal.
        qint64 value = 0;
        if (!SrStrToOrdinal(text, &value))
            value = 0;
        if (dialog->EditBitMask(value, Editor->KeyTextAt(row), m_tables.Masks.value(Editor->KeyAt(row))) !=
            QDialog::Accepted)
            return;
        Editor->DoOnValidate(row, QString::number(value), true);
    }
    // Reached only after a value was written; a cancelled dialog returns earlier and leaves focus
    // where it was.
    Editor->setFocus();
}

void TFrameSrConfig::updateMenuItems()
{
    QTreeWidgetItem *node = SelectedNode();
    TSrObject *object = TSrTreeLoader::NodeObject(node);
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    TSrObject *owner = TSrTreeLoader::NodeObject(parent);
    const int index = indexInCollection(owner, object);
    // A node is an item when its parent's object is a collection that holds the node's object. The
    // root and plain sub-object nodes are therefore not items.
    const bool isItem = parent && index >= 0;
    MenuItemAdd->setVisible(isCollection(object));
    MenuItemAdd->setEnabled(isCollection(object));
    MenuItemDel->setVisible(isItem);
    MenuItemDel->setEnabled(isItem);
    int count = 0;
    if (isItem)
        count = owner->asPlainCollection() ? owner->asPlainCollection()->Count()
                                           : owner->asTypedCollection()->Count();
    MenuItemUp->setVisible(isItem);
    // Up is disabled at index 0 and Down at the last index. For example, in a collection of 3, the
    // item at index 2 can move up but not down.
    MenuItemUp->setEnabled(isItem && index > 0);
    MenuItemDown->setVisible(isItem);
    MenuItemDown->setEnabled(isItem && index + 1 < count);
}

void TFrameSrConfig::PopupMenuTreePopup()
{
    // Refreshes the actions so the menu matches the node made current just before it opens.
    updateMenuItems();
}

void TFrameSrConfig::MenuItemAddClick()
{
    QTreeWidgetItem *node = SelectedNode();
    TSrObject *object = TSrTreeLoader::NodeObject(node);
    if (!node || !isCollection(object))
        return;
    QTreeWidgetItem *added = nullptr;
    // A plain collection only asks for confirmation, then adds a new item through addNew.
    if (TSrPlainCollection *plain = object->asPlainCollection()) {
        const auto answer = TMsgBox::show(
            this, QStringLiteral("Добавить элемент в список «") + node->text(0) + QStringLiteral("»?"),
            QStringLiteral("Подтверждение"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
        if (answer != QMessageBox::Yes)
            return;
        added = m_loader->AddCollectionNode(plain->addNew(), node);
    } else {
        TSrCollection *typed = object->asTypedCollection();
        // A typed collection offers its item labels, translated for display, and adds an item of
        // the chosen label. An index outside the labels, such as a negative one from the dialog,
        // stops here, as does a null item.
        QStringList labels;
        typed->FillItemLabels(&labels);
        QStringList texts;
        for (const QString &label : labels)
            texts << m_loader->Translate(label);
        const int chosen = TFormSelectItemClass::Get(window())->Execute(texts);
        if (chosen < 0 || chosen >= labels.size())
            return;
        TSrObject *item = typed->AddObjectItem(labels[chosen]);
        if (!item)
            return;
        added = m_loader->AddObjectNode(item, typed->GetItemLabel(item), node);
    }
    if (!added)
        return;
    // Making the new node current also loads it into the grid.
    node->setExpanded(true);
    TreeView->setCurrentItem(added);
    added->setExpanded(true);
    Q_EMIT collectionChanged(object);
}

bool TFrameSrConfig::showsObjectUnder(QTreeWidgetItem *node) const
{
    // A depth-first search for the grid's current object in the node or any of its descendants. It
    // returns false at once when the grid shows nothing.
    if (!node || !Editor->CurObj())
        return false;
    if (TSrTreeLoader::NodeObject(node) == Editor->CurObj())
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (showsObjectUnder(node->child(i)))
            return true;
    return false;
}

void TFrameSrConfig::MenuItemDelClick()
{
    QTreeWidgetItem *node = SelectedNode();
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    // The root has no parent and is never deleted.
    if (!parent)
        return;
    TSrObject *item = TSrTreeLoader::NodeObject(node);
    TSrObject *owner = TSrTreeLoader::NodeObject(parent);
    if (indexInCollection(owner, item) < 0)
        return;
    const auto answer = TMsgBox::show(
        this, QStringLiteral("Удалить «") + node->text(0) + QStringLiteral("»?"),
        QStringLiteral("Подтверждение"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
    if (answer != QMessageBox::Yes)
        return;
    // The list may have changed while the question was open.
    const int index = indexInCollection(owner, item);
    if (index < 0)
        return;

    // Listeners hear of the item before anything changes, while it is still in its collection.
    Q_EMIT itemDeleting(item);
    // Move the selection away first, so that the grid shows a living object when the item is freed.
    const int pos = parent->indexOfChild(node);
    // The next sibling is preferred, then the previous one, then the parent. For example, deleting
    // the last of three children selects the second.
    QTreeWidgetItem *next = parent->child(pos + 1);
    if (!next && pos > 0)
        next = parent->child(pos - 1);
    TreeView->setCurrentItem(next ? next : parent);
    // Detaches the grid if it still holds the deleted node's object or one of its sub-objects
    // after the selection moved.
    if (showsObjectUnder(node))
        Editor->SetCurObj(nullptr);
    delete node;

    // index was taken after the question was answered, so it still names this item.
    if (TSrPlainCollection *plain = owner->asPlainCollection())
        plain->Delete(index);
    else
        owner->asTypedCollection()->Delete(index);
    // Later items shift down by one, so sibling texts are rebuilt from their new positions.
    renumberItems(parent);
    updateMenuItems();
    Q_EMIT collectionChanged(owner);
}

void TFrameSrConfig::renumberItems(QTreeWidgetItem *parent)
{
    TSrObject *owner = TSrTreeLoader::NodeObject(parent);
    // Each child that is an item of the parent's collection gets its text rebuilt, with its tree
    // position i passed as its number. Other children keep their text.
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        TSrObject *item = TSrTreeLoader::NodeObject(child);
        if (indexInCollection(owner, item) >= 0)
            child->setText(0, m_loader->ItemNodeText(owner, item, i));
    }
}

void TFrameSrConfig::moveSelected(int delta)
{
    QTreeWidgetItem *node = SelectedNode();
    QTreeWidgetItem *parent = node ? node->parent() : nullptr;
    if (!parent)
        return;
    TSrObject *item = TSrTreeLoader::NodeObject(node);
    TSrObject *owner = TSrTreeLoader::NodeObject(parent);
    const int index = indexInCollection(owner, item);
    const int pos = parent->indexOfChild(node);
    QTreeWidgetItem *neighbour = parent->child(pos + delta);
    // The move goes ahead only when the tree neighbour at pos+delta holds the collection item at
    // index+delta, so that tree and collection stay in step. For example, moving index 1 up needs
    // the node just above it to hold item 0.
    if (index < 0 || !neighbour ||
        indexInCollection(owner, TSrTreeLoader::NodeObject(neighbour)) != index + delta)
        return;
    if (TSrPlainCollection *plain = owner->asPlainCollection())
        plain->Move(index, index + delta);
    else
        owner->asTypedCollection()->Move(index, index + delta);

    QList<QTreeWidgetItem *> expanded;
    collectExpanded(node, &expanded);
    {
        // Signals are blocked while the node is out of the tree, so TreeViewChange never sees the
        // half-moved state. The explicit call below reloads the grid and the actions afterwards.
        const QSignalBlocker block(TreeView);
        parent->takeChild(pos);
        parent->insertChild(pos + delta, node);
    }
    // Expansion is restored once the node is back in the tree.
    for (QTreeWidgetItem *n : expanded)
        n->setExpanded(true);
    TreeView->setCurrentItem(node);
    TreeViewChange();
    renumberItems(parent);
    Q_EMIT collectionChanged(owner);
}

void TFrameSrConfig::MenuItemUpClick()
{
    moveSelected(-1);
}

void TFrameSrConfig::MenuItemDownClick()
{
    moveSelected(+1);
}
