/*
 * Opens the configuration editor on a main configuration and checks, through the tree and grid
 * widgets, that nodes and rows carry the shipped Russian names instead of internal ones. Three
 * views are read back in turn: the root, then the first child (the database), then the second
 * child (the font). Each is also saved as a picture in a screenshots folder beside the binaries,
 * for a person to look at.
 */
#include "TFormSrConfig.h"
#include "TFrameSrConfig.h"
#include "TMainConfig.h"
#include "TSrValueListEditor.h"

#include "TestUtil.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// Key column of every row in row order, so names are compared as the engineer reads them.
QStringList gridNames(const TSrValueListEditor *grid)
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << grid->KeyTextAt(i);
    return out;
}

// Pre-order walk: the node's own text first, then each subtree, so index 0 is always the given
// node.
QStringList treeTexts(const QTreeWidgetItem *node)
{
    QStringList out{node->text(0)};
    for (int i = 0; i < node->childCount(); ++i)
        out << treeTexts(node->child(i));
    return out;
}
} // namespace

// The main settings as the service engineer sees them, with the names of the shipped tables. The
// pictures are written for a person to look at; the checks read the widgets.
TEST(EditorScreenshotTest, MainSettingsShowRussianNames)
{
    TMainConfig config;
    // A password is set so that the empty password cell checked further down shows the grid
    // withholds it, rather than having nothing to show.
    config.DbParams()->Password = QStringLiteral("masterkey");
    TFormSrConfig form;
    TFormSrConfig::ShowConfigEditor(&config, QStringLiteral("MainConfig"), QStringLiteral("Параметры"));
    form.resize(720, 420);
    form.show();
    TFrameSrConfig *frame = form.FrameSrConfig1;
    QTreeWidget *tree = frame->TreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QStringList nodes = treeTexts(tree->topLevelItem(0));
    EXPECT_EQ(nodes.value(0), QStringLiteral("Основные параметры"));
    EXPECT_TRUE(nodes.contains(QStringLiteral("База данных")));
    EXPECT_TRUE(nodes.contains(QStringLiteral("Шрифт")));

    const QStringList general = gridNames(frame->Editor);
    for (const QString &name :
         QStringList{"Запрет закрытия программы", "Хранение минутных данных, сут", "Порт сервера"})
        EXPECT_TRUE(general.contains(name)) << name.toStdString();
    // The flag's value appears as its translated member text, not as the internal False.
    EXPECT_EQ(frame->Editor->ValueAt(frame->Editor->RowOf(QStringLiteral("CloseDenied"))),
              QStringLiteral("Нет"));

    const QString folder = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
    // mkpath also succeeds on an existing folder, so repeated runs reuse it; a failed save is
    // reported without stopping the remaining checks.
    QDir().mkpath(folder);
    EXPECT_TRUE(form.grab().toImage().save(QDir(folder).filePath(QStringLiteral("editor_mainconfig.png"))));

    // Changing the current item is enough for the grid to switch objects, as the assertion below
    // confirms.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    ASSERT_EQ(frame->Editor->CurObj(), config.DbParams());
    const QStringList db = gridNames(frame->Editor);
    for (const QString &name :
         QStringList{"Сервер", "Пользователь", "Пароль", "Тип сервера", "Строка подключения",
                     "Число попыток подключения", "Пауза между попытками, мс"})
        EXPECT_TRUE(db.contains(name)) << name.toStdString();
    const int password = frame->Editor->RowOf(QStringLiteral("Password"));
    EXPECT_TRUE(frame->Editor->ValueAt(password).isEmpty());
    // Moving to a row's value cell fills the hint label for that row.
    frame->Editor->setCurrentCell(frame->Editor->RowOf(QStringLiteral("Provider")), 1);
    EXPECT_FALSE(frame->StaticTextHint->text().isEmpty());
    EXPECT_TRUE(form.grab().toImage().save(QDir(folder).filePath(QStringLiteral("editor_dbparams.png"))));

    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    const QStringList font = gridNames(frame->Editor);
    for (const QString &name : QStringList{"Гарнитура", "Цвет", "Начертание", "Качество"})
        EXPECT_TRUE(font.contains(name)) << name.toStdString();
    EXPECT_TRUE(form.grab().toImage().save(QDir(folder).filePath(QStringLiteral("editor_font.png"))));
    form.reject();
}
