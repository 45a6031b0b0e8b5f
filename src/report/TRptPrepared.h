#pragma once

#include "TRptBulkAllocator.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// How a laid-out item looks. Every item one template object prints shares one look: a report of a
// month of hours holds over a hundred thousand items, and their size is most of its memory.
struct TRptLook
{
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

    QFont font() const;
};

// A laid-out report: pages of positioned items in millimetres from the sheet's top left corner. The
// painter draws it on any device; the spreadsheet exports read its items as cells.
struct TRptItem
{
    enum TKind : quint8 { Text, Line, Picture };
    enum TBandKind : quint8 { Title, PageHeader, Data, Summary, PageFooter };

    TKind kind = Text;
    // Where the item came from: the exports put the band instances of the report in rows.
    TBandKind band = Data;
    // The number is a duration in days (a spreadsheet's time value), read back from a duration text.
    bool duration = false;
    int bandInstance = 0; // running number of the band printed, over the whole report
    int decimals = 0;     // decimals shown for a number
    QRectF rect;          // mm; for a line, from topLeft to bottomRight
    QString text;
    std::optional<double> number; // the value when the text shows a plain number or a duration
    std::shared_ptr<const TRptLook> look = DefaultLook(); // never null

    // A look of its own, copied from the shared one, to change.
    TRptLook &EditLook();
    static const std::shared_ptr<const TRptLook> &DefaultLook();
};

struct TRptPreparedPage
{
    QSizeF sizeMm;
    std::vector<TRptItem, TRptBulkAllocator<TRptItem>> items;
};

struct TRptPrepared
{
    QString title;
    std::vector<TRptPreparedPage> pages;
    bool cancelled = false; // the operator stopped the layout: the pages built so far
    QString error;          // why nothing could be laid out
    int bandInstances = 0;
};
