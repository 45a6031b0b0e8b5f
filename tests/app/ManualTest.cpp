#include "TDataModuleArm.h"
#include "TFormQuarvel.h"
#include "TManualViewer.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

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

// The text of the built manual as pdftotext reads it in drawing order, without the page footers;
// empty when pdftotext is missing.
QString manualText(bool raw)
{
    const QString pdf = QDir(TestUtil::binDir()).filePath(QStringLiteral("../") + kManual);
    EXPECT_TRUE(QFileInfo::exists(pdf)) << "the build makes " << pdf.toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QString();
    QProcess p;
    QStringList args = {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    if (raw)
        args.prepend(QStringLiteral("-raw"));
    p.start(QStringLiteral("pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Each page but the first ends with its footer, drawn after the page's text.
    const QRegularExpression footer(QStringLiteral("КАРНЕЛ-2 АРМ оператора\\s*\\d+\\s*$"));
    for (int i = 1; i < pages.size(); ++i)
        pages[i].remove(footer);
    return pages.join(QLatin1Char('\n'));
}

// Markdown inline markup as it disappears in print.
QString plain(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)")), QString());
    text.replace(QRegularExpression(QStringLiteral("\\[([^\\]]*)\\]\\([^)]*\\)")), QStringLiteral("\\1"));
    text.remove(QStringLiteral("**"));
    text.remove(QLatin1Char('`'));
    return text;
}

QString squeezed(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("\\s+")));
    return out;
}

// What the manual's source says, piece by piece: each paragraph, each list item, each heading, each
// line of a code block and each table cell.
QStringList sourcePieces(const QString &markdown)
{
    QStringList pieces;
    QString paragraph;
    auto flush = [&] {
        if (!squeezed(paragraph).isEmpty())
            pieces << plain(paragraph);
        paragraph.clear();
    };
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.isEmpty()) {
            flush();
        } else if (line.startsWith(QStringLiteral("    "))) { // code
            flush();
            pieces << t;
        } else if (t.startsWith(QLatin1Char('|'))) {
            flush();
            if (t.contains(QStringLiteral("---")))
                continue;
            for (const QString &cell : t.mid(1, t.size() - 2).split(QLatin1Char('|')))
                if (!cell.trimmed().isEmpty())
                    pieces << plain(cell.trimmed());
        } else if (t.startsWith(QLatin1Char('#'))) {
            flush();
            pieces << t.mid(t.indexOf(QLatin1Char(' ')) + 1);
        } else if (t.startsWith(QStringLiteral("- "))) {
            flush();
            paragraph = t.mid(2);
        } else {
            paragraph += QLatin1Char(' ') + t;
        }
    }
    flush();
    return pieces;
}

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

TEST_F(Manual, EveryParagraphOfTheSourceReachesThePdf)
{
    const QString markdown = QString::fromUtf8(
        TestUtil::readFile(TestUtil::sourceDir() + QStringLiteral("/doc/manual/manual.md")));
    const QStringList pieces = sourcePieces(markdown);
    ASSERT_GT(pieces.size(), 150);
    const QString text = manualText(true);
    if (text.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The commands' table keeps its menus, captions and keys each on one line.
    const QStringList lines = text.split(QLatin1Char('\n'));
    int captions = 0;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() != 7 || line.contains(QStringLiteral("---")))
            continue;
        for (int c = 1; c <= 3; ++c) {
            const QString caption = cells[c].trimmed();
            if (caption.isEmpty())
                continue;
            ++captions;
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&caption](const QString &l) { return l.contains(caption); }))
                << "broken over lines: " << caption.toStdString();
        }
    }
    EXPECT_GT(captions, 40);
    // Whitespace aside, in the order of the source: nothing lost, nothing out of place.
    const QString pdf = squeezed(text);
    qsizetype from = 0;
    for (const QString &piece : pieces) {
        const qsizetype at = pdf.indexOf(squeezed(piece), from);
        EXPECT_GE(at, 0) << "not in the PDF after the piece before it: " << piece.toStdString();
        if (at >= 0)
            from = at + squeezed(piece).size();
    }
}

