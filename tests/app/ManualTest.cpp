#include "TDataModuleArm.h"
#include "TFormQuarvel.h"
#include "TManualViewer.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
const QString kManual = QStringLiteral("doc/РЭ_КАРНЕЛ_25.pdf");

// Stands in for the desktop's handler of local files.
class OpenedUrls : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

class Manual : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }
    QTemporaryDir dir;
    QString previous;
    QStringList boxes;
};

void collectCaptions(const QMenu *menu, QStringList *captions)
{
    captions->append(menu->title());
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectCaptions(a->menu(), captions);
        else
            captions->append(a->text());
    }
}
} // namespace

TEST_F(Manual, BuiltPdfHasContentsAndEveryMenuCaption)
{
    const QString pdf = QDir(TestUtil::binDir()).filePath(QStringLiteral("../") + kManual);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << "the build makes " << pdf.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Lines break anywhere between words: compare with single blanks.
    const QString text = QString::fromUtf8(p.readAllStandardOutput())
                             .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));

    // The captions as the program's own menu carries them, shift actions included.
    TDataModuleArm arm;
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    QStringList captions;
    for (const QAction *a : window.menuBar()->actions())
        if (a->menu())
            collectCaptions(a->menu(), &captions);
    EXPECT_GE(captions.size(), 24);
    EXPECT_TRUE(captions.contains(QStringLiteral("Текущая смена")));
    for (const QString &caption : captions)
        EXPECT_TRUE(text.contains(caption)) << "not in the manual: " << caption.toStdString();

    // The table of contents names each chapter with its page, and the chapter is there too.
    const int contents = text.indexOf(QStringLiteral("Содержание"));
    ASSERT_GE(contents, 0);
    const QRegularExpression entry(QStringLiteral("8\\. Редактор часовой статистики (\\d+)"));
    const QRegularExpressionMatch m = entry.match(text, contents);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toInt(), 2);
    EXPECT_GT(text.indexOf(QStringLiteral("8. Редактор часовой статистики"), m.capturedEnd()), 0);
}

// The guide opens with the desktop's handler; what cannot be opened is said with the file's name: a
// missing file, and a desktop without a program for PDF files.
TEST_F(Manual, GuideCommandOpensTheFileOrSaysWhyNotNamingIt)
{
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    bool viewer = true;
    TManualViewer::SetViewerProbe([&viewer] { return viewer; });
    TFormQuarvel window;
    window.MenuItemDocClick();
    EXPECT_TRUE(opened.urls.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Файл руководства не найден"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("РЭ_КАРНЕЛ_25.pdf")));
    boxes.clear();

    ASSERT_TRUE(TestUtil::writeFile(dir.filePath(kManual), "%PDF-1.4\n"));
    viewer = false;
    window.MenuItemDocClick();
    EXPECT_TRUE(opened.urls.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Не установлена программа просмотра файлов PDF")));
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("РЭ_КАРНЕЛ_25.pdf")));
    boxes.clear();

    viewer = true;
    window.MenuItemDocClick();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    TManualViewer::SetViewerProbe({});
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(QFileInfo(opened.urls[0].toLocalFile()).canonicalFilePath(),
              QFileInfo(dir.filePath(kManual)).canonicalFilePath());
    EXPECT_TRUE(boxes.isEmpty());
}

#include "ManualTest.moc"
