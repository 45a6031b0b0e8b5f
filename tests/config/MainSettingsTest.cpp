/*
 * Tests for the main settings file, the configuration-root redirection, the application font and
 * the stored window placement, each run against files in a temporary working folder.
 * TMainConfigLoader writes and reads TMainConfig, turning password fields into SrEncryptString
 * output on disk. GetConfigRoot is computed from redirect.ini only once, so
 * ResetConfigRootForTests must run whenever the working folder changes. TSpaceSetup keeps one INI
 * section per window object name and updates only that section.
 */
#include "SrApplicationFont.h"
#include "SrEncrypt.h"
#include "SrTextCodec.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TProjectConfigLoader.h"
#include "TSpaceSetup.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Every test runs in a fresh working folder with the configuration root computed again.
class MainSettingsTest : public ::testing::Test
{
protected:
    // The configuration root depends on the working folder, so it is reset after switching
    // folders; otherwise a root cached by an earlier test would leak in.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
    }
    // Restores the previous folder and resets the root again, so later tests start from the real
    // folder and not from this deleted one.
    void TearDown() override
    {
        QDir::setCurrent(oldCwd);
        ResetConfigRootForTests();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString oldCwd;
};
} // namespace

TEST_F(MainSettingsTest, DefaultSettingsFileLineForLine)
{
    TMainConfig config;
    TMainConfigLoader loader(QStringLiteral("ConvSettings.ini"));
    loader.Save(&config);
    ASSERT_EQ(loader.LastError(), QString());
    // Default values are compared byte for byte against the golden file, so any change to a
    // default, key order or line end shows up here.
    EXPECT_EQ(TestUtil::readFile(path("ConvSettings.ini")),
              TestUtil::readFile(TestUtil::sourceDir() + "/tests/config/golden/ConvSettings.ini"));
    EXPECT_EQ(config.CurrentRights(), 0u);
    EXPECT_FALSE(config.HasRight(0));
}

TEST_F(MainSettingsTest, SettingsRoundTripWithEncryptedPassword)
{
    TMainConfig config;
    config.CloseDenied = true;
    config.MinuteAge = 30;
    config.DbParams()->Db = QStringLiteral("C:\\Базы\\conv.fdb");
    config.DbParams()->Password = QStringLiteral("Пароль");
    config.DbParams()->TryPause = 250;
    config.ConvDb()->Password = QStringLiteral("Смена-2");
    config.Font()->SetName(QStringLiteral("Liberation Serif"));
    config.Font()->SetStyle(1u << TSrFont::fsBold);
    TMainConfigLoader writer(QStringLiteral("ConvSettings.ini"));
    writer.Save(&config);
    ASSERT_EQ(writer.LastError(), QString());
    // The file is decoded from Windows-1251, which is why Cyrillic paths can be searched for as
    // plain text.
    const QString text = SrFromCp1251(TestUtil::readFile(path("ConvSettings.ini")));
    EXPECT_TRUE(text.contains("Db=C:\\Базы\\conv.fdb\r\n"));
    EXPECT_TRUE(text.contains("Password=" + SrEncryptString("Пароль") + "\r\n"));
    EXPECT_FALSE(text.contains("Пароль"));
    EXPECT_TRUE(text.contains("[ConvDb]\r\nPassword=" + SrEncryptString("Смена-2") + "\r\n"));
    EXPECT_FALSE(text.contains("Смена-2"));
    // The font's Size is not written; only the keys the golden layout holds appear.
    EXPECT_FALSE(text.contains("Size="));

    TMainConfig back;
    TMainConfigLoader reader(QStringLiteral("ConvSettings.ini"));
    reader.Load(&back);
    ASSERT_EQ(reader.LastError(), QString());
    EXPECT_TRUE(back.CloseDenied);
    EXPECT_EQ(back.MinuteAge, 30);
    EXPECT_EQ(back.DbParams()->Db, config.DbParams()->Db);
    EXPECT_EQ(back.DbParams()->Password, QStringLiteral("Пароль"));
    EXPECT_EQ(back.DbParams()->TryPause, 250);
    EXPECT_EQ(back.ConvDb()->Password, QStringLiteral("Смена-2"));
    // The password fields come back decrypted, so a round trip must give the original texts.
    EXPECT_TRUE(*back.Font() == *config.Font());
}

