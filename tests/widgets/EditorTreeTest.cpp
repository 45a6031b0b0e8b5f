/*
 * Drives the configuration frame on a fixture plant with two typed devices and two plain channels.
 * It checks tree building, selection, the popup's add, delete and move commands, and the bit-mask
 * and pick-list editors. Message boxes go to a hook that records each request and returns the
 * fixture's current reply, so a test sets the reply before triggering a command. Modal dialogs are
 * handled by a callback registered before the action that opens them. After deletions, every
 * object still referenced by tree nodes or the grid is checked against the live objects.
 */
#include "EditorFixtures.h"
#include "TFormBitMask.h"
#include "TFormSelectItemClass.h"
#include "TFrameSrConfig.h"
#include "TMsgBox.h"
#include "TSrEllipsisEdit.h"
#include "TSrTreeLoaderEx.h"
#include "TSrValueListEditor.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace EditorFix;

namespace {
// Texts of the direct children only, in tree order.
QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// First direct child whose text matches exactly, or null; nodes are found by their translated
// texts, so a changed table entry makes these lookups fail.
QTreeWidgetItem *childNamed(QTreeWidgetItem *node, const QString &text)
{
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text)
            return node->child(i);
    return nullptr;
}

// Pre-order list of the objects behind a subtree, the node's own object included.
void collectObjects(const QTreeWidgetItem *node, QList<TSrObject *> *out)
{
    out->append(TSrTreeLoader::NodeObject(node));
    for (int i = 0; i < node->childCount(); ++i)
        collectObjects(node->child(i), out);
}

class EditorTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the message box with a recorder: each request is kept in questions and answered
        // with reply.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            questions.append(r);
            return reply;
        });
        // The labels differ in letter case, yet both resolve to their classes, as the item texts
        // checked later show.
        plant.Devices()->AddObjectItem(QStringLiteral("pump"));
        plant.Devices()->AddObjectItem(QStringLiteral("VALVE"));
        plant.Channels()->add()->Number = 1;
        plant.Channels()->add()->Number = 2;
        // Set before ShowObject, so the tree is built with translated texts.
        frame.SetLocalTables(fixtureTables());
        frame.resize(700, 500);
        frame.show();
        frame.ShowObject(&plant, QStringLiteral("Plant"));
    }
    // Clears the hook so it does not outlive this fixture's questions and reply.
    void TearDown() override { TMsgBox::setAnswerer({}); }

    QTreeWidgetItem *root() const { return frame.TreeView->topLevelItem(0); }
    QTreeWidgetItem *node(const QString &text) const { return childNamed(root(), text); }
    // Makes the node current and then runs the popup handler, which sets the menu items'
    // visibility and enabled state checked by the tests.
    void select(QTreeWidgetItem *n)
    {
        ASSERT_NE(n, nullptr);
        frame.TreeView->setCurrentItem(n);
        frame.PopupMenuTreePopup();
    }
    // Every object the tree and the grid refer to is still alive.
    void expectNoFreedReferences() const
    {
        QList<TSrObject *> objects;
        for (int i = 0; i < frame.TreeView->topLevelItemCount(); ++i)
            collectObjects(frame.TreeView->topLevelItem(i), &objects);
        for (TSrObject *o : objects)
            EXPECT_TRUE(liveObjects().contains(o) || o == &plant);
        // An emptied grid has no current object and is skipped.
        if (TSrObject *shown = frame.Editor->CurObj()) {
            EXPECT_TRUE(liveObjects().contains(shown));
        }
    }

    TFixPlant plant;
    TFrameSrConfig frame;
    QList<TMsgBox::Request> questions;
    QMessageBox::StandardButton reply = QMessageBox::Yes;
};
} // namespace

