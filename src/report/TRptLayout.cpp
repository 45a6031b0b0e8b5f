/*
 * Lays out a report template as prepared pages. Run resets all state and walks each page template.
 * layoutPage sorts the bands by type and opens a sheet. placeBand starts a new sheet when a band
 * would reach below the footers, and emitObjects turns each band's objects into items on the last
 * sheet. Each text object is compiled once into literal and expression segments, then evaluated
 * for every row against the data source. Cross views are laid out row by row and may run over
 * several sheets. The page count is written as a marker and filled in by Run once the last sheet
 * exists. Positions arrive in tenths of a millimetre and become millimetres through mm.
 */
#include "TRptLayout.h"

#include "SrColor.h"
#include "TRptBand.h"
#include "TRptCross.h"
#include "TRptDataSet.h"
#include "TRptFormat.h"
#include "TRptLine.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptPicture.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSrFont.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
// Stands for the page count until the last page is known.
const QString kTotalPages = QString(QChar(0xE000)) + QStringLiteral("TotalPages") + QChar(0xE001);
// Tolerance for millimetre comparisons, so that a band ending exactly at the limit still fits
// after the divisions by ten.
constexpr double kEps = 1e-6;
// m_rows counts data rows and cross view rows together, so the callback comes every 25 rows of
// either kind.
constexpr int kProgressEvery = 25;

// Template units are tenths of a millimetre: 25 gives 2.5 mm.
double mm(int tenths)
{
    return tenths / 10.0;
}

// A font size below 1 is raised to 1 point.
void applyFont(TRptLook &look, const TSrFont &font)
{
    look.fontFamily = font.Name();
    look.fontPoints = std::max(font.Size(), 1);
    look.bold = font.HasStyle(TSrFont::fsBold);
    look.italic = font.HasStyle(TSrFont::fsItalic);
    look.underline = font.HasStyle(TSrFont::fsUnderline);
    look.strikeOut = font.HasStyle(TSrFont::fsStrikeOut);
    look.textColor = ColorFromTColor(font.Color());
}

// The end of an expression that starts after '[': the first ']' outside double quotes.
int expressionEnd(const QString &text, int from)
{
    // A double quote toggles the quoted state, so a ']' inside a quoted field name such as
    // Orders."A]B" does not close the expression. An unquoted '[' before any close returns -1.
    bool quoted = false;
    for (int i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"'))
            quoted = !quoted;
        else if (text[i] == QLatin1Char(']') && !quoted)
            return i;
        else if (text[i] == QLatin1Char('[') && !quoted)
            return -1;
    }
    // With no closing bracket the caller keeps the rest of the text as a literal.
    return -1;
}
} // namespace

// Builds a QFont from the look's family, size and style flags.
QFont TRptLook::font() const
{
    QFont f(fontFamily);
    f.setPointSizeF(fontPoints);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    return f;
}

// Copy on write: the item's look may be shared with other items, such as the compiled prototype or
// a cross view's looks. It is cloned into a new shared_ptr before the caller changes it, and items
// copied earlier keep the old look.
TRptLook &TRptItem::EditLook()
{
    auto own = std::make_shared<TRptLook>(*look);
    // The reference is taken before the move, because own is empty afterwards.
    TRptLook &ref = *own;
    look = std::move(own);
    return ref;
}

// Function-local static: it is created on the first call, and every caller gets the same
// shared_ptr.
const std::shared_ptr<const TRptLook> &TRptItem::DefaultLook()
{
    static const std::shared_ptr<const TRptLook> look = std::make_shared<const TRptLook>();
    return look;
}

TRptLayout::TRptLayout(const TRptReport &report, TRptDataSource *source) : m_report(report), m_source(source)
{
}

