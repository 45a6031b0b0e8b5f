/*
 * Checks the main window's settings and plant commands through the configuration editor dialog
 * they open. The fixture makes a temporary directory current, so the settings file and the Project
 * folder are looked up there. It also replaces message boxes with an answerer that records each
 * request and answers OK. runCommand queues a modal action with onNextModal before calling the
 * menu command, which then blocks in exec until that action closes the editor. Saves are made to
 * fail by creating a folder where the file should go.
 */
#include "EditorFixtures.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TFormQuarvel.h"
#include "TFormSrConfig.h"
#include "TFrameSrConfig.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TSrValueListEditor.h"

#include "TestUtil.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace EditorFix;

namespace {
class EditorCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir::setCurrent(dir.path());
        // Every message request is recorded and answered at once, so no box can block a test and
        // each test can count what was shown.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            messages.append(r);
            return QMessageBox::Ok;
        });
    }
    // An empty answerer restores the ordinary message boxes for later tests.
    void TearDown() override { TMsgBox::setAnswerer({}); }

    // Runs "Параметры": the editor opens on the settings, MinuteAge becomes 9, and the given button ends it.
    void runCommand(TFormQuarvel &window, bool save)
    {
        // The action must be queued before the command, since the command does not return until
        // the dialog closes.
        onNextModal([&](QWidget *modal) {
            // The command is expected to show this fixture's own editor instance, not a new
            // window.
            ASSERT_EQ(modal, &editor);
            title = editor.windowTitle();
            rootText = editor.FrameSrConfig1->TreeView->topLevelItem(0)->text(0);
            TSrValueListEditor *grid = editor.FrameSrConfig1->Editor;
            EXPECT_EQ(grid->CurObj(), window.MainConfig());
            // DoOnValidate feeds the text to the MinuteAge row as if it were typed, changing the
            // in-memory settings before either button is pressed.
            grid->DoOnValidate(grid->RowOf(QStringLiteral("MinuteAge")), QStringLiteral("9"));
            (save ? editor.ButtonSave : editor.ButtonClose)->click();
        });
        window.MenuItemMainConfigClick();
    }

    QTemporaryDir dir;
    QList<TMsgBox::Request> messages;
    TFormSrConfig editor;
    QString title, rootText;
};
} // namespace

TEST_F(EditorCommandsTest, OkSavesTheSettingsFileAndCloseDoesNot)
{
    TFormQuarvel window;
    const QString file = dir.filePath(QStringLiteral("ConvSettings.ini"));
    // Close leaves the edit in memory but writes no file.
    runCommand(window, false);
    EXPECT_EQ(window.MainConfig()->MinuteAge, 9); // in memory all the same
    EXPECT_FALSE(QFileInfo::exists(file));

    runCommand(window, true);
    EXPECT_EQ(title, QStringLiteral("Параметры"));
    EXPECT_EQ(rootText, QStringLiteral("Основные параметры"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(TestUtil::readFile(file).contains("MinuteAge=9"));
    // A successful save shows no message at all.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EditorCommandsTest, FailedSaveIsShownWithItsReason)
{
    TFormQuarvel window;
    // A folder where the file should be: the save cannot succeed.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ConvSettings.ini")));
    runCommand(window, true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Параметры не сохранены")));
    // The message must be longer than the bare prefix, so the reason text follows it.
    EXPECT_GT(messages[0].text.size(), QStringLiteral("Параметры не сохранены:\n").size());
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
}

TEST_F(EditorCommandsTest, PlantCommandReportsAFailedSave)
{
    TFormQuarvel window;
    window.MainConfig()->SetCurrentRights(4); // the plant right
    // mkpath leaves a folder at Project/plant.xml, so saving the plant there fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Project/plant.xml")));
    onNextModal([&](QWidget *modal) {
        ASSERT_EQ(modal, &editor);
        title = editor.windowTitle();
        EXPECT_EQ(editor.FrameSrConfig1->Editor->CurObj(), window.Plant());
        editor.ButtonSave->click();
    });
    window.MenuItemPlantClick();
    EXPECT_EQ(title, QStringLiteral("Предприятие"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Предприятие не сохранено:\n")));
    // The message ends with the plant's own LastError, which the next line requires to be
    // non-empty.
    EXPECT_TRUE(messages[0].text.endsWith(window.Plant()->LastError()));
    EXPECT_FALSE(window.Plant()->LastError().isEmpty());
}
