#include "TFormAbout.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <QLabel>

#include <gtest/gtest.h>

TEST(AboutTest, ShowsVersionRecordAndHidesMissingLicence)
{
    TFormAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Информация о ПО"));
    EXPECT_EQ(about.LabelPN->text(), QStringLiteral("КАРНЕЛ-2"));
    EXPECT_EQ(about.LabelFD->text(), QStringLiteral("АРМ оператора"));
    EXPECT_EQ(about.LabelVer->text(), QStringLiteral("Версия 2.5.11.0"));
    // The test binary's folder has no license.txt.
    EXPECT_FALSE(about.LicencePageVisible());
}

TEST(AboutTest, LicenceBesideExecutableFillsItsPage)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/license.txt");
    ASSERT_TRUE(TestUtil::writeFile(path, QStringLiteral("Лицензия на использование").toUtf8()));
    TFormAbout about;
    QFile::remove(path);
    EXPECT_TRUE(about.LicencePageVisible());
    EXPECT_EQ(about.MemoLic->toPlainText(), QStringLiteral("Лицензия на использование"));
}