// Every run starts from empty output, counters and caches, except the picture cache, so one layout
// object can run again.
TRptPrepared TRptLayout::Run()
{
    m_out = TRptPrepared();
    m_out.title = m_report.Title();
    m_stop = false;
    m_rows = 0;
    m_instance = 0;
    m_lastPageItems = 0;
    m_totalPagesAt.clear();
    // Data sets and objects may have changed since the last run.
    m_compiled.clear();
    m_bandObjects.clear();
    // The source learns the report's data set names before any band asks it for data.
    if (m_source)
        m_source->BeginReport(m_report.DataSetNames());
    const TRptPageCollection *pages = m_report.Pages();
    // A progress callback that answers false sets m_stop, which ends this walk; the sheets already
    // built stay in the output.
    for (int i = 0; i < pages->Count() && !m_stop; ++i)
        layoutPage(*pages->item(i));
    // Only the items that asked for the page count are visited again: walking all of a long report's
    // texts would touch every one of them once more.
    const QString total = QString::number(m_out.pages.size());
    for (const auto &[page, index] : m_totalPagesAt) {
        TRptItem &item = m_out.pages[page].items[index];
        // Only items whose text still holds the marker are changed. An item that already carries a
        // number is parsed again from the finished text.
        if (item.text.contains(kTotalPages)) {
            item.text.replace(kTotalPages, total);
            if (item.number)
                item.number = item.text.toDouble();
        }
    }
    // A stopped run is still returned, marked as cancelled.
    m_out.cancelled = m_stop;
    // The last instance number handed out, counting each emitObjects call and each cross view row.
    m_out.bandInstances = m_instance;
    return std::move(m_out);
}

// Bands of any other type are ignored; the rest keep their template order within each group.
void TRptLayout::layoutPage(const TRptPage &page)
{
    m_page = &page;
    m_headers.clear();
    m_footers.clear();
    std::vector<const TRptBand *> titles, data, summaries;
    const TRptBandCollection *bands = page.Bands();
    for (int i = 0; i < bands->Count(); ++i) {
        const TRptBand *band = bands->item(i);
        switch (band->BandType()) {
        case TRptBand::btReportTitle:
            titles.push_back(band);
            break;
        case TRptBand::btPageHeader:
            m_headers.push_back(band);
            break;
        case TRptBand::btMasterData:
            data.push_back(band);
            break;
        case TRptBand::btReportSummary:
            summaries.push_back(band);
            break;
        case TRptBand::btPageFooter:
            m_footers.push_back(band);
            break;
        }
    }
    // Only the page's first sheet gets the report titles; the sheets opened from placeBand and
    // layoutCross get none.
    newSheet(titles);
    for (const TRptBand *band : data) {
        if (m_stop)
            break;
        // A master data band without a data set name is placed once, like a static band.
        if (band->DataSet().trimmed().isEmpty()) {
            placeBand(*band, TRptItem::Data);
            continue;
        }
        // A name the source does not know, or a missing source, skips the band and places nothing.
        TRptDataSet *ds = m_source ? m_source->FindDataSet(band->DataSet().trimmed()) : nullptr;
        if (!ds)
            continue;
        ds->First();
        while (!ds->Eof()) {
            placeBand(*band, TRptItem::Data);
            ++m_rows;
            // Every 25th row asks progress. A false answer leaves this loop, and m_stop then skips
            // the remaining bands and the summaries.
            if (m_rows % kProgressEvery == 0 && !progress())
                break;
            ds->Next();
        }
    }
    if (!m_stop)
        for (const TRptBand *band : summaries)
            placeBand(*band, TRptItem::Summary);
    // Writes the footers of the page's last sheet.
    finishSheet();
}

