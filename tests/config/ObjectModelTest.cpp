/*
 * Tests of the object model: a derived class's property list keeps its ancestor's names in their
 * places and appends new ones, a collection frees an item before firing its delete event, and
 * label lookup turns a label into a class ignoring case but turns a class back into a label only
 * for that exact class. Add events pass the new item as sender, while delete events pass the
 * collection itself.
 */
#include "ConfigTestObjects.h"

#include <gtest/gtest.h>

namespace {
// A conveyor that reports its own destruction.
class TTracedConv : public TTestConv
{
public:
    // Keeps only the flag's address, so the caller's flag must outlive this object because the
    // destructor writes through it.
    explicit TTracedConv(bool *freed) : m_freed(freed) {}
    ~TTracedConv() override { *m_freed = true; }

private:
    bool *m_freed;
};

// Derived from a class of the label table but not in it: gets the label for unknown classes.
class TTestConvSub : public TTestConv
{
    SR_CLASS(TTestConvSub)
};

const TPropList &TTestConvSub::staticProperties()
{
    // A copy of the ancestor's list with nothing added, so only the class name tells this class
    // apart from TTestConv.
    static const TPropList list(TTestConv::staticProperties());
    return list;
}
} // namespace

TEST(ObjectModel, PropertyListsKeepAncestorPositions)
{
    QStringList names;
    for (const TPropInfo &p : TTestKindsEx::staticProperties())
        names << p.name;
    QStringList base;
    for (const TPropInfo &p : TTestKinds::staticProperties())
        base << p.name;
    // The redeclared Count keeps its ancestor's slot, so Extra is the only new name and comes
    // last.
    EXPECT_EQ(names, base + QStringList{"Extra"});
    // Same name, different declared default: 4 in the subclass, 3 in the ancestor.
    EXPECT_EQ(TTestKindsEx::staticProperties().find("Count")->defaultValue, 4);
    EXPECT_EQ(TTestKinds::staticProperties().find("Count")->defaultValue, 3);
}

TEST(ObjectModel, DeleteFreesBeforeTellingTheCollection)
{
    TTestConvs list;
    bool freed = false;
    list.Add(std::make_unique<TTracedConv>(&freed));
    TSrObject *second = list.AddObjectItem("conveyer");
    std::vector<void *> added, deleted;
    bool freedWhenTold = false;
    // The handlers are set only after two items exist, so only the third addition is recorded.
    list.OnAddItem = [&](void *sender) { added.push_back(sender); };
    list.OnDeleteItem = [&](void *sender) {
        deleted.push_back(sender);
        // Records whether the destructor had already run at the moment the event fires.
        freedWhenTold = freed;
    };
    TSrObject *third = list.AddObjectItem("summator");
    EXPECT_EQ(added, std::vector<void *>{third});

    list.Delete(0);
    EXPECT_TRUE(freedWhenTold);
    EXPECT_EQ(deleted, std::vector<void *>{&list});
    // Deleting index 0 shifts the second item down to index 0.
    EXPECT_EQ(list.IndexOf(second), 0);

    TTestConv stranger;
    list.DeleteItem(&stranger); // not in the list: nothing happens
    EXPECT_EQ(list.Count(), 2);
    // Moves the summator from index 1 to the front.
    list.Move(1, 0);
    EXPECT_EQ(list.GetObjectItem(0), third);
    EXPECT_THROW(list.GetObjectItem(2), std::out_of_range);
    EXPECT_THROW(list.GetObjectItem(-1), std::out_of_range);

    list.Clear(); // no event
    EXPECT_EQ(deleted.size(), 1u);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjectModel, LabelsMatchIgnoringCaseAndClassesExactly)
{
    TTestConvs list;
    struct Case
    {
        const char *label;
        const char *className;
    };
    // An empty or unknown label falls back to the plain conveyor class rather than failing.
    for (const Case &c : {Case{"summator", "TTestSumm"}, Case{"SUMMATOR", "TTestSumm"},
                          Case{"Conveyer", "TTestConv"}, Case{"", "TTestConv"}, Case{"pump", "TTestConv"}}) {
        EXPECT_EQ(list.AddObjectItem(c.label)->className(), QString::fromLatin1(c.className)) << c.label;
    }
    TTestSumm summ;
    TTestConvSub sub;
    EXPECT_EQ(list.GetItemLabel(&summ), QStringLiteral("summator"));
    EXPECT_EQ(list.GetItemLabel(&sub), QString()); // a subclass is not its ancestor's label
    QStringList labels{"stale"};
    // The list's previous contents are replaced by the table's labels in table order, and a null
    // list is accepted.
    list.FillItemLabels(&labels);
    EXPECT_EQ(labels, (QStringList{"conveyer", "summator"}));
    list.FillItemLabels(nullptr);

    TSrCollection plain;
    // A base collection has no label table, so every label makes a plain TSrObject and no class
    // has a label.
    EXPECT_EQ(plain.AddObjectItem("anything")->className(), QStringLiteral("TSrObject"));
    EXPECT_EQ(plain.GetItemLabel(&summ), QString());
}