TEST_F(MainSettingsTest, MissingSectionsAndFontSizeOnReading)
{
    ASSERT_TRUE(TestUtil::writeFile(path("ConvSettings.ini"),
                                    "[General]\r\nMinuteAge=3\r\n[Font]\r\nHeight=-20\r\nSize=12\r\n"));
    TMainConfig config;
    TMainConfigLoader loader(QStringLiteral("ConvSettings.ini"));
    loader.Load(&config);
    ASSERT_EQ(loader.LastError(), QString());
    EXPECT_EQ(config.MinuteAge, 3);
    // Sections missing from the file leave their object's defaults in place, as these checks show:
    // 5000 and 1 here.
    EXPECT_EQ(config.DbParams()->TryPause, 5000);
    EXPECT_EQ(config.DbParams()->TryCount, 1);
    // Without its section the hour editor keeps the modification password it always had.
    EXPECT_EQ(config.ConvDb()->Password, QStringLiteral("@dune"));
    // Height=-20 is read first, then Size=12 overwrites it, which gives a Height of -16.
    EXPECT_EQ(config.Font()->Height(), -16); // Size is read after Height and wins
    EXPECT_EQ(config.Font()->Size(), 12);
    EXPECT_EQ(config.Font()->Name(), QString()); // a key missing from an existing section empties a string

    TMainConfig untouched;
    TMainConfigLoader missing(QStringLiteral("Other.ini"));
    missing.Load(&untouched);
    EXPECT_EQ(missing.LastError(), QStringLiteral("Не найден файл ") + missing.FilePath());
    // A missing file sets the "not found" message with the full path and keeps the default
    // MinuteAge of 7.
    EXPECT_EQ(untouched.MinuteAge, 7);
}

TEST_F(MainSettingsTest, RedirectMovesEveryFile)
{
    QTemporaryDir other;
    const QString root = other.path() + "/Завод 1";
    ASSERT_TRUE(QDir().mkpath(root));
    // Keys are matched without case and the first one wins, so "path=elsewhere" is ignored.
    ASSERT_TRUE(TestUtil::writeFile(path("redirect.ini"),
                                    SrToCp1251("; moved\r\nPATH=" + root + "\r\npath=elsewhere\r\n")));
    EXPECT_EQ(GetConfigRoot(), root);
    EXPECT_EQ(TMainConfigLoader("ConvSettings.ini").FilePath(), root + "/ConvSettings.ini");
    // Project files go into a Project subfolder of the root.
    EXPECT_EQ(TProjectConfigLoader("plant.xml").FilePath(), root + "/Project/plant.xml");

    // Computed once: a new redirect.ini takes effect only at the next start.
    ASSERT_TRUE(TestUtil::writeFile(path("redirect.ini"), "path=\r\n"));
    EXPECT_EQ(GetConfigRoot(), root);
    ResetConfigRootForTests();
    // The root was still cached until the reset; after it, an empty value falls back to the
    // working folder ".".
    EXPECT_EQ(GetConfigRoot(), QStringLiteral(".")); // an empty value is no redirection
    ResetConfigRootForTests();
    ASSERT_TRUE(QFile::remove(path("redirect.ini")));
    EXPECT_EQ(GetConfigRoot(), QStringLiteral("."));
    // Without redirection, project paths stay relative.
    EXPECT_EQ(TProjectConfigLoader("arm.xml").FilePath(), QStringLiteral("Project/arm.xml"));
}

TEST_F(MainSettingsTest, UnreadableSettingsLeaveDefaults)
{
    // A folder with the file's name exists but cannot be read, so the error must differ from the
    // "not found" message.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ConvSettings.ini"));
    TMainConfig config;
    TMainConfigLoader loader(QStringLiteral("ConvSettings.ini"));
    loader.Load(&config);
    EXPECT_FALSE(loader.LastError().isEmpty());
    EXPECT_FALSE(loader.LastError().startsWith(QStringLiteral("Не найден файл")));
    EXPECT_EQ(config.MinuteAge, 7);
}

