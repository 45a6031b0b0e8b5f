#pragma once

#include "TLocalTables.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TSrObject;
class TSrTreeLoaderEx;
class TSrValueListEditor;
struct TItemProp;

// The configuration editor proper: the tree of an object, its sub-objects and collection items on the
// left, the property grid of the selected node on the right and the hint of the selected property
// below it. Items of collections are added, deleted and moved from the tree's popup menu.
class TFrameSrConfig : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameSrConfig(QWidget *parent = nullptr);
    ~TFrameSrConfig() override;

    void LoadLocalTables();
    // Uses the given tables instead of the program's own.
    void SetLocalTables(const TLocalTables &tables);
    const TLocalTables &LocalTables() const { return m_tables; }
    void SetRowHeight(int margin);
    void ShowObject(TSrObject *object, const QString &rootName);
    // Forgets the shown object: empty tree and grid.
    void Clear();

    TSrTreeLoaderEx *TreeLoader() const { return m_loader.get(); }
    QTreeWidgetItem *SelectedNode() const;

    void TreeViewChange();
    void EditorSelectCell(int row);
    void EditorEditButtonClick(int row);
    void PopupMenuTreePopup();
    void MenuItemAddClick();
    void MenuItemDelClick();
    void MenuItemUpClick();
    void MenuItemDownClick();

    QSplitter *SplitterMain = nullptr;
    QTreeWidget *TreeView = nullptr;
    QSplitter *SplitterGrid = nullptr;
    TSrValueListEditor *Editor = nullptr;
    QLabel *StaticTextHint = nullptr;
    QMenu *PopupMenuTree = nullptr;
    QAction *MenuItemAdd = nullptr;
    QAction *MenuItemDel = nullptr;
    QAction *MenuItemUp = nullptr;
    QAction *MenuItemDown = nullptr;

Q_SIGNALS:
    // An item of a collection is about to be deleted: whoever keeps references to it lets go now.
    void itemDeleting(TSrObject *item);
    // An item was added to a collection, deleted from it or moved in it.
    void collectionChanged(TSrObject *collection);

private:
    void editorItemProp(const QString &propName, TItemProp &settings) const;
    void updateMenuItems();
    void moveSelected(int delta);
    void renumberItems(QTreeWidgetItem *parent);
    bool showsObjectUnder(QTreeWidgetItem *node) const;

    std::unique_ptr<TSrTreeLoaderEx> m_loader;
    TLocalTables m_tables;
};