// Appends an empty sheet of the page template's size. It stacks the titles (if any) and the page
// headers from the top margin down, and sets the limit above the footers.
void TRptLayout::newSheet(const std::vector<const TRptBand *> &titles)
{
    TRptPreparedPage sheet;
    sheet.sizeMm = m_page->SheetSizeMm();
    if (!m_out.pages.empty())
        m_lastPageItems = std::max(m_lastPageItems, m_out.pages.back().items.size());
    sheet.items.reserve(m_lastPageItems);
    m_out.pages.push_back(std::move(sheet));
    // finishSheet writes footers only while this is set, so each sheet gets them once.
    m_open = true;
    double footers = 0;
    for (const TRptBand *band : m_footers)
        footers += mm(band->Height());
    m_y = mm(m_page->TopMargin());
    // Example: a 297 mm high sheet with a bottom margin of 100 (10 mm) and one footer of 80 (8 mm)
    // gives a limit of 279 mm.
    m_limit = m_page->SheetSizeMm().height() - mm(m_page->BottomMargin()) - footers;
    // The report title opens the first sheet, above the page header.
    for (const TRptBand *band : titles) {
        emitObjects(*band, m_y, TRptItem::Title, -1);
        m_y += mm(band->Height());
    }
    for (const TRptBand *band : m_headers) {
        emitObjects(*band, m_y, TRptItem::PageHeader, -1);
        m_y += mm(band->Height());
    }
    // What stands below the headers is the sheet's content; a title counts as such.
    double headers = 0;
    for (const TRptBand *band : m_headers)
        headers += mm(band->Height());
    // Example: a top margin of 15 mm and 10 mm of headers give 25 mm. placeBand compares m_y with
    // this value to tell a sheet that holds nothing but headers.
    m_bodyTop = mm(m_page->TopMargin()) + headers;
}

// Footers are stacked from m_limit down, into the space newSheet kept free for them. A sheet that
// is already finished is left alone.
void TRptLayout::finishSheet()
{
    if (!m_open)
        return;
    double y = m_limit;
    for (const TRptBand *band : m_footers) {
        emitObjects(*band, y, TRptItem::PageFooter, -1);
        y += mm(band->Height());
    }
    m_open = false;
}

// Always returns true.
bool TRptLayout::placeBand(const TRptBand &band, TRptItem::TBandKind kind)
{
    const double h = mm(band.Height());
    // A band taller than an empty page still goes on one page of its own rather than on none.
    if (m_y + h > m_limit + kEps && m_y > m_bodyTop + kEps) {
        // A band is never split: it moves whole to a new sheet of the same page template, opened
        // without titles.
        finishSheet();
        newSheet();
    }
    TRptCross *cross = nullptr;
    // The first cross view in the band decides the path; emitObjects skips cross views in every
    // case.
    for (const BandObject &entry : objectsOf(band))
        if (entry.cross) {
            cross = entry.cross;
            break;
        }
    if (!cross) {
        emitObjects(band, m_y, kind, -1);
        m_y += h;
        return true;
    }
    const double top = m_y;
    const std::size_t sheet = m_out.pages.size();
    // Only the objects standing above the cross view's top are placed at the band's top; those at
    // or below it are left out.
    emitObjects(band, top, kind, cross->Top());
    layoutCross(*cross, top, kind);
    // If the cross view stayed on this sheet, the band keeps at least its own height. Example: top
    // 50, height 30 and a cross view ending at 60 give 80. After a break, m_y stays where the view
    // ended.
    if (m_out.pages.size() == sheet)
        m_y = std::max(m_y, top + h);
    return true;
}

// Cached per band pointer for one run, with the text and cross pointers found once by dynamic_cast
// so that rows need no casts. The returned reference stays valid, because unordered_map keeps
// element addresses when it rehashes.
const std::vector<TRptLayout::BandObject> &TRptLayout::objectsOf(const TRptBand &band)
{
    auto it = m_bandObjects.find(&band);
    if (it != m_bandObjects.end())
        return it->second;
    std::vector<BandObject> list;
    const TRptObjectCollection *objects = band.Objects();
    for (int i = 0; i < objects->Count(); ++i) {
        const TRptObject *o = objects->ObjectAt(i);
        if (!o)
            continue;
        BandObject entry;
        entry.object = o;
        entry.text = dynamic_cast<const TRptText *>(o);
        // Read again through the non-const ObjectAt, because a cross view is handed on mutable to
        // OnBeforePrint.
        entry.cross = dynamic_cast<TRptCross *>(objects->ObjectAt(i));
        list.push_back(entry);
    }
    return m_bandObjects.emplace(&band, std::move(list)).first->second;
}