TEST_F(MainSettingsTest, FontBecomesApplicationFont)
{
    const QFont before = QApplication::font();
    TSrFont font;
    font.SetName(QStringLiteral("DejaVu Serif"));
    font.SetHeight(-15);
    font.SetStyle((1u << TSrFont::fsItalic) | (1u << TSrFont::fsUnderline));
    int changes = 0;
    font.OnChange = [&] { ++changes; };
    // Setting the size it already has does not fire OnChange.
    font.SetSize(font.Size());
    EXPECT_EQ(changes, 0);
    SrApplyApplicationFont(font);
    const QFont applied = QApplication::font();
    // The global font is restored before the checks so that later tests see the original font.
    QApplication::setFont(before);
    EXPECT_EQ(applied.family(), QStringLiteral("DejaVu Serif"));
    // A negative Height of -15 becomes a pixel size of 15.
    EXPECT_EQ(applied.pixelSize(), 15);
    EXPECT_TRUE(applied.italic());
    EXPECT_TRUE(applied.underline());
    EXPECT_FALSE(applied.bold());
}

TEST_F(MainSettingsTest, MaximisedWindowKeepsNormalBoundsAcrossRuns)
{
    const QString store = path("ConvSpace.ini");
    const QRect normal(40, 50, 700, 500);
    {
        // First run: no store, the window keeps its design bounds.
        QMainWindow window;
        window.setObjectName(QStringLiteral("FormQuarvel"));
        window.move(normal.topLeft());
        window.resize(normal.size());
        TSpaceSetup(store).RestoreForm(&window);
        EXPECT_EQ(window.pos(), normal.topLeft());
        EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
        window.show();
        TSpaceSetup(store).SaveForm(&window);
        window.showMaximized();
        // Maximising goes through the window system and is not immediate, so the test polls for up
        // to 2000 ms before saving.
        ASSERT_TRUE(TestUtil::waitFor([&] { return window.isMaximized(); }, 2000));
        TSpaceSetup(store).SaveForm(&window);
    }
    const QString text = QString::fromLatin1(TestUtil::readFile(store));
    // Although saved while maximised, the store still holds the normal bounds 40, 50, 700 and 500,
    // alongside Maximized=1.
    EXPECT_EQ(text, QStringLiteral(
                        "[FormQuarvel]\r\nMaximized=1\r\nLeft=40\r\nTop=50\r\nHeight=500\r\nWidth=700\r\n"));

    QMainWindow next;
    next.setObjectName(QStringLiteral("FormQuarvel"));
    next.resize(300, 200);
    TSpaceSetup(store).RestoreForm(&next);
    // Restoring applies the stored normal bounds first and then the maximised state, so leaving
    // maximised returns to 700 by 500.
    EXPECT_EQ(QRect(next.pos(), next.size()), normal);
    EXPECT_TRUE(next.windowState() & Qt::WindowMaximized);
    next.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return next.isMaximized(); }, 2000));
    next.showNormal();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !next.isMaximized(); }, 2000));
    EXPECT_EQ(next.size(), normal.size());
}

TEST_F(MainSettingsTest, SpaceStoreKeepsOtherWindowsAndComments)
{
    const QString store = path("ConvSpace.ini");
    ASSERT_TRUE(TestUtil::writeFile(
        store, "; placement\r\n[FormConvField]\r\nLeft=1\r\n[FormQuarvel]\r\nLeft=abc\r\n"));
    QWidget window;
    window.setObjectName(QStringLiteral("FormQuarvel"));
    window.move(11, 12);
    TSpaceSetup setup(store);
    setup.RestoreForm(&window);
    // "abc" is no integer, so Left keeps the window's own 11.
    EXPECT_EQ(window.pos(), QPoint(11, 12)); // a broken value falls back to the window's own
    setup.SaveForm(&window);
    const QByteArray text = TestUtil::readFile(store);
    // The other window's section and the comment stay untouched; Left is updated in place and the
    // new keys follow it in that section.
    EXPECT_TRUE(text.startsWith(
        "; placement\r\n[FormConvField]\r\nLeft=1\r\n[FormQuarvel]\r\nLeft=11\r\nMaximized=0\r\nTop=12"))
        << text.constData();

    // A store that cannot be written is no failure of SaveForm.
    TSpaceSetup nowhere(path("no/such/dir/ConvSpace.ini"));
    // An unwritable path makes SaveForm do nothing visible, and the test only requires that it
    // return.
    nowhere.SaveForm(&window);
    // An empty path gives TSpaceSetup a default store whose name ends in ".ini".
    EXPECT_TRUE(TSpaceSetup(QString()).path().endsWith(".ini"));
}
