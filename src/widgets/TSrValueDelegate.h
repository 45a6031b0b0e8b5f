#pragma once

#include <QStyledItemDelegate>

class TSrValueListEditor;

// Cell editors of the property grid: drop-down lists for enumerations, colours and pick lists, a
// field with a "..." button for values edited through a dialog, a masked field for passwords and a
// plain field otherwise. Confirming an editor applies its text to the object through the grid.
class TSrValueDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TSrValueDelegate(TSrValueListEditor *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    TSrValueListEditor *m_grid;
};
