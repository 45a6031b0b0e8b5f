#pragma once

#include <QList>
#include <QString>

#include <memory>

class QTextDocument;
class QTextLength;
class QTextTable;

// Lays out a Markdown manual on A4 pages and writes it as PDF. The first-level heading of the text is
// the title; a table of contents with the page of every second- and third-level heading follows it.
class TManualBuilder
{
public:
    struct Heading
    {
        int level = 0;
        QString text;
        int page = 0; // 1-based page of the PDF
    };

    TManualBuilder();
    ~TManualBuilder();

    bool Build(const QString &markdownPath, const QString &pdfPath);
    QString LastError() const { return m_lastError; }
    const QList<Heading> &Headings() const { return m_headings; }
    int PageCount() const { return m_pageCount; }

private:
    void FitImages(QTextDocument &doc, qreal width);
    // Column widths of a table that keep each caption on one line where the page is wide enough.
    static QList<QTextLength> ColumnWidths(QTextTable &table, qreal width, qreal padding);
    void InsertContents(QTextDocument &doc);
    void NumberHeadings(QTextDocument &doc, qreal pageHeight);
    void FillContentsPages(QTextDocument &doc);

    QString m_lastError;
    QList<Heading> m_headings;
    int m_pageCount = 0;
    int m_contentsStart = -1; // position of the contents table in the document
};