namespace {
// "Оператор → Смена → Текущая смена" -> its shortcut, for every command of the menus.
void collectPaths(const QMenu *menu, const QString &prefix, QHash<QString, QString> *paths)
{
    const QString path = prefix.isEmpty() ? menu->title() : prefix + QStringLiteral(" → ") + menu->title();
    paths->insert(path, QString());
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectPaths(a->menu(), path, paths);
        else
            paths->insert(path + QStringLiteral(" → ") + a->text(),
                          a->shortcut().toString(QKeySequence::PortableText));
    }
}

// Every text the program carries in its sources and its tables of Russian names.
QString programTexts()
{
    QString all;
    QDirIterator it(TestUtil::sourceDir() + QStringLiteral("/src"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The office web page's own files are the program's texts too.
        if (file.endsWith(QStringLiteral(".cpp")) || file.endsWith(QStringLiteral(".h")) ||
            file.endsWith(QStringLiteral(".txt")) || file.endsWith(QStringLiteral(".html")) ||
            file.endsWith(QStringLiteral(".js")))
            all += QString::fromUtf8(TestUtil::readFile(file));
    }
    return all;
}
} // namespace

TEST_F(Manual, CommandsItNamesExistWithThatCaption)
{
    const QString markdown = QString::fromUtf8(
        TestUtil::readFile(TestUtil::sourceDir() + QStringLiteral("/doc/manual/manual.md")));
    TDataModuleArm arm;
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    // The keys as a workspace tab offers them (the reports and charts tabs show the shift commands
    // without keys, as the manual says).
    auto *workspace = new QWidget;
    window.PageControl1->addTab(workspace, QStringLiteral("Схема"));
    window.PageControl1->setCurrentWidget(workspace);
    QHash<QString, QString> paths;
    for (const QAction *a : window.menuBar()->actions())
        if (a->menu())
            collectPaths(a->menu(), QString(), &paths);

    // The table of commands: menu, caption and keys as the menus have them.
    int rows = 0;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() != 7 || !paths.contains(cells[1].trimmed()))
            continue;
        ++rows;
        const QString path = cells[1].trimmed() + QStringLiteral(" → ") + cells[2].trimmed();
        EXPECT_TRUE(paths.contains(path)) << "no such command: " << path.toStdString();
        EXPECT_EQ(paths.value(path), cells[3].trimmed()) << path.toStdString();
    }
    EXPECT_GE(rows, 19);

    // The descriptions of each menu: "**Конфигурация → Параметры**" under the menu "Сервис".
    QString menu;
    const QRegularExpression section(QStringLiteral("^### 5\\.\\d+\\. Меню «([^»]+)»"));
    const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    int described = 0;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch m = section.match(line);
            menu = m.hasMatch() ? m.captured(1) : QString();
            continue;
        }
        if (menu.isEmpty())
            continue;
        for (auto it = bold.globalMatch(line); it.hasNext();) {
            const QString path = menu + QStringLiteral(" → ") + it.next().captured(1);
            ++described;
            EXPECT_TRUE(paths.contains(path)) << "no such command: " << path.toStdString();
        }
    }
    EXPECT_GE(described, 12);

    // Whatever else it names in «» or in bold is a caption, a message or a name the program has.
    const QString texts = programTexts();
    QStringList menuCaptions;
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        menuCaptions << it.key().split(QStringLiteral(" → "));
    const QRegularExpression named(QStringLiteral("«([^»]+)»|\\*\\*([^*]+)\\*\\*"));
    // Names that are not the program's own texts: the plant's terminal families and Qt's button.
    const QStringList others = {QStringLiteral("dravel-25"), QStringLiteral("dravel-usd"),
                                QStringLiteral("OK"), QStringLiteral("-"), QStringLiteral("/")};
    for (auto it = named.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        for (QString part : name.split(QStringLiteral(" → "))) {
            // A message quoted with its variable part: the fixed words before it.
            part = part.section(QStringLiteral(" …"), 0, 0).section(QStringLiteral(" N"), 0, 0).trimmed();
            if (part.startsWith(QStringLiteral("…")) || others.contains(part) || menuCaptions.contains(part))
                continue;
            EXPECT_TRUE(texts.contains(part)) << "the program has no text " << part.toStdString();
        }
    }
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
