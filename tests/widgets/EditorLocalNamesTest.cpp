// The shipped name tables against the real configuration classes: whatever the service engineer can
// reach in the editor (the main settings, the field, the plant) is shown under a Russian name, and no row
// of the tables names a class or property that does not exist.
#include "PopulateEveryClass.h"
#include "TArmTabCollection.h"
#include "TColorNames.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TFrameSrConfig.h"
#include "TLocalNames.h"
#include "TLocalTables.h"
#include "TMainConfig.h"
#include "TRptReport.h"
#include "TSrCollection.h"
#include "TSrPlainCollection.h"
#include "TSrTreeLoaderEx.h"
#include "TSrValueListEditor.h"
#include "TStaff.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Properties an engineer must not edit by hand: the operator's check value follows from Rights.
const QSet<QString> kHidden{QStringLiteral("TOperator.Checksum")};
// Root names the windows pass to the editor.
const QStringList kRootNames{QStringLiteral("MainConfig"), QStringLiteral("Field"), QStringLiteral("Plant"),
                             QStringLiteral("Tabs")};

// What a walk met: the properties of every class, the labels of the typed collections and the members
// of every enumeration, set and boolean.
struct Met
{
    QHash<QString, QSet<QString>> props; // class -> property names
    QSet<QString> labels;
    QSet<QString> collectionClasses; // plain collections name their items' class in the tree
    QSet<QString> members;

    bool hasProperty(const QString &name) const
    {
        for (const auto &names : props)
            if (names.contains(name))
                return true;
        return false;
    }
};

void collect(TSrObject *object, Met *met)
{
    // Looked up at each insert: the recursion below adds classes and so may move the hash's nodes.
    const QString className = object->className();
    met->props[className];
    for (const TPropInfo &prop : object->properties()) {
        met->props[className].insert(prop.name);
        for (const QString &m : prop.members)
            met->members.insert(m);
        if (prop.kind == TPropKind::Object && prop.getObject)
            if (TSrObject *sub = prop.getObject(*object))
                collect(sub, met);
    }
    if (TSrCollection *typed = object->asTypedCollection()) {
        QStringList labels;
        typed->FillItemLabels(&labels);
        for (const QString &label : labels)
            met->labels.insert(label);
        for (int i = 0; i < typed->Count(); ++i)
            collect(typed->GetObjectItem(i), met);
    }
    if (TSrPlainCollection *plain = object->asPlainCollection()) {
        met->collectionClasses.insert(plain->itemClassName());
        for (int i = 0; i < plain->Count(); ++i)
            collect(plain->itemAt(i), met);
    }
}

// Keys of a built-in table as written, in file order.
QStringList tableKeys(TLocalTables::TTable table)
{
    QFile file(QStringLiteral(":/") + TLocalTables::resourceName(table));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    const QString text = TLocalNames::decode(file.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            keys << line.left(eq);
    }
    return keys;
}

class EditorLocalNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tables.loadResources());
        for (const Root &root : roots()) {
            ConfigTest::PopulateEveryClass(root.object);
            collect(root.object, &met);
        }
        // The workspace's rows are checked node by node in WorkspaceLocalNamesTest.cpp.
        ConfigTest::PopulateEveryClass(&tabs);
        collect(&tabs, &met);
    }

    struct Root
    {
        QString name;
        TSrObject *object;
    };
    std::vector<Root> roots()
    {
        return {{QStringLiteral("MainConfig"), &mainConfig},
                {QStringLiteral("Field"), &field},
                {QStringLiteral("Plant"), &plant},
                {QStringLiteral("TRptReport"), &report}};
    }

    // Checks one tree node and everything below it, as the editor shows them.
    void checkNode(TFrameSrConfig &frame, QTreeWidgetItem *node)
    {
        TSrObject *object = TSrTreeLoader::NodeObject(node);
        ASSERT_NE(object, nullptr);
        const QString cls = object->className();
        SCOPED_TRACE(node->text(0).toStdString() + " (" + cls.toStdString() + ")");
        metInTree.insert(cls);
        EXPECT_TRUE(tables.Objects.contains(cls)) << "no tree text for the class";
        if (TSrCollection *typed = object->asTypedCollection()) {
            QStringList labels;
            typed->FillItemLabels(&labels);
            for (const QString &label : labels)
                EXPECT_TRUE(tables.Objects.contains(label)) << "no text for label " << label.toStdString();
        }
        if (TSrPlainCollection *plain = object->asPlainCollection()) {
            EXPECT_TRUE(tables.Objects.contains(plain->itemClassName()));
        }

        frame.TreeView->setCurrentItem(node);
        frame.TreeViewChange();
        TSrValueListEditor *grid = frame.Editor;
        ASSERT_EQ(grid->CurObj(), object);
        for (const TPropInfo &prop : object->properties()) {
            const QString qualified = cls + QLatin1Char('.') + prop.name;
            const std::string where = qualified.toStdString();
            if (prop.kind == TPropKind::Object) {
                EXPECT_TRUE(tables.Objects.contains(prop.name)) << where;
                EXPECT_NE(frame.TreeLoader()->Translate(prop.name).toStdString(), "-") << where;
                continue;
            }
            const QString text = grid->Translate(cls, prop.name);
            const int row = grid->RowOf(prop.name);
            if (text == QLatin1String("-")) {
                EXPECT_TRUE(kHidden.contains(qualified)) << where << " is hidden";
                EXPECT_EQ(row, -1) << where;
                continue;
            }
            EXPECT_TRUE(tables.Props.contains(qualified) || tables.Props.contains(prop.name))
                << where << " shows its internal name";
            EXPECT_NE(text.toStdString(), prop.name.toStdString()) << where;
            ASSERT_GE(row, 0) << where << " has no row";
            EXPECT_EQ(grid->KeyTextAt(row).toStdString(), text.toStdString()) << where;
            EXPECT_FALSE(grid->GetPropHint(row).isEmpty()) << where << " has no hint";
            if (prop.kind == TPropKind::Enumeration || prop.kind == TPropKind::Boolean)
                for (const QString &member : prop.members) {
                    const QString shown = grid->TranslateEnum(member);
                    EXPECT_NE(shown.toStdString(), member.toStdString()) << where;
                    EXPECT_EQ(grid->TranslateEnum(shown).toStdString(), member.toStdString()) << where;
                }
        }
        for (int i = 0; i < node->childCount(); ++i)
            checkNode(frame, node->child(i));
    }

    TLocalTables tables;
    TMainConfig mainConfig;
    TConvField field;
    TConvPlant plant;
    TRptReport report; // the report designer's grid shows its pages, bands and objects
    TArmTabCollection tabs;
    Met met;
    QSet<QString> metInTree;
};
} // namespace