void TRptLayout::emitObjects(const TRptBand &band, double top, TRptItem::TBandKind kind, int limit)
{
    // All items from one call share this instance number; a limit of -1 places every object.
    ++m_instance;
    const double x0 = mm(m_page->LeftMargin());
    for (const BandObject &entry : objectsOf(band)) {
        // Cross views are laid out by layoutCross, not here.
        if (entry.cross)
            continue;
        const TRptObject *o = entry.object;
        // Beside a cross view only what stands above it belongs to the band's first line.
        if (limit >= 0 && o->Top() >= limit)
            continue;
        if (entry.text)
            emitText(*entry.text, x0 + mm(o->Left()), top + mm(o->Top()), kind);
        else
            emitObject(*o, x0 + mm(o->Left()), top + mm(o->Top()), kind);
    }
}

// Texts go on to emitText, lines and pictures become items, and any other object kind produces
// nothing.
void TRptLayout::emitObject(const TRptObject &object, double x, double y, TRptItem::TBandKind kind)
{
    if (auto *text = dynamic_cast<const TRptText *>(&object)) {
        emitText(*text, x, y, kind);
        return;
    }
    TRptItem item;
    item.band = kind;
    item.bandInstance = m_instance;
    if (auto *line = dynamic_cast<const TRptLine *>(&object)) {
        item.kind = TRptItem::Line;
        // The rect runs from the top-left corner to that corner plus width and height, so a height
        // of 0 gives a horizontal rule.
        item.rect = QRectF(QPointF(x, y), QPointF(x + mm(line->Width()), y + mm(line->Height())));
        TRptLook &look = item.EditLook();
        look.frameWidth = mm(line->LineWidth());
        look.frameColor = ColorFromTColor(line->Color());
    } else if (auto *pic = dynamic_cast<const TRptPicture *>(&object)) {
        item.kind = TRptItem::Picture;
        item.rect = QRectF(x, y, mm(pic->Width()), mm(pic->Height()));
        const QImage image = picture(pic->FileName());
        // A picture without a file name, or one that fails to load, leaves no item at all.
        if (image.isNull())
            return;
        TRptLook &look = item.EditLook();
        look.image = image;
        look.keepAspect = pic->KeepAspect();
    } else {
        return;
    }
    m_out.pages.back().items.push_back(std::move(item));
}

