/*
 * Tests the name tables on their own: the line format and case-insensitive lookup of one table,
 * the choice of text encoding for raw bytes, the built-in resource tables, and the fallback when
 * resources are missing and tables come from a folder instead. The frame and tree loader appear
 * only to show that empty tables leave internal names unchanged and that a missing file keeps
 * earlier names.
 */
#include "TFrameSrConfig.h"
#include "TLocalTables.h"
#include "TSrTreeLoaderEx.h"

#include "TestUtil.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(EditorTablesTest, LinesAreNameValuePairsLookedUpWithoutLetterCase)
{
    TLocalNames t;
    // Each line tests one rule. The duplicate in other case and the line without an equals sign
    // add no key, leaving four: Host, ПУТЬ, Empty and the empty key.
    t.setText(
        QStringLiteral("Host=Сервер\r\nПУТЬ=a=b\r\nhost=второй\r\nбез знака равенства\r\nEmpty=\r\n=x"));
    EXPECT_EQ(t.value(QStringLiteral("HOST")), QStringLiteral("Сервер")); // first line wins
    EXPECT_EQ(t.value(QStringLiteral("путь")), QStringLiteral("a=b"));    // first "=" splits
    EXPECT_TRUE(t.contains(QStringLiteral("Empty")));
    // An existing key with an empty value returns empty text; the fallback is used only for absent
    // keys.
    EXPECT_EQ(t.value(QStringLiteral("Empty"), QStringLiteral("fallback")), QString());
    EXPECT_EQ(t.value(QStringLiteral("Missing"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    // The empty key is an ordinary key: the line starting with an equals sign stores x under it.
    EXPECT_EQ(t.value(QString()), QStringLiteral("x"));
    EXPECT_EQ(t.count(), 4);
}

TEST(EditorTablesTest, FilesAreDecodedByTheirMarkElseUtf8ElseWindowsCyrillic)
{
    const QString text = QStringLiteral("Db=База данных");
    QStringEncoder cp1251("windows-1251");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The same line as plain UTF-8, UTF-8 behind a byte-order mark, UTF-16 little-endian with a
    // mark, and the Windows Cyrillic code page; each must decode alike, and the hex dump
    // identifies a failing form.
    const QByteArray forms[] = {
        text.toUtf8(),
        QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
        utf16(text),
        cp1251(text),
    };
    for (const QByteArray &data : forms) {
        TLocalNames t;
        t.setData(data);
        EXPECT_EQ(t.value(QStringLiteral("db")), QStringLiteral("База данных")) << data.toHex().toStdString();
    }
}

TEST(EditorTablesTest, BuiltInTablesNameTheMainSettings)
{
    TLocalTables t;
    ASSERT_TRUE(t.loadResources());
    EXPECT_EQ(t.Objects.value(QStringLiteral("MainConfig")), QStringLiteral("Основные параметры"));
    EXPECT_EQ(t.Objects.value(QStringLiteral("DbParams")), QStringLiteral("База данных"));
    EXPECT_EQ(t.Props.value(QStringLiteral("TDbParams.Password")), QStringLiteral("Пароль"));
    // The enumeration table maps both ways, so a display text looks up its member.
    EXPECT_EQ(t.Enums.value(QStringLiteral("Да")), QStringLiteral("True"));
    EXPECT_TRUE(
        t.Picks.value(QStringLiteral("Provider")).split(QLatin1Char(';')).contains(QStringLiteral("ODBC")));
    // Every enumeration text maps back to its member.
    for (const QString &member :
         QStringList{"False", "True", "fpDefault", "fpFixed", "fqDraft", "fqClearTypeNatural"})
        EXPECT_EQ(t.Enums.value(t.Enums.value(member)), member) << member.toStdString();
}

TEST(EditorTablesTest, FolderTablesReplaceMissingResourcesAndMissingFilesStayEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(TestUtil::writeFile(dir.filePath(QStringLiteral("Local/objects.txt")), "Field=Конвейеры\n"));
    ASSERT_TRUE(TestUtil::writeFile(dir.filePath(QStringLiteral("Local/masks.txt")), "Alarms=a;b\n"));
    TLocalTables t;
    // A prefix holding no tables makes loading report failure, so the folder files are the only
    // source afterward.
    EXPECT_FALSE(t.loadResources(QStringLiteral(":/no_such_prefix/")));
    t.loadFolder(dir.filePath(QStringLiteral("Local")));
    // Folder tables are looked up without letter case too; tables with no file in the folder stay
    // empty.
    EXPECT_EQ(t.Objects.value(QStringLiteral("field")), QStringLiteral("Конвейеры"));
    EXPECT_EQ(t.Masks.value(QStringLiteral("Alarms")), QStringLiteral("a;b"));
    EXPECT_TRUE(t.Props.isEmpty());
    EXPECT_TRUE(t.Picks.isEmpty());

    // Without any tables every text is the internal name.
    TFrameSrConfig frame;
    // With empty tables, Translate returns the name itself.
    frame.SetLocalTables(TLocalTables());
    EXPECT_EQ(frame.TreeLoader()->Translate(QStringLiteral("DbParams")), QStringLiteral("DbParams"));

    TSrTreeLoaderEx loader(nullptr);
    loader.LoadLocalNames(dir.filePath(QStringLiteral("Local/objects.txt")));
    EXPECT_EQ(loader.Translate(QStringLiteral("Field")), QStringLiteral("Конвейеры"));
    // A missing file leaves the loader's earlier names in place instead of clearing them.
    loader.LoadLocalNames(dir.filePath(QStringLiteral("Local/missing.txt"))); // keeps what it has
    EXPECT_EQ(loader.Translate(QStringLiteral("Field")), QStringLiteral("Конвейеры"));
}