TEST_F(EditorTreeTest, TreeShowsObjectsCollectionsAndItemsExpandedWithRootSelected)
{
    ASSERT_EQ(frame.TreeView->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("Предприятие"));
    // "Hidden" is "-" in the object names: neither it nor its Inner font are reachable.
    EXPECT_EQ(childTexts(root()), QStringList({"Главное устройство", "Устройства", "Каналы"}));
    EXPECT_EQ(childTexts(node("Главное устройство")), QStringList{"Шрифт"});
    EXPECT_EQ(childTexts(node("Устройства")), QStringList({"Насос 1 : насос", "Задвижка 2 : задвижка"}));
    EXPECT_EQ(childTexts(node("Каналы")), QStringList({"Канал 1", "Канал 2"}));
    EXPECT_EQ(childTexts(node("Устройства")->child(0)), QStringList{"Шрифт"});
    // Node-to-object links are checked by identity, not only by text.
    EXPECT_EQ(TSrTreeLoader::NodeObject(node("Каналы")->child(1)), plant.Channels()->item(1));

    EXPECT_TRUE(root()->isExpanded());
    EXPECT_TRUE(node("Устройства")->child(1)->isExpanded());
    // Right after ShowObject the root is current, and its properties fill the grid, starting with
    // the translated title.
    EXPECT_EQ(frame.TreeView->currentItem(), root());
    EXPECT_EQ(frame.Editor->CurObj(), &plant);
    EXPECT_EQ(frame.Editor->KeyTextAt(0), QStringLiteral("Название"));
    // The root's text cannot be edited in place.
    EXPECT_FALSE(root()->flags() & Qt::ItemIsEditable);
}

TEST_F(EditorTreeTest, LoaderWithNodeForItemsPutsItemsUnderTheirCollectionClass)
{
    QTreeWidget tree;
    TSrTreeLoaderEx loader(&tree);
    loader.LocalNames() = fixtureTables().Objects;
    // A line for the plain collection's class makes the loader insert a node with that name
    // between the collection and its items.
    loader.LocalNames().set(QStringLiteral("TFixChannels"), QStringLiteral("Список каналов"));
    auto *top = loader.AddNode(nullptr, loader.Translate(QStringLiteral("Channels")), plant.Channels());
    loader.FillObjectNode(plant.Channels(), top);
    ASSERT_EQ(childTexts(top), QStringList{"Список каналов"});
    EXPECT_EQ(childTexts(top->child(0)), QStringList({"Канал 1", "Канал 2"}));
    // Unknown names fall back to the "default" line, or to the name itself.
    EXPECT_EQ(loader.Translate(QStringLiteral("Nothing")), QStringLiteral("Nothing"));
    loader.LocalNames().set(QStringLiteral("default"), QStringLiteral("Объект"));
    EXPECT_EQ(loader.Translate(QStringLiteral("Nothing")), QStringLiteral("Объект"));
}

TEST_F(EditorTreeTest, SelectingNodesShowsTheirPropertiesAndHints)
{
    select(node("Главное устройство"));
    EXPECT_EQ(frame.Editor->CurObj(), plant.Main());
    EXPECT_TRUE(frame.Editor->isEnabled());
    // Moving to a value cell shows that row's hint below the grid.
    frame.Editor->setCurrentCell(frame.Editor->RowOf(QStringLiteral("Count")), 1);
    EXPECT_EQ(frame.StaticTextHint->text(), QStringLiteral("Число от 0 до 255"));
    // A collection has no scalar properties: the grid is empty and disabled, the hint cleared.
    select(node("Устройства"));
    EXPECT_EQ(frame.Editor->rowCount(), 0);
    EXPECT_FALSE(frame.Editor->isEnabled());
    EXPECT_TRUE(frame.StaticTextHint->text().isEmpty());
}

TEST_F(EditorTreeTest, PopupOffersAddOnCollectionsAndDeleteOnTheirItems)
{
    // Each case names a node and whether Add and Delete must be visible; only collections offer
    // Add, only their direct items offer Delete.
    struct Case
    {
        QTreeWidgetItem *node;
        bool add, del;
    } cases[] = {
        {root(), false, false},
        {node("Главное устройство"), false, false},
        {node("Устройства"), true, false},
        {node("Каналы"), true, false},
        {node("Устройства")->child(0), false, true},
        {node("Каналы")->child(1), false, true},
        {node("Устройства")->child(0)->child(0), false, false}, // the font of an item
    };
    for (const Case &c : cases) {
        select(c.node);
        EXPECT_EQ(frame.MenuItemAdd->isVisible(), c.add) << c.node->text(0).toStdString();
        EXPECT_EQ(frame.MenuItemDel->isVisible(), c.del) << c.node->text(0).toStdString();
    }
}