// Runs once per text object and run: it stores the look and size as a prototype item and cuts the
// text into segments. Data sets and field keys are looked up here rather than on every row. An
// empty text gives no segments.
TRptLayout::Compiled &TRptLayout::compiled(const TRptText &text)
{
    auto it = m_compiled.find(&text);
    if (it != m_compiled.end())
        return *it->second;
    auto c = std::make_unique<Compiled>();
    TRptItem &item = c->proto;
    item.kind = TRptItem::Text;
    item.rect = QRectF(0, 0, mm(text.Width()), mm(text.Height()));
    TRptLook &look = item.EditLook();
    applyFont(look, *text.Font());
    look.hAlign = text.HAlign();
    look.vAlign = text.VAlign();
    look.wordWrap = text.WordWrap();
    look.frame = text.Frame();
    look.frameWidth = mm(text.FrameWidth());
    look.frameColor = ColorFromTColor(text.FrameColor());
    if (text.Filled())
        look.fill = ColorFromTColor(text.FillColor());
    c->format = text.DisplayFormat();
    const QString source = text.Text();
    c->hasExpression = false;
    int i = 0;
    // Example: Total [Orders."Sum"] of [Page] gives a literal "Total ", a Field segment (Orders,
    // Sum), a literal " of " and a Page segment.
    while (i < source.size()) {
        const int open = source.indexOf(QLatin1Char('['), i);
        const int close = open < 0 ? -1 : expressionEnd(source, open + 1);
        // An unmatched '[' ends the scan, and the rest, bracket included, becomes one literal.
        if (open < 0 || close < 0) {
            c->segments.push_back({Segment::Literal, source.mid(i), QString(), QString(), nullptr, -1});
            break;
        }
        if (open > i)
            c->segments.push_back(
                {Segment::Literal, source.mid(i, open - i), QString(), QString(), nullptr, -1});
        const QString expr = source.mid(open + 1, close - open - 1).trimmed();
        // Names that match nothing below stay Variable and are asked of the source on each
        // evaluation.
        Segment seg{Segment::Variable, expr, QString(), QString(), nullptr, -1};
        if (expr == QLatin1String("Page")) {
            seg.kind = Segment::Page;
        } else if (expr == QLatin1String("TotalPages")) {
            seg.kind = Segment::TotalPages;
            c->totalPages = true;
        } else if (expr == QLatin1String("Date")) {
            seg.kind = Segment::Date;
        } else if (expr == QLatin1String("Time")) {
            seg.kind = Segment::Time;
        } else if (const int dot = expr.indexOf(QStringLiteral(".\""));
                   dot > 0 && expr.endsWith(QLatin1Char('"'))) {
            // Orders."Sum" splits at the first '.' followed by '"': data set Orders, field Sum,
            // with both quotes dropped by taking from dot+2 to the next-to-last character.
            seg.kind = Segment::Field;
            seg.dataSetName = expr.left(dot).trimmed();
            seg.field = expr.mid(dot + 2, expr.size() - dot - 3);
            seg.dataSet = m_source ? m_source->FindDataSet(seg.dataSetName) : nullptr;
            // A key of -1, whether from a missing data set or from FieldKey, makes segmentText
            // read the value by field name.
            seg.fieldKey = seg.dataSet ? seg.dataSet->FieldKey(seg.field) : -1;
        }
        c->segments.push_back(std::move(seg));
        c->hasExpression = true;
        i = close + 1;
    }
    const Segment *only = c->segments.size() == 1 ? &c->segments.front() : nullptr;
    // A text counts as a duration only when it consists of exactly one field segment and its data
    // set marks that field as a duration.
    c->duration =
        only && only->kind == Segment::Field && only->dataSet && only->dataSet->IsDurationField(only->field);
    return *m_compiled.emplace(&text, std::move(c)).first->second;
}

void TRptLayout::emitText(const TRptText &text, double x, double y, TRptItem::TBandKind kind)
{
    Compiled &c = compiled(text);
    // The reference stays valid here, because nothing else is pushed onto this sheet before the
    // method returns.
    TRptItem &item = m_out.pages.back().items.emplace_back(c.proto);
    item.band = kind;
    item.bandInstance = m_instance;
    item.rect.moveTo(x, y);
    // Texts without expressions are copied as they are and never parsed as numbers.
    if (!c.hasExpression) {
        item.text = c.segments.empty() ? QString() : c.segments.front().text;
        return;
    }
    item.text = evaluate(c);
    if (c.totalPages)
        m_totalPagesAt.emplace_back(m_out.pages.size() - 1, m_out.pages.back().items.size() - 1);
    double v = 0;
    int decimals = 0;
    quint32 seconds = 0;
    // Durations are stored as fractions of a day: 5400 seconds give 0.0625.
    if (c.duration && TRptFormat::ParseDuration(item.text, &seconds)) {
        item.number = seconds / 86400.0;
        item.duration = true;
    } else if (TRptFormat::ParseNumber(item.text, &v, &decimals)) {
        item.number = v;
        item.decimals = decimals;
    }
}

