#include "EditorFixtures.h"
#include "TFormBitMask.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace EditorFix;

namespace {
struct Seen
{
    QString caption;
    QStringList names;
};

// Opens the dialog, records what it shows, ticks the given entries on and presses OK or Cancel.
Seen runDialog(TFormBitMask &dialog, qint64 &value, const QString &caption, const QString &names,
               const QList<int> &tickOn, bool ok, int *result)
{
    Seen seen;
    onNextModal([&](QWidget *modal) {
        seen.caption = modal->windowTitle();
        for (int i = 0; i < dialog.CheckListBoxBits->count(); ++i)
            seen.names << dialog.CheckListBoxBits->item(i)->text();
        for (int i : tickOn)
            dialog.CheckListBoxBits->item(i)->setCheckState(Qt::Checked);
        (ok ? dialog.ButtonOk : dialog.ButtonCancel)->click();
    });
    *result = dialog.EditBitMask(value, caption, names);
    return seen;
}
} // namespace

TEST(BitMaskTest, CaptionNamesAndResultFollowTheBitNames)
{
    TFormBitMask dialog;
    EXPECT_EQ(TFormBitMask::Get(), &dialog);
    EXPECT_EQ(dialog.ButtonOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.ButtonCancel->text(), QStringLiteral("Отмена"));
    EXPECT_GE(dialog.minimumWidth(), 260);
    EXPECT_GE(dialog.minimumHeight(), 300);

    qint64 value = -1;
    int result = 0;
    // Strict splitting: blanks belong to the names, empty names are entries too.
    Seen seen = runDialog(dialog, value, QString(), QStringLiteral("a; b;;c"), {}, true, &result);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(seen.caption, QStringLiteral("Маска"));
    EXPECT_EQ(seen.names, QStringList({"a", " b", "", "c"}));
    EXPECT_EQ(value, 15); // every named bit of -1, nothing beyond

    value = 0x10;
    seen = runDialog(dialog, value, QStringLiteral("Входы"), QStringLiteral("x;y"), {1}, false, &result);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(seen.caption, QStringLiteral("Входы"));
    EXPECT_EQ(value, 0x10); // Cancel changes nothing

    seen = runDialog(dialog, value, QString(), QString(), {}, true, &result);
    EXPECT_TRUE(seen.names.isEmpty());
    EXPECT_EQ(value, 0);
}