TEST_F(EditorTreeTest, ItemAddedByClassLabelAndDeletedAgain)
{
    QTreeWidgetItem *devices = node("Устройства");
    select(devices);
    QStringList offered;
    // Registered before the trigger because the class dialog is modal; it records the offered
    // labels, picks the second and confirms.
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormSelectItemClass *>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->ListBoxType->count(); ++i)
            offered << dialog->ListBoxType->item(i)->text();
        dialog->ListBoxType->setCurrentRow(1);
        dialog->ButtonOk->click();
    });
    frame.MenuItemAdd->trigger();
    // Row 1 is задвижка, so the new item is a valve appended as the third.
    EXPECT_EQ(offered, QStringList({"насос", "задвижка"}));
    ASSERT_EQ(plant.Devices()->Count(), 3);
    TSrObject *added = plant.Devices()->GetObjectItem(2);
    EXPECT_EQ(added->className(), QStringLiteral("TFixValve"));
    ASSERT_EQ(devices->childCount(), 3);
    // Node texts are numbered by position, so the third item reads 3.
    EXPECT_EQ(devices->child(2)->text(0), QStringLiteral("Задвижка 3 : задвижка"));
    EXPECT_EQ(frame.TreeView->currentItem(), devices->child(2));
    EXPECT_TRUE(devices->child(2)->isExpanded());
    EXPECT_EQ(frame.Editor->CurObj(), added);
    EXPECT_TRUE(questions.isEmpty()); // a typed collection asks through the class dialog only

    QList<TSrObject *> announced;
    // Connected before deleting; the signal must fire once, for the removed item, and only after a
    // Yes.
    QObject::connect(&frame, &TFrameSrConfig::itemDeleting, [&](TSrObject *o) { announced << o; });
    // With No the question is still asked and recorded, but the collection is unchanged.
    reply = QMessageBox::No;
    frame.MenuItemDel->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text, QStringLiteral("Удалить «Задвижка 3 : задвижка»?"));
    EXPECT_EQ(questions[0].caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(questions[0].icon, QMessageBox::Question);
    EXPECT_EQ(plant.Devices()->Count(), 3);

    reply = QMessageBox::Yes;
    frame.MenuItemDel->trigger();
    EXPECT_EQ(announced, QList<TSrObject *>{added});
    EXPECT_EQ(plant.Devices()->Count(), 2);
    // The item is freed, not just detached, so no node or grid may still point at it.
    EXPECT_FALSE(liveObjects().contains(added));
    EXPECT_EQ(devices->childCount(), 2);
    expectNoFreedReferences();
}

TEST_F(EditorTreeTest, DeletingTheShownItemLeavesNoReferenceAndRenumbers)
{
    QTreeWidgetItem *devices = node("Устройства");
    TSrObject *first = plant.Devices()->GetObjectItem(0);
    select(devices->child(0));
    EXPECT_EQ(frame.Editor->CurObj(), first);
    // An edit is open on the item when it goes.
    frame.Editor->EditRow(frame.Editor->RowOf(QStringLiteral("Title")));
    // The open editor belongs to the deleted item; the grid must switch away before the item is
    // freed.
    frame.MenuItemDel->trigger();
    EXPECT_FALSE(liveObjects().contains(first));
    EXPECT_NE(frame.Editor->CurObj(), first);
    expectNoFreedReferences();
    // The remaining valve moves to position one and its node text is renumbered.
    EXPECT_EQ(childTexts(devices), QStringList{"Задвижка 1 : задвижка"});
    // Refreshing afterward must not touch the freed object.
    frame.Editor->RefreshValues();

    // Deleting the last item moves the selection to its collection.
    select(devices->child(0));
    frame.MenuItemDel->trigger();
    EXPECT_EQ(plant.Devices()->Count(), 0);
    EXPECT_EQ(frame.TreeView->currentItem(), devices);
    expectNoFreedReferences();
}