// OnBeforePrint may fill the cells first. Rows are then emitted one at a time below the band
// objects above the view, starting new sheets as needed and repeating the header rows there when
// RepeatHeader is set.
void TRptLayout::layoutCross(TRptCross &cross, double bandTop, TRptItem::TBandKind kind)
{
    if (OnBeforePrint)
        OnBeforePrint(&cross);
    const int rows = cross.RowCount();
    const int cols = cross.ColumnCount();
    // m_y is set before the empty check, so even an empty view moves the flow down to its own top.
    m_y = bandTop + mm(cross.Top());
    if (rows == 0 || cols == 0)
        return;
    const double x0 = mm(m_page->LeftMargin() + cross.Left());
    // Without its own width, the view takes the page's content width to the right of its left
    // edge, but never less than 10 mm.
    const double width =
        cross.Width() > 0 ? mm(cross.Width()) : std::max(mm(m_page->ContentWidth() - cross.Left()), 10.0);
    std::vector<double> colW(static_cast<std::size_t>(cols));
    if (cols == 1) {
        colW[0] = width;
    } else {
        // The first column is capped at half the width. The others share the rest equally unless
        // ColumnWidth is set. Example: 180 mm wide with a 60 mm first column and 5 columns gives
        // 30 mm each.
        colW[0] = std::min(mm(cross.FirstColumnWidth()), width / 2);
        const double rest = cross.ColumnWidth() > 0 ? mm(cross.ColumnWidth())
                                                    : (width - colW[0]) / static_cast<double>(cols - 1);
        std::fill(colW.begin() + 1, colW.end(), rest);
    }
    const double lineH = mm(cross.RowHeight());
    // A row is as tall as its cell with the most lines: a cell with two '\n' makes it three row
    // heights tall.
    auto rowHeight = [&](int r) {
        int lines = 1;
        for (int c = 0; c < cols; ++c)
            lines = std::max(lines, static_cast<int>(cross.CellText(r, c).count(QLatin1Char('\n'))) + 1);
        return lines * lineH;
    };
    const int headerRows = std::min(cross.HeaderRows(), rows);
    // Three looks: the header rows, the first column, the values.
    std::shared_ptr<const TRptLook> looks[3];
    // Look 0 is for header rows (bold, filled with the header colour, centred), look 1 for the
    // first column (centred), and look 2 for values (right aligned).
    for (int i = 0; i < 3; ++i) {
        auto look = std::make_shared<TRptLook>();
        applyFont(*look, *cross.Font());
        look->bold = look->bold || i == 0;
        look->hAlign = i < 2 ? TRptText::haCenter : TRptText::haRight;
        look->vAlign = TRptText::vaCenter;
        look->wordWrap = false;
        look->frame = TRptText::kAllFrames;
        look->frameWidth = mm(cross.FrameWidth());
        if (i == 0)
            look->fill = ColorFromTColor(cross.HeaderColor());
        looks[i] = std::move(look);
    }
    auto emitRow = [&](int r, double y) {
        // Each cross view row gets its own band instance.
        ++m_instance;
        double x = x0;
        const bool header = r < headerRows;
        for (int c = 0; c < cols; ++c) {
            TRptItem item;
            item.kind = TRptItem::Text;
            item.band = kind;
            item.bandInstance = m_instance;
            item.rect = QRectF(x, y, colW[static_cast<std::size_t>(c)], rowHeight(r));
            item.text = cross.CellText(r, c);
            item.look = looks[header ? 0 : c == 0 ? 1 : 2];
            double v = 0;
            int decimals = 0;
            quint32 seconds = 0;
            // Header cells are never numbers. A first-column cell can only become a duration, and
            // only when its column is marked as one.
            if (!header && cross.IsDurationColumn(c) && TRptFormat::ParseDuration(item.text, &seconds)) {
                item.number = seconds / 86400.0;
                item.duration = true;
            } else if (!header && c > 0 && TRptFormat::ParseNumber(item.text, &v, &decimals)) {
                item.number = v;
                item.decimals = decimals;
            }
            m_out.pages.back().items.push_back(std::move(item));
            x += colW[static_cast<std::size_t>(c)];
        }
    };
    for (int r = 0; r < rows; ++r) {
        const double h = rowHeight(r);
        // The same rule as placeBand: a row taller than an empty sheet is still placed rather than
        // dropped.
        if (m_y + h > m_limit + kEps && m_y > m_bodyTop + kEps) {
            finishSheet();
            newSheet();
            // Header rows are not repeated when the break falls inside the header rows themselves.
            if (cross.RepeatHeader() && r >= headerRows)
                for (int hr = 0; hr < headerRows; ++hr) {
                    emitRow(hr, m_y);
                    m_y += rowHeight(hr);
                }
        }
        emitRow(r, m_y);
        m_y += h;
        ++m_rows;
        // A stop here drops the remaining rows of the view.
        if (m_rows % kProgressEvery == 0 && !progress())
            return;
    }
}

