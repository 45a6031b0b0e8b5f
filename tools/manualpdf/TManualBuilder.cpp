/*
 * Turns a Markdown manual into a paged A4 PDF through QTextDocument and QPdfWriter. Build parses
 * the text, loads and shrinks pictures, and restyles tables. It tags each second- and third-level
 * heading with its index and inserts a contents table after the title block. It then lays the
 * document out, reads each tagged heading's page from its vertical position, and writes those
 * numbers into the contents cells. Last it paints page by page through a clip, with a footer on
 * every page but the first. m_headings is the shared state: its order matches the heading tags and
 * the contents rows.
 */
#include "TManualBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace {
// Heading blocks carry their index in the table of contents.
constexpr int kHeadingIndex = QTextFormat::UserProperty + 1;
// The cell of the contents table that holds a heading's page number.
constexpr int kContentsPage = QTextFormat::UserProperty + 2;
constexpr int kResolution = 96; // pictures keep their pixel size up to the text width
// Room kept under each page's body for the footer's rule and page number; layout pages are this
// much shorter than the paint area.
constexpr qreal kFooterHeight = 42;
const QString kContentsTitle = QStringLiteral("Содержание");
// Stands in each contents row's page cell until FillContentsPages writes the real number.
const QString kPagePlaceholder = QStringLiteral("000");

// Walking begin() and next() reaches every block, table cells included; collecting them first lets
// callers change formats while iterating over a fixed list.
QList<QTextBlock> blocksOf(const QTextDocument &doc)
{
    QList<QTextBlock> blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks.append(b);
    return blocks;
}
} // namespace

TManualBuilder::TManualBuilder() = default;
TManualBuilder::~TManualBuilder() = default;

// Returns false with m_lastError set for an unreadable input, a missing picture, a text without ##
// headings or a PDF that cannot be painted. Pages are read from the layout only after every change
// of content and format, and the contents are filled before painting.
bool TManualBuilder::Build(const QString &markdownPath, const QString &pdfPath)
{
    QFile in(markdownPath);
    if (!in.open(QIODevice::ReadOnly)) {
        m_lastError = QStringLiteral("cannot read %1: %2").arg(markdownPath, in.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(in.readAll());
    const QString folder = QFileInfo(markdownPath).absolutePath();

    QPdfWriter writer(pdfPath);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(22, 16, 16, 12), QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("КАРНЕЛ-2 АРМ оператора. Руководство по эксплуатации"));
    writer.setCreator(QStringLiteral("manualpdf"));
    // The document's page is this paint area minus the footer band, so one layout page maps to one
    // printed page's body.
    const QRectF paper = writer.pageLayout().paintRectPixels(kResolution);
    const QSizeF body(paper.width(), paper.height() - kFooterHeight);

    QTextDocument doc;
    // Font metrics come from the PDF writer, so the layout matches what is painted.
    doc.documentLayout()->setPaintDevice(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    // The trailing slash makes relative picture names resolve inside the manual's folder.
    doc.setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    doc.setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
    doc.setPageSize(body);

    // Pictures: read from the manual's folder; a missing one is an error of the text.
    for (const QTextBlock &b : blocksOf(doc)) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            const QString name = f.charFormat().toImageFormat().name();
            const QImage image(QDir(folder).filePath(name));
            if (image.isNull()) {
                m_lastError = QStringLiteral("picture %1 not found beside %2").arg(name, markdownPath);
                return false;
            }
            doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        }
    }
    // Runs after every picture is registered, as it reads each picture's size from the document's
    // resources.
    FitImages(doc, body.width());

    // Tables get thin lines, their header repeated on each page and columns as wide as their captions;
    // chapters start on a new page.
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            QTextTableFormat tf = table->format();
            tf.setBorder(1);
            tf.setBorderBrush(QColor(140, 140, 140));
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderCollapse(true);
            tf.setCellPadding(3);
            tf.setHeaderRowCount(1);
            tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            tf.setColumnWidthConstraints(ColumnWidths(*table, body.width(), tf.cellPadding()));
            table->setFormat(tf);
        }
    }
    m_headings.clear();
    // Levels 2 and 3 become contents entries, tagged with their index in m_headings, which
    // NumberHeadings reads back. The contents heading inserted later is level 2 but untagged, so
    // it never lists itself.
    for (const QTextBlock &b : blocksOf(doc)) {
        const int level = b.blockFormat().headingLevel();
        if (level < 2 || level > 3)
            continue;
        QTextCursor c(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setProperty(kHeadingIndex, static_cast<int>(m_headings.size()));
        if (level == 2)
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        c.setBlockFormat(bf);
        m_headings.append({level, b.text(), 0});
    }
    if (m_headings.isEmpty()) {
        m_lastError = QStringLiteral("%1 has no chapters (## headings)").arg(markdownPath);
        return false;
    }
    InsertContents(doc);
    // The changes above were laid out piece by piece, and a block right after a changed picture or
    // table can be left without lines, which prints nothing: lay the whole text out once more.
    doc.markContentsDirty(0, doc.characterCount());
    NumberHeadings(doc, body.height());
    FillContentsPages(doc);
    m_pageCount = doc.pageCount();

    QPainter painter;
    if (!painter.begin(&writer)) {
        m_lastError = QStringLiteral("cannot write %1").arg(pdfPath);
        return false;
    }
    QFont footerFont = font;
    footerFont.setPointSizeF(8);
    // Every page paints the whole document shifted up by whole body heights: for page index 1 the
    // translation is -body.height() and the clip spans y from body.height() to 2 × body.height()
    // in document coordinates.
    for (int page = 0; page < m_pageCount; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.translate(0, -page * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, page * body.height(), body.width(), body.height());
        // The layout draws whole blocks and table rows that reach into the page: what lies below the
        // page's body belongs to the next page, not over this one's footer.
        painter.setClipRect(context.clip);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        // The title page has no footer; the printed number is index + 1, the same numbering
        // NumberHeadings gives the contents.
        if (page == 0)
            continue;
        painter.setFont(footerFont);
        painter.setPen(QColor(90, 90, 90));
        // Footer text sits 16 units below the body, under a rule at 12; with kFooterHeight 42 its
        // box is 26 units tall.
        const QRectF footer(0, body.height() + 16, body.width(), kFooterHeight - 16);
        painter.drawLine(QLineF(0, body.height() + 12, body.width(), body.height() + 12));
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("КАРНЕЛ-2 АРМ оператора"));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignTop, QString::number(page + 1));
    }
    if (!painter.end()) {
        m_lastError = QStringLiteral("cannot finish %1").arg(pdfPath);
        return false;
    }
    return true;
}