TEST_F(EditorTreeTest, PlainCollectionAsksBeforeAddingAndItemsMove)
{
    QTreeWidgetItem *channels = node("Каналы");
    select(channels);
    // Unlike typed collections, plain ones confirm before adding; a No leaves the count at two.
    reply = QMessageBox::No;
    frame.MenuItemAdd->trigger();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text, QStringLiteral("Добавить элемент в список «Каналы»?"));
    EXPECT_EQ(questions[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(plant.Channels()->Count(), 2);

    reply = QMessageBox::Yes;
    frame.MenuItemAdd->trigger();
    ASSERT_EQ(plant.Channels()->Count(), 3);
    EXPECT_EQ(childTexts(channels), QStringList({"Канал 1", "Канал 2", "Канал 3"}));
    // The new item becomes the grid's current object.
    EXPECT_EQ(frame.Editor->CurObj(), plant.Channels()->item(2));

    TFixChannel *first = plant.Channels()->item(0);
    select(channels->child(0));
    // Move up is disabled on the first item and move down on the last.
    EXPECT_FALSE(frame.MenuItemUp->isEnabled());
    // Moving swaps the item with its neighbour in the collection and in the tree; the node keeps
    // its object but takes the text of its new position, and the selection follows it.
    frame.MenuItemDown->trigger();
    EXPECT_EQ(plant.Channels()->item(1), first);
    EXPECT_EQ(TSrTreeLoader::NodeObject(channels->child(1)), first);
    EXPECT_EQ(channels->child(1)->text(0), QStringLiteral("Канал 2"));
    EXPECT_EQ(frame.TreeView->currentItem(), channels->child(1));
    EXPECT_EQ(frame.Editor->CurObj(), first);

    select(channels->child(2));
    EXPECT_FALSE(frame.MenuItemDown->isEnabled());
    frame.MenuItemDel->trigger();
    EXPECT_EQ(plant.Channels()->Count(), 2);
    expectNoFreedReferences();
}

TEST_F(EditorTreeTest, TypedItemsMoveWithTheirLabels)
{
    QTreeWidgetItem *devices = node("Устройства");
    select(devices->child(1));
    frame.MenuItemUp->trigger();
    // The valve's class label moves with it, both texts renumber by position, and the moved node
    // stays expanded.
    EXPECT_EQ(plant.Devices()->GetObjectItem(0)->className(), QStringLiteral("TFixValve"));
    EXPECT_EQ(childTexts(devices), QStringList({"Задвижка 1 : задвижка", "Насос 2 : насос"}));
    EXPECT_TRUE(devices->child(0)->isExpanded());
}

// One run of the bit dialog: the starting value, the entry to toggle, whether OK or Cancel closes
// it, the resulting value, and the ticks seen when it opened.
struct MaskCase
{
    qint64 start;
    int tick; // entry to toggle in the dialog, -1 for none
    bool ok;
    qint64 expected;
    QList<bool> ticked; // as the dialog opened
};

class EditorBitMaskTest : public EditorTreeTest, public ::testing::WithParamInterface<MaskCase>
{
};

TEST_P(EditorBitMaskTest, IntegerEditedThroughTheBitDialog)
{
    const MaskCase &c = GetParam();
    // Set before selecting, so the grid reads the start value when the node is shown.
    plant.Main()->Alarms = static_cast<int>(c.start);
    select(node("Главное устройство"));
    const int row = frame.Editor->RowOf(QStringLiteral("Alarms"));
    EXPECT_EQ(frame.Editor->ItemPropAt(row).EditStyle, TItemProp::esEllipsis);
    // Opens the in-place editor; the bit dialog is reached through its ellipsis action.
    frame.Editor->EditRow(row);
    auto *field = qobject_cast<TSrEllipsisEdit *>(frame.Editor->ActiveEditor());
    ASSERT_NE(field, nullptr);
    QList<bool> ticked;
    QString caption;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormBitMask *>(modal);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        for (int i = 0; i < dialog->CheckListBoxBits->count(); ++i)
            ticked << (dialog->CheckListBoxBits->item(i)->checkState() == Qt::Checked);
        if (c.tick >= 0) {
            QListWidgetItem *item = dialog->CheckListBoxBits->item(c.tick);
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        (c.ok ? dialog->ButtonOk : dialog->ButtonCancel)->click();
    });
    field->EllipsisAction()->trigger();
    EXPECT_EQ(caption, QStringLiteral("Аварии"));
    EXPECT_EQ(ticked, c.ticked);
    // Both the object and the grid row must show the result.
    EXPECT_EQ(plant.Main()->Alarms, c.expected);
    EXPECT_EQ(frame.Editor->ValueAt(row), QString::number(c.expected));
}

