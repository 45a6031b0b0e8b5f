/*
 * Tests the class-selection dialog. Constructing it makes it the instance returned by Get().
 * Execute shows the given kinds and returns the chosen row, or -1 on Cancel. Each modal run is
 * driven by a callback registered with onNextModal, which acts on the dialog once it is open. The
 * test checks that OK needs a selection and that a double-click chooses a row.
 */
#include "EditorFixtures.h"
#include "TFormSelectItemClass.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace EditorFix;

TEST(SelectItemClassTest, OkOnlyWithASelectionAndDoubleClickChooses)
{
    TFormSelectItemClass dialog;
    EXPECT_EQ(TFormSelectItemClass::Get(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор типа объекта"));
    EXPECT_EQ(dialog.ButtonOk->text(), QStringLiteral("Ok"));
    EXPECT_GE(dialog.minimumWidth(), 360);
    EXPECT_GE(dialog.minimumHeight(), 340);
    const QStringList kinds{"Порт Modbus RTU", "Порт Modbus TCP"};

    bool okWithoutSelection = true;
    onNextModal([&](QWidget *) {
        dialog.ListBoxType->clearSelection();
        okWithoutSelection = dialog.ButtonOk->isEnabled();
        // The button is disabled, so the click has no effect and the dialog stays open.
        dialog.ButtonOk->click(); // ignored while nothing is chosen
        EXPECT_TRUE(dialog.isVisible());
        dialog.ListBoxType->setCurrentRow(1);
        EXPECT_TRUE(dialog.ButtonOk->isEnabled());
        dialog.ButtonOk->click();
    });
    EXPECT_EQ(dialog.Execute(kinds), 1);
    EXPECT_FALSE(okWithoutSelection);

    onNextModal([&](QWidget *) {
        QListWidgetItem *first = dialog.ListBoxType->item(0);
        Q_EMIT dialog.ListBoxType->itemDoubleClicked(first);
    });
    EXPECT_EQ(dialog.Execute(kinds), 0);

    onNextModal([&](QWidget *) { dialog.ButtonCancel->click(); });
    EXPECT_EQ(dialog.Execute(kinds), -1);
    // After three runs with two kinds the list still holds two items, so each Execute refills the
    // list rather than adding to it.
    EXPECT_EQ(dialog.ListBoxType->count(), 2);
}