// A column's natural width is its widest paragraph: the sum of its fragments' advances, header row
// measured bold, plus both paddings and 4 units, rounded up. If all but the last column fit in
// three quarters of the width, or the whole table fits, those get fixed widths and the last
// flexes. Otherwise each gets a share proportional to its natural width. On 700 units, 120, 200,
// 600 gives fixed 120 and 200; 300, 400, 200 gives 33.3, 44.4 and 22.2 percent.
QList<QTextLength> TManualBuilder::ColumnWidths(QTextTable &table, qreal width, qreal padding)
{
    // Each column's widest line, in the fonts its text is set in.
    const QPaintDevice *device = table.document()->documentLayout()->paintDevice();
    QList<qreal> natural(table.columns(), 0);
    for (int r = 0; r < table.rows(); ++r) {
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                qreal line = 0;
                for (auto f = block.begin(); !f.atEnd(); ++f) {
                    QFont font = f.fragment().charFormat().font();
                    if (r == 0)
                        font.setBold(true);
                    line += QFontMetricsF(font, device).horizontalAdvance(f.fragment().text());
                }
                natural[c] = std::max(natural[c], std::ceil(line + 2 * padding + 4));
            }
        }
    }
    QList<QTextLength> widths;
    qreal captions = 0; // every column but the last, which describes
    for (int c = 0; c + 1 < natural.size(); ++c)
        captions += natural[c];
    qreal total = captions + (natural.isEmpty() ? 0 : natural.last());
    if (captions <= width * 0.75 || total <= width) {
        // The captions on one line each; the last column takes the rest of the width.
        for (int c = 0; c + 1 < natural.size(); ++c)
            widths << QTextLength(QTextLength::FixedLength, natural[c]);
        widths << QTextLength(QTextLength::VariableLength, 0);
        return widths;
    }
    for (qreal n : natural)
        widths << QTextLength(QTextLength::PercentageLength, 100.0 * n / total);
    return widths;
}

