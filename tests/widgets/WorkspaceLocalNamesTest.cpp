// The workspace in the configuration editor ("АРМ"): every class that the workspace's collections can
// create, with every published property, is shown under a Russian name with a hint, and its enumeration
// members under Russian texts. The walk builds one item of every class label, so a class or property
// added later without a line in the name tables fails here by name.
#include "PopulateEveryClass.h"
#include "TArmTabCollection.h"
#include "TFrameSrConfig.h"
#include "TLocalTables.h"
#include "TSrCollection.h"
#include "TSrPlainCollection.h"
#include "TSrTreeLoaderEx.h"
#include "TSrValueListEditor.h"

#include <QSet>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The classes the workspace's collections create, by the labels the editor offers, and the objects
// nested in them. The walk must meet each of them, so that the check below is not vacuous.
const char *const kWorkspaceClasses[] = {
    "TArmTabCollection",  "TArmTabItem",      "TArmFrameCollection",
    "TArmFrame",          "TArmFrameGraph",   "TArmFrameGrid",
    "TNwShapeCollection", "TNwShape",         "TNwLabel",
    "TNwDisplay",         "TNwLed",           "TNwLedShape",
    "TNwImage",           "TNwImageLed",      "TNwImageAni",
    "TNwOscill",          "TNwCommandButton", "TNwParamButton",
    "TButton1",           "TShapeRect",       "TCommandCollection",
    "TCommandItem",       "TParamCollection", "TParamItem",
    "TColList",           "TColItem",         "TSrPen",
    "TSrBrush",           "TSrFont",
};

class WorkspaceLocalNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tables.loadResources());
        // A tab with every kind of frame; the scheme with every kind of shape; the grid with a column.
        m_tabs.addNew();
        ConfigTest::PopulateEveryClass(&m_tabs);
    }

    // Checks a node of the editor's tree and everything below it; what is wrong goes into m_missing.
    void checkNode(TFrameSrConfig &frame, QTreeWidgetItem *node)
    {
        TSrObject *object = TSrTreeLoader::NodeObject(node);
        ASSERT_NE(object, nullptr);
        const QString cls = object->className();
        m_met.insert(cls);
        if (!m_tables.Objects.contains(cls))
            m_missing << QStringLiteral("objects.txt: ") + cls;
        if (TSrCollection *typed = object->asTypedCollection()) {
            QStringList labels;
            typed->FillItemLabels(&labels);
            for (const QString &label : labels)
                if (!m_tables.Objects.contains(label))
                    m_missing << QStringLiteral("objects.txt: label ") + label;
        }

        frame.TreeView->setCurrentItem(node);
        frame.TreeViewChange();
        const TSrValueListEditor *grid = frame.Editor;
        ASSERT_EQ(grid->CurObj(), object);
        for (const TPropInfo &prop : object->properties()) {
            const QString where = cls + QLatin1Char('.') + prop.name;
            if (prop.kind == TPropKind::Object) {
                if (!m_tables.Objects.contains(prop.name))
                    m_missing << QStringLiteral("objects.txt: ") + prop.name + QStringLiteral(" (") + where +
                                     QLatin1Char(')');
                continue;
            }
            const QString text = grid->Translate(cls, prop.name);
            if (!m_tables.Props.contains(where) && !m_tables.Props.contains(prop.name)) {
                m_missing << QStringLiteral("properties.txt: ") + where;
                continue;
            }
            if (text == QLatin1String("-")) { // hidden on purpose
                EXPECT_EQ(grid->RowOf(prop.name), -1) << where.toStdString();
                continue;
            }
            const int row = grid->RowOf(prop.name);
            if (row < 0) // a property the editor shows no row for needs no name
                continue;
            EXPECT_EQ(grid->KeyTextAt(row), text) << where.toStdString();
            if (grid->GetPropHint(row).isEmpty())
                m_missing << QStringLiteral("hints.txt: ") + where;
            if (prop.kind == TPropKind::Enumeration || prop.kind == TPropKind::Set)
                for (const QString &member : prop.members) {
                    const QString shown = grid->TranslateEnum(member);
                    if (shown == member)
                        m_missing << QStringLiteral("enums.txt: ") + member + QStringLiteral(" (") + where +
                                         QLatin1Char(')');
                    else if (prop.kind == TPropKind::Enumeration && grid->TranslateEnum(shown) != member)
                        m_missing << QStringLiteral("enums.txt: ") + shown +
                                         QStringLiteral(" does not lead back to ") + member;
                }
        }
        for (int i = 0; i < node->childCount(); ++i)
            checkNode(frame, node->child(i));
    }

    TLocalTables m_tables;
    TArmTabCollection m_tabs;
    QSet<QString> m_met;
    QStringList m_missing;
};

} // namespace

TEST_F(WorkspaceLocalNames, EveryClassAndPropertyOfTheWorkspaceHasARussianNameAndHint)
{
    TFrameSrConfig frame;
    frame.LoadLocalTables();
    frame.ShowObject(&m_tabs, QStringLiteral("Tabs"));
    ASSERT_EQ(frame.TreeView->topLevelItemCount(), 1);
    EXPECT_EQ(frame.TreeView->topLevelItem(0)->text(0), QStringLiteral("АРМ"));
    checkNode(frame, frame.TreeView->topLevelItem(0));
    for (const char *cls : kWorkspaceClasses)
        EXPECT_TRUE(m_met.contains(QString::fromLatin1(cls))) << cls << " was not met in the editor's tree";
    // The border lines of a shape are ticked by name, one per bit of Borders.
    EXPECT_EQ(m_tables.Masks.value(QStringLiteral("Borders")).split(QLatin1Char(';')).size(), 6);
    m_missing.removeDuplicates();
    EXPECT_TRUE(m_missing.isEmpty()) << m_missing.size() << " missing:\n"
                                     << m_missing.join(QLatin1Char('\n')).toStdString();
}