TEST_F(EditorLocalNamesTest, EveryNodeAndPropertyInTheEditorHasARussianName)
{
    TFrameSrConfig frame;
    frame.LoadLocalTables();
    for (const Root &root : roots()) {
        SCOPED_TRACE(root.name.toStdString());
        frame.ShowObject(root.object, root.name);
        ASSERT_EQ(frame.TreeView->topLevelItemCount(), 1);
        QTreeWidgetItem *top = frame.TreeView->topLevelItem(0);
        EXPECT_NE(top->text(0).toStdString(), root.name.toStdString());
        checkNode(frame, top);
    }
    // The walk really went through every kind of port, terminal, view and item.
    for (const char *cls : {"TDbParams", "TSrFont", "TVesPort", "TVesPortMBRTU", "TVesPortMBTCP", "TDravel",
                            "TDravel25", "TDravelUsd", "TConveyer", "TPlantView", "TConvView", "TSummView",
                            "TSummQuant", "TDuty", "TOperator"})
        EXPECT_TRUE(metInTree.contains(QString::fromLatin1(cls))) << cls;
}

TEST_F(EditorLocalNamesTest, EveryRowOfTheTablesNamesSomethingThatExists)
{
    using T = TLocalTables;
    for (T::TTable table : {T::tProps, T::tHints}) {
        for (const QString &key : tableKeys(table)) {
            SCOPED_TRACE(TLocalTables::fileName(table).toStdString() + ": " + key.toStdString());
            const qsizetype dot = key.indexOf(QLatin1Char('.'));
            if (dot < 0) {
                EXPECT_TRUE(met.hasProperty(key));
            } else {
                const QString cls = key.left(dot);
                ASSERT_TRUE(met.props.contains(cls)) << "no such class";
                EXPECT_TRUE(met.props[cls].contains(key.mid(dot + 1))) << "no such property";
            }
        }
    }
    for (T::TTable table : {T::tMasks, T::tPicks})
        for (const QString &key : tableKeys(table))
            EXPECT_TRUE(met.hasProperty(key))
                << TLocalTables::fileName(table).toStdString() << ": " << key.toStdString();
    for (const QString &key : tableKeys(T::tObjects))
        EXPECT_TRUE(met.props.contains(key) || met.hasProperty(key) || met.labels.contains(key) ||
                    kRootNames.contains(key))
            << "objects.txt: " << key.toStdString();
    // Enumeration lines run both ways: a member, or a display text that leads back to a member.
    for (const QString &key : tableKeys(T::tEnums))
        EXPECT_TRUE(met.members.contains(key) || met.members.contains(tables.Enums.value(key)) ||
                    TColorNames::valueOf(key).has_value())
            << "enums.txt: " << key.toStdString();
}

TEST_F(EditorLocalNamesTest, OperatorRightsEditAsTheFiveNamedBits)
{
    const QStringList bits = tables.Masks.value(QStringLiteral("Rights")).split(QLatin1Char(';'));
    ASSERT_EQ(bits.size(), 5);
    for (const QString &bit : bits)
        EXPECT_FALSE(bit.trimmed().isEmpty());

    TFrameSrConfig frame;
    frame.LoadLocalTables();
    frame.ShowObject(&plant, QStringLiteral("Plant"));
    QTreeWidgetItem *staff = nullptr;
    QTreeWidgetItem *top = frame.TreeView->topLevelItem(0);
    for (int i = 0; i < top->childCount(); ++i)
        if (TSrTreeLoader::NodeObject(top->child(i)) == static_cast<TSrObject *>(plant.Staff()))
            staff = top->child(i);
    ASSERT_NE(staff, nullptr);
    ASSERT_GT(staff->childCount(), 0);
    frame.TreeView->setCurrentItem(staff->child(0));
    frame.TreeViewChange();
    const int row = frame.Editor->RowOf(QStringLiteral("Rights"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(frame.Editor->ItemPropAt(row).EditStyle, TItemProp::esEllipsis);
    EXPECT_EQ(frame.Editor->RowOf(QStringLiteral("Checksum")), -1);
}
