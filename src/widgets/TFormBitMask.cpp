/*
 * Implements the bit-mask dialog. Get returns an existing dialog or makes one, and EditBitMask
 * fills the check list from the names and the value, runs the dialog modally, and on OK rebuilds
 * the value from the ticks. An ownerless dialog is kept in a function-local static and released by
 * a post routine.
 */
#include "TFormBitMask.h"

#include "SrDialogButtons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {
// A 64-bit value has no bit beyond 63.
constexpr int kMaxBits = 63;

// A dialog made on first use without an owner lives until the application object goes.
std::unique_ptr<TFormBitMask> &ownerless()
{
    // Holds the dialog made without an owner; it is never replaced once set, because Get returns
    // instance() first.
    static std::unique_ptr<TFormBitMask> dialog;
    return dialog;
}
} // namespace

TFormBitMask::TFormBitMask(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBitMask"));
    setWindowTitle(QStringLiteral("Маска"));
    setMinimumSize(260, 300);
    resize(300, 360);

    auto *layout = new QVBoxLayout(this);
    CheckListBoxBits = new QListWidget(this);
    CheckListBoxBits->setObjectName(QStringLiteral("CheckListBoxBits"));
    layout->addWidget(CheckListBoxBits);
    // Space ticks the current entry; a double click does too.
    connect(CheckListBoxBits, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    AddOkCancelRow(this, layout, QStringLiteral("OK"), &ButtonOk, &ButtonCancel);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormBitMask *TFormBitMask::Get(QWidget *owner)
{
    if (TFormBitMask *dialog = instance())
        return dialog;
    // A dialog with an owner is deleted by Qt together with that owner.
    if (owner)
        return new TFormBitMask(owner);
    ownerless() = std::make_unique<TFormBitMask>();
    // The post routine runs while the application object is still being torn down, so the widget
    // is deleted before QApplication is gone.
    qAddPostRoutine([] { ownerless().reset(); });
    return ownerless().get();
}

int TFormBitMask::EditBitMask(qint64 &value, const QString &caption, const QString &bitNames)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Маска") : caption);
    CheckListBoxBits->clear();
    // An empty string gives no rows at all, where split would give one empty name.
    const QStringList names = bitNames.isEmpty() ? QStringList() : bitNames.split(QLatin1Char(';'));
    const auto bits = static_cast<quint64>(value);
    // At most 63 names are shown, so bits 0 to 62 can be edited.
    for (int i = 0; i < names.size() && i < kMaxBits; ++i) {
        auto *item = new QListWidgetItem(names[i], CheckListBoxBits);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The shift binds tighter than the bitwise AND, so this tests bit i of the value.
        item->setCheckState(bits >> i & 1u ? Qt::Checked : Qt::Unchecked);
    }
    if (CheckListBoxBits->count() > 0)
        CheckListBoxBits->setCurrentRow(0);
    CheckListBoxBits->setFocus();
    const int result = exec();
    if (result == QDialog::Accepted) {
        quint64 out = 0;
        // The result starts from zero, so every bit without a row is cleared. For example, value
        // 0x13 with two names, both ticked, becomes 0x3.
        for (int i = 0; i < CheckListBoxBits->count(); ++i)
            if (CheckListBoxBits->item(i)->checkState() == Qt::Checked)
                out |= quint64(1) << i;
        value = static_cast<qint64>(out);
    }
    // On Cancel, value is left exactly as it came in.
    return result;
}
