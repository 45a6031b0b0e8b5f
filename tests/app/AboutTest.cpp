/*
 * Opens the About window and checks its product labels, that no maker link is shown, and how it
 * loads license.txt from the executable's folder. The licence is read while the window is built,
 * so each test writes the file first and deletes it right after construction. The last test feeds
 * the same text in several encodings and expects identical plain text, with CRLF line ends read as
 * LF.
 */
#include "TFormAbout.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <QLabel>

#include <gtest/gtest.h>

TEST(AboutTest, ShowsVersionRecordNoMadeUpLinksAndSaysWhenTheLicenceIsMissing)
{
    TFormAbout about;
    // Shown first, because isVisible() is false for every label of a hidden window.
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Информация о ПО"));
    EXPECT_EQ(about.LabelPN->text(), QStringLiteral("КАРНЕЛ-2"));
    EXPECT_EQ(about.LabelFD->text(), QStringLiteral("АРМ оператора"));
    EXPECT_EQ(about.LabelVer->text(), QStringLiteral("Версия 2.5.11.0"));
    // This build names no maker's addresses: no link is shown, least of all a placeholder.
    for (const QLabel *label : about.findChildren<QLabel *>()) {
        // Checked on every label, so a link placed under any other label name is caught as well.
        EXPECT_FALSE(label->isVisible() && label->text().contains(QStringLiteral(".example")))
            << label->text().toStdString();
        EXPECT_FALSE(label->isVisible() && label->text().trimmed() == QStringLiteral("mailto:"));
    }
    EXPECT_FALSE(about.LabelWeb->isVisible());
    EXPECT_FALSE(about.LabelMail->isVisible());
    // The test binary's folder has no license.txt: the page says so in Russian.
    EXPECT_TRUE(about.LicencePageVisible());
    EXPECT_TRUE(about.LicenceMissing());
    EXPECT_TRUE(
        about.MemoLic->toPlainText().startsWith(QStringLiteral("Текст лицензионного соглашения не найден")));
    EXPECT_TRUE(about.MemoLic->toPlainText().contains(QStringLiteral("license.txt")));
}

TEST(AboutTest, LicenceBesideExecutableFillsItsPage)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
    ASSERT_TRUE(TestUtil::writeFile(path, QStringLiteral("Лицензия на использование").toUtf8()));
    TFormAbout about;
    // Removed right after construction, before any expectation, so a failure leaves no file behind
    // to spoil the missing-licence test.
    QFile::remove(path);
    EXPECT_TRUE(about.LicencePageVisible());
    EXPECT_FALSE(about.LicenceMissing());
    EXPECT_EQ(about.MemoLic->toPlainText(), QStringLiteral("Лицензия на использование"));
}

// A licence written on Windows is usually Windows-1251 without a byte-order mark; the bytes below are
// "Лицензия\r\nпункт 1" encoded by an independent codec.
TEST(AboutTest, LicenceTextEncodingsAreDetected)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"windows-1251", QByteArray::fromHex("cbe8f6e5ede7e8ff0d0aeff3edeaf22031")},
        {"utf-8", QStringLiteral("Лицензия\r\nпункт 1").toUtf8()},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + QStringLiteral("Лицензия\r\nпункт 1").toUtf8()},
        {"utf-16le with mark",
         QByteArray("\xFF\xFE") +
             QByteArray::fromHex("1b043804460435043d04370438044f040d000a003f0443043d043a04420420003100")},
    };
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
    // A fresh window per case, since the file is read only at construction.
    for (const Case &c : cases) {
        ASSERT_TRUE(TestUtil::writeFile(path, c.bytes));
        TFormAbout about;
        QFile::remove(path);
        EXPECT_EQ(about.MemoLic->toPlainText(), QStringLiteral("Лицензия\nпункт 1")) << c.name;
    }
}