// Scales each picture down, never up, to fit the width and 62 % of the page height, keeping its
// aspect ratio, and stores the size in its character format. A 1200×900 picture on a 700 by 1000
// page: 0.583 for the width beats 620/900 = 0.689, giving 700×525. Pictures missing from the
// resources are skipped.
void TManualBuilder::FitImages(QTextDocument &doc, qreal width)
{
    const qreal maxHeight = doc.pageSize().height() * 0.62;
    for (const QTextBlock &b : blocksOf(doc)) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isImageFormat())
                continue;
            QTextImageFormat image = f.charFormat().toImageFormat();
            const QImage picture =
                doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
            if (picture.isNull())
                continue;
            qreal scale = std::min<qreal>(1.0, width / picture.width());
            scale = std::min(scale, maxHeight / picture.height());
            image.setWidth(std::floor(picture.width() * scale));
            image.setHeight(std::floor(picture.height() * scale));
            QTextCursor c(&doc);
            c.setPosition(f.position());
            c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
}

// The first block becomes a centred title pushed 30 % down the page. After the last block before
// the first chapter comes a new-page contents heading and a table with one row per m_headings
// entry. Each row holds the name, bold for chapters, and a right-aligned placeholder cell tagged
// with the row's index for FillContentsPages. m_headings must already be filled.
void TManualBuilder::InsertContents(QTextDocument &doc)
{
    // The title page holds the title and the text before the first chapter; the contents follow on
    // a page of their own.
    QTextCursor head(doc.begin());
    QTextBlockFormat headFormat = doc.begin().blockFormat();
    headFormat.setAlignment(Qt::AlignHCenter);
    headFormat.setTopMargin(doc.pageSize().height() * 0.3);
    headFormat.setBottomMargin(48);
    head.setBlockFormat(headFormat);
    // If the first block is already a chapter, the contents go right after it.
    QTextBlock beforeChapters = doc.begin();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2)
            break;
        beforeChapters = b;
    }
    QTextCursor c(beforeChapters);
    c.movePosition(QTextCursor::EndOfBlock);
    QTextBlockFormat title;
    title.setHeadingLevel(2);
    title.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    title.setTopMargin(6);
    title.setBottomMargin(12);
    QTextCharFormat titleChars;
    QFont big = doc.defaultFont();
    big.setPointSizeF(16);
    big.setBold(true);
    titleChars.setFont(big);
    c.insertBlock(title, titleChars);
    c.insertText(kContentsTitle);
    m_contentsStart = c.position();

    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellPadding(1);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
    QTextCharFormat plain;
    plain.setFont(doc.defaultFont());
    c.insertBlock(QTextBlockFormat(), plain);
    QTextTable *table = c.insertTable(static_cast<int>(m_headings.size()), 2, tf);
    for (int i = 0; i < m_headings.size(); ++i) {
        const Heading &h = m_headings[i];
        QTextCharFormat chars = plain;
        if (h.level == 2)
            chars.setFontWeight(QFont::Bold);
        QTextCursor name = table->cellAt(i, 0).firstCursorPosition();
        QTextBlockFormat indent;
        indent.setIndent(h.level - 2);
        name.setBlockFormat(indent);
        name.insertText(h.text, chars);
        QTextCursor page = table->cellAt(i, 1).firstCursorPosition();
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        right.setProperty(kContentsPage, i);
        page.setBlockFormat(right);
        page.insertText(kPagePlaceholder, chars);
    }
}

// The page is the block's top divided by the body height, rounded down, plus one: a top at 2500
// with a body 1000 high is page 3. This holds because Build gives the document exactly one body
// height per page.
void TManualBuilder::NumberHeadings(QTextDocument &doc, qreal pageHeight)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    for (const QTextBlock &b : blocksOf(doc)) {
        const QVariant index = b.blockFormat().property(kHeadingIndex);
        if (!index.isValid())
            continue;
        const qreal top = layout->blockBoundingRect(b).top();
        m_headings[index.toInt()].page = static_cast<int>(std::floor(top / pageHeight)) + 1;
    }
}

// Replaces each tagged cell's whole text, the placeholder, with its heading's page number; the tag
// stays on the block format.
void TManualBuilder::FillContentsPages(QTextDocument &doc)
{
    // Table cells are nested frames: walk every block of the document.
    QTextCursor c(&doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QVariant index = b.blockFormat().property(kContentsPage);
        if (!index.isValid())
            continue;
        c.setPosition(b.position());
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(QString::number(m_headings[index.toInt()].page));
    }
}