// The dialog lists four named entries. 0x13 has bits 0, 1 and 4 set, so OK without changes gives
// 3; toggling entry 3 adds 8, giving 11; Cancel keeps 0x13; from 0, ticking entry 2 gives 4.
INSTANTIATE_TEST_SUITE_P(Bits, EditorBitMaskTest,
                         ::testing::Values(
                             // bit 4 has no name: OK without changes keeps only the named bits
                             MaskCase{0x13, -1, true, 3, {true, true, false, false}},
                             MaskCase{0x13, 3, true, 11, {true, true, false, false}},
                             MaskCase{0x13, 3, false, 0x13, {true, true, false, false}},
                             MaskCase{0, 2, true, 4, {false, false, false, false}}));

TEST_F(EditorTreeTest, FontStyleSetIsTickedInTheBitDialog)
{
    select(node("Главное устройство")->child(0));
    ASSERT_EQ(frame.Editor->CurObj(), plant.Main()->Font());
    // Set directly on the font, so RefreshValues is needed for the grid to read it before the
    // dialog opens.
    plant.Main()->Font()->Style = 2; // fsItalic
    frame.Editor->RefreshValues();
    const int row = frame.Editor->RowOf(QStringLiteral("Style"));
    QStringList names;
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<TFormBitMask *>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->CheckListBoxBits->count(); ++i)
            names << dialog->CheckListBoxBits->item(i)->text();
        dialog->CheckListBoxBits->item(0)->setCheckState(Qt::Checked);
        dialog->ButtonOk->click();
    });
    // Here the dialog opens through the frame's edit-button handler, not through the editor's
    // ellipsis action.
    frame.EditorEditButtonClick(row);
    // Members with no text in the enumeration table keep their internal names in the dialog.
    EXPECT_EQ(names, QStringList({"Жирный", "Курсив", "fsUnderline", "fsStrikeOut"}));
    // The style was 2; ticking the first entry adds bit 0, giving 3.
    EXPECT_EQ(plant.Main()->Font()->Style, 3);
    // Shown by the members' texts, as the dialog shows them.
    EXPECT_EQ(frame.Editor->ValueAt(row), QStringLiteral("Жирный,Курсив"));
}

TEST_F(EditorTreeTest, PickListFromTheTableAndRowHeight)
{
    select(node("Главное устройство"));
    const TItemProp &title = frame.Editor->ItemPropAt(frame.Editor->RowOf(QStringLiteral("Title")));
    // The title row offers a pick list from the table but still accepts typed text.
    EXPECT_EQ(title.EditStyle, TItemProp::esPickList);
    EXPECT_FALSE(title.PickListOnly);
    EXPECT_EQ(title.PickList, QStringList({"Первый", "Второй"}));
    // With 4, each row is 8 pixels taller than a sample text in the grid's font.
    frame.SetRowHeight(4);
    EXPECT_EQ(frame.Editor->rowHeight(0),
              8 + frame.Editor->fontMetrics().boundingRect(QStringLiteral("AQ,9")).height());
}
