/*
 * Supplies the editors for the grid's value column and picks the widget from the row's TItemProp
 * settings. setEditorData fills the editor from the cell's edit text. setModelData hands the
 * result to the grid's DoOnValidate instead of writing to the model, so the grid applies the value
 * to the object. initStyleOption replaces the painted text of masked rows with the grid's bullet
 * text.
 */
#include "TSrValueDelegate.h"

#include "TSrEllipsisEdit.h"
#include "TSrValueListEditor.h"

#include <QComboBox>
#include <QLineEdit>

TSrValueDelegate::TSrValueDelegate(TSrValueListEditor *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *TSrValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    const int row = index.row();
    const TItemProp &settings = m_grid->ItemPropAt(row);
    // Returning null keeps a read-only row from opening any editor.
    if (settings.ReadOnly)
        return nullptr;
    // The const override still needs a non-const delegate to emit commitData and closeEditor from
    // the lambda.
    auto *self = const_cast<TSrValueDelegate *>(this);
    switch (settings.EditStyle) {
    case TItemProp::esPickList: {
        auto *combo = new QComboBox(parent);
        // Only a pick list that is not restricted to its entries accepts typed text.
        combo->setEditable(!settings.PickListOnly);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(20);
        combo->addItems(settings.PickList);
        // Picking an entry is the confirmation.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            Q_EMIT self->commitData(combo);
            Q_EMIT self->closeEditor(combo);
        });
        return combo;
    }
    case TItemProp::esEllipsis: {
        auto *edit = new TSrEllipsisEdit(parent);
        edit->setFrame(false);
        connect(edit, &TSrEllipsisEdit::ellipsisClicked, m_grid,
                [grid = m_grid, row] { Q_EMIT grid->editButtonClicked(row); });
        return edit;
    }
    default: {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (settings.Masked)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    }
    }
}

void TSrValueDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The match ignores case, so a cell text that differs from an entry only in case still
        // selects that entry.
        const int i = combo->findText(text, Qt::MatchFixedString);
        // An editable list shows the cell text even when no entry matches; when an entry does
        // match, it is then selected.
        if (combo->isEditable())
            combo->setEditText(text);
        if (i >= 0)
            combo->setCurrentIndex(i);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // A password is never put back into a field: typing replaces it, leaving the field keeps it.
        edit->setText(m_grid->ItemPropAt(index.row()).Masked ? QString() : text);
        // Clearing the modified flag lets setModelData tell typing apart from a text that was only
        // put back.
        edit->setModified(false);
        edit->selectAll();
    }
}

void TSrValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The combo text goes without the modified flag, so DoOnValidate applies it only when it
        // differs from the cell.
        m_grid->DoOnValidate(index.row(), combo->currentText());
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // The field of a password starts empty, so only typing in it says anything.
        if (m_grid->ItemPropAt(index.row()).Masked && !edit->isModified())
            return;
        // A field the user typed in is applied even when its text equals the cell text.
        m_grid->DoOnValidate(index.row(), edit->text(), edit->isModified());
    }
}

void TSrValueDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Only the painted text changes; the cell keeps its real text, which DisplayTextAt turns into
    // bullets when it is not empty.
    if (m_grid->ItemPropAt(index.row()).Masked)
        option->text = m_grid->DisplayTextAt(index.row());
}
