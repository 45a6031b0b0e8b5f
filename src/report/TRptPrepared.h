#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// A laid-out report: pages of positioned items in millimetres from the sheet's top left corner. The
// painter draws it on any device; the spreadsheet exports read its items as cells.
struct TRptItem
{
    enum TKind { Text, Line, Picture };
    enum TBandKind { Title, PageHeader, Data, Summary, PageFooter };

    TKind kind = Text;
    QRectF rect; // mm; for a line, from topLeft to bottomRight
    QString text;
    std::optional<double> number; // the value when the text shows a plain number
    int decimals = 0;             // decimals shown for a number
    QString fontFamily;
    double fontPoints = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor textColor = Qt::black;
    int hAlign = 0; // TRptText::THAlign
    int vAlign = 2; // TRptText::TVAlign
    bool wordWrap = true;
    quint32 frame = 0;     // bit n: TRptText::TFrameLine n
    double frameWidth = 0; // mm; for a line its width
    QColor frameColor = Qt::black;
    std::optional<QColor> fill;
    QImage image;
    bool keepAspect = true;
    // Where the item came from: the exports put the band instances of the report in rows.
    TBandKind band = Data;
    int bandInstance = 0; // running number of the band printed, over the whole report

    QFont font() const;
};

struct TRptPreparedPage
{
    QSizeF sizeMm;
    std::vector<TRptItem> items;
};

struct TRptPrepared
{
    QString title;
    std::vector<TRptPreparedPage> pages;
    bool cancelled = false; // the operator stopped the layout: the pages built so far
    QString error;          // why nothing could be laid out
    int bandInstances = 0;
};