QString TRptLayout::evaluate(const Compiled &c)
{
    // A single segment is returned without building a new string.
    if (c.segments.size() == 1)
        return segmentText(c.segments.front(), c.format);
    QString out;
    for (const Segment &seg : c.segments)
        out += segmentText(seg, c.format);
    return out;
}

// Values that already are strings skip the display format; all other values go through FormatValue
// with the text's format.
QString TRptLayout::segmentText(const Segment &seg, const QString &format)
{
    QVariant value;
    switch (seg.kind) {
    case Segment::Literal:
        return seg.text;
    case Segment::Page:
        // The sheet count so far, which is the number of the sheet being filled.
        value = static_cast<int>(m_out.pages.size());
        break;
    case Segment::TotalPages:
        // The marker is replaced in Run once the page count is known.
        return kTotalPages;
    case Segment::Date:
        value = QDate::currentDate();
        break;
    case Segment::Time:
        value = QDateTime::currentDateTime();
        break;
    case Segment::Field:
        // At Eof, or without a data set, no value is read and the empty QVariant is formatted.
        if (seg.dataSet && !seg.dataSet->Eof()) {
            if (seg.fieldKey < 0) {
                value = seg.dataSet->Value(seg.field);
            } else {
                QString text;
                // A text that the data set supplies for the key takes precedence over its value.
                if (seg.dataSet->TextByKey(seg.fieldKey, &text))
                    return text;
                value = seg.dataSet->ValueByKey(seg.fieldKey);
            }
        }
        break;
    case Segment::Variable:
        if (m_source)
            m_source->Variable(seg.text, &value);
        break;
    }
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return TRptFormat::FormatValue(format, value);
}

bool TRptLayout::progress()
{
    // Without a callback the layout is never stopped.
    if (OnProgress && !OnProgress(static_cast<int>(m_out.pages.size()), m_rows))
        m_stop = true;
    return !m_stop;
}

QImage TRptLayout::picture(const QString &fileName)
{
    if (fileName.trimmed().isEmpty())
        return QImage();
    // Results are cached by name, failed loads included as null images, so each name is looked up
    // once per layout object.
    auto it = m_pictures.constFind(fileName);
    if (it != m_pictures.constEnd())
        return *it;
    QStringList candidates;
    // An absolute name is used as it is. A relative one is tried next to the template's file and
    // then in PictureFolder, and the first path that loads wins.
    if (QFileInfo(fileName).isAbsolute()) {
        candidates << fileName;
    } else {
        if (!m_report.FileName().isEmpty())
            candidates << QFileInfo(m_report.FileName()).dir().filePath(fileName);
        if (!PictureFolder.isEmpty())
            candidates << QDir(PictureFolder).filePath(fileName);
    }
    QImage image;
    for (const QString &path : candidates)
        if (image.load(path))
            break;
    m_pictures.insert(fileName, image);
    return image;
}
