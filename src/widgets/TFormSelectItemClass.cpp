/*
 * Implements the dialog that picks one entry from a list. Execute loads the entries, selects the
 * first, runs the dialog modally and turns the selection into a row index. OK is enabled only
 * while something is selected, and a double click picks at once. Get reuses, creates with an
 * owner, or keeps an ownerless dialog until application teardown.
 */
#include "TFormSelectItemClass.h"

#include "SrDialogButtons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A dialog made on first use without an owner lives until the application object goes.
std::unique_ptr<TFormSelectItemClass> &ownerless()
{
    static std::unique_ptr<TFormSelectItemClass> dialog;
    return dialog;
}
} // namespace

TFormSelectItemClass::TFormSelectItemClass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelectItemClass"));
    setWindowTitle(QStringLiteral("Выбор типа объекта"));
    setMinimumSize(360, 340);

    auto *layout = new QVBoxLayout(this);
    ListBoxType = new QListWidget(this);
    ListBoxType->setObjectName(QStringLiteral("ListBoxType"));
    ListBoxType->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(ListBoxType);

    AddOkCancelRow(this, layout, QStringLiteral("Ok"), &ButtonOk, &ButtonCancel);

    // A click on OK with nothing selected is ignored, so Execute can rely on a selection after an
    // accept.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        if (ListBoxType->currentRow() >= 0 && !ListBoxType->selectedItems().isEmpty())
            accept();
    });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each selection change updates OK, so clearing the selection disables it.
    connect(ListBoxType, &QListWidget::itemSelectionChanged, this, &TFormSelectItemClass::updateOk);
    connect(ListBoxType, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The double-clicked entry is made current first, so it is the one Execute reports.
        ListBoxType->setCurrentItem(item);
        accept();
    });
}

TFormSelectItemClass *TFormSelectItemClass::Get(QWidget *owner)
{
    if (TFormSelectItemClass *dialog = instance())
        return dialog;
    if (owner)
        return new TFormSelectItemClass(owner);
    ownerless() = std::make_unique<TFormSelectItemClass>();
    // Releases the ownerless dialog while the application object still exists.
    qAddPostRoutine([] { ownerless().reset(); });
    return ownerless().get();
}

void TFormSelectItemClass::updateOk()
{
    ButtonOk->setEnabled(!ListBoxType->selectedItems().isEmpty());
}

void TFormSelectItemClass::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Showing the dialog refreshes OK from the selection the list holds at that moment.
    updateOk();
}

int TFormSelectItemClass::Execute(const QStringList &entries)
{
    ListBoxType->clear();
    ListBoxType->addItems(entries);
    // The first kind is ready to be taken with Enter.
    if (ListBoxType->count() > 0)
        ListBoxType->setCurrentRow(0);
    ListBoxType->setFocus();
    updateOk();
    // Cancel, Escape or closing the window all give -1.
    if (exec() != QDialog::Accepted)
        return -1;
    const auto selected = ListBoxType->selectedItems();
    // With single selection there is at most one selected item; its row is the position in
    // entries, for example 2 for the third entry.
    return selected.isEmpty() ? -1 : ListBoxType->row(selected.front());
}
