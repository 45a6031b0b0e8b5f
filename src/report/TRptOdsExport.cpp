/*
 * Writes a prepared report as an OpenDocument spreadsheet. ToOds builds a sheet grid, then writes
 * a mimetype entry, a manifest, styles.xml with the page setup and content.xml with the table into
 * a temporary zip file, which TRptExportFile commits. content writes every style before the rows:
 * column widths, row heights, number and duration formats, and one cell style per distinct
 * StyleKey. Each cell then names its style by the same key, and a merged cell is written once with
 * its spans, with the positions it covers written as covered cells.
 */
#include "TRptExport.h"
#include "TRptExportFile.h"
#include "TRptSheetGrid.h"
#include "TRptText.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {
const char *const kMime = "application/vnd.oasis.opendocument.spreadsheet";

// Lists the package root and its two XML parts with their media types.
const char *const kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");

// Two decimals plus the unit: 12.5 gives "12.50mm".
QString mmText(double mm)
{
    return QString::number(mm, 'f', 2) + QStringLiteral("mm");
}

bool addBuffer(zip_t *zip, const char *name, const QByteArray &data, bool store)
{
    // libzip takes the buffer when freep is set: hand it a copy it may free.
    void *copy = std::malloc(static_cast<std::size_t>(data.size()));
    if (!copy)
        return false;
    std::memcpy(copy, data.constData(), static_cast<std::size_t>(data.size()));
    // With freep set to 1 the source owns the copy once created; if creation fails, the copy is
    // still freed here.
    zip_source_t *src = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
    if (!src) {
        std::free(copy);
        return false;
    }
    // ZIP_FL_OVERWRITE replaces any entry with the same name, and names are marked as UTF-8.
    const zip_int64_t index = zip_file_add(zip, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The source was not added, so freeing it here also frees the copy it owns; after a
        // successful add the archive owns it.
        zip_source_free(src);
        return false;
    }
    if (store)
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    return true;
}

// The page setup the XLSX export carries too: A4 in the orientation of the report's pages, margins of
// 10 mm, and the columns fitted to the width of one page.
QByteArray styles(const TRptPrepared &report)
{
    // A first page wider than it is tall gives landscape; an empty report gives portrait.
    const bool landscape =
        !report.pages.empty() && report.pages.front().sizeMm.width() > report.pages.front().sizeMm.height();
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument();
    w.writeNamespace(kOffice, QStringLiteral("office"));
    w.writeNamespace(kStyle, QStringLiteral("style"));
    w.writeNamespace(kFo, QStringLiteral("fo"));
    w.writeStartElement(kOffice, QStringLiteral("document-styles"));
    w.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.3"));
    w.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    w.writeStartElement(kStyle, QStringLiteral("page-layout"));
    w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("pm1"));
    w.writeEmptyElement(kStyle, QStringLiteral("page-layout-properties"));
    w.writeAttribute(kFo, QStringLiteral("page-width"),
                     landscape ? QStringLiteral("297mm") : QStringLiteral("210mm"));
    w.writeAttribute(kFo, QStringLiteral("page-height"),
                     landscape ? QStringLiteral("210mm") : QStringLiteral("297mm"));
    w.writeAttribute(kStyle, QStringLiteral("print-orientation"),
                     landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    for (const char *side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
        w.writeAttribute(kFo, QString::fromLatin1(side), QStringLiteral("10mm"));
    // One page wide, as many high as it takes.
    w.writeAttribute(kStyle, QStringLiteral("scale-to-X"), QStringLiteral("1"));
    w.writeAttribute(kStyle, QStringLiteral("scale-to-Y"), QStringLiteral("0"));
    w.writeEndElement(); // page-layout
    w.writeEndElement(); // automatic-styles
    w.writeStartElement(kOffice, QStringLiteral("master-styles"));
    w.writeEmptyElement(kStyle, QStringLiteral("master-page"));
    // The name the table style ta1 in content.xml refers to.
    w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("Report"));
    w.writeAttribute(kStyle, QStringLiteral("page-layout-name"), QStringLiteral("pm1"));
    w.writeEndElement(); // master-styles
    w.writeEndElement(); // document-styles
    w.writeEndDocument();
    return bytes;
}

QByteArray content(const TRptSheetGrid &grid)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(false);
    w.writeStartDocument();
    w.writeNamespace(kOffice, QStringLiteral("office"));
    w.writeNamespace(kStyle, QStringLiteral("style"));
    w.writeNamespace(kText, QStringLiteral("text"));
    w.writeNamespace(kTable, QStringLiteral("table"));
    w.writeNamespace(kFo, QStringLiteral("fo"));
    w.writeNamespace(kNumber, QStringLiteral("number"));
    w.writeStartElement(kOffice, QStringLiteral("document-content"));
    w.writeAttribute(kOffice, QStringLiteral("version"), QStringLiteral("1.2"));

    // Styles first: one per column width, row height, number format and cell look.
    w.writeStartElement(kOffice, QStringLiteral("automatic-styles"));
    // Column styles are named by index (co0, co1 and so on); the table-column elements below refer
    // to them by the same index.
    for (std::size_t c = 0; c < grid.colWidthsMm.size(); ++c) {
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("co%1").arg(c));
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-column"));
        w.writeEmptyElement(kStyle, QStringLiteral("table-column-properties"));
        w.writeAttribute(kStyle, QStringLiteral("column-width"), mmText(grid.colWidthsMm[c]));
        w.writeEndElement();
    }
    // Every grid row gets its own style with a fixed height, so row heights do not follow the cell
    // contents.
    for (std::size_t r = 0; r < grid.rowHeightsMm.size(); ++r) {
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ro%1").arg(r));
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-row"));
        w.writeEmptyElement(kStyle, QStringLiteral("table-row-properties"));
        w.writeAttribute(kStyle, QStringLiteral("row-height"), mmText(grid.rowHeightsMm[r]));
        w.writeAttribute(kStyle, QStringLiteral("use-optimal-row-height"), QStringLiteral("false"));
        w.writeEndElement();
    }
    // Gathers the decimal counts that numeric cells use, and whether any cell is a duration, so
    // that only the formats actually used are written.
    QSet<int> decimalsUsed;
    bool durations = false;
    for (const TRptSheetCell &cell : grid.cells) {
        if (cell.item->number && cell.item->duration)
            durations = true;
        else if (cell.item->number)
            decimalsUsed.insert(cell.item->decimals);
    }
    if (durations) {
        // Hours past 24 go on counting, as [h]:mm:ss does.
        w.writeStartElement(kNumber, QStringLiteral("time-style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("T1"));
        // With truncation off, the hours count past 24.
        w.writeAttribute(kNumber, QStringLiteral("truncate-on-overflow"), QStringLiteral("false"));
        w.writeEmptyElement(kNumber, QStringLiteral("hours"));
        w.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral(":"));
        w.writeEmptyElement(kNumber, QStringLiteral("minutes"));
        w.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
        w.writeTextElement(kNumber, QStringLiteral("text"), QStringLiteral(":"));
        w.writeEmptyElement(kNumber, QStringLiteral("seconds"));
        w.writeAttribute(kNumber, QStringLiteral("style"), QStringLiteral("long"));
        w.writeEndElement();
    }
    // The table prints on the master page that carries the page setup (styles.xml).
    w.writeStartElement(kStyle, QStringLiteral("style"));
    w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ta1"));
    w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table"));
    w.writeAttribute(kStyle, QStringLiteral("master-page-name"), QStringLiteral("Report"));
    w.writeEmptyElement(kStyle, QStringLiteral("table-properties"));
    w.writeAttribute(kTable, QStringLiteral("display"), QStringLiteral("true"));
    w.writeEndElement();
    // One number style per decimal count: two places give N2.
    for (int d : decimalsUsed) {
        w.writeStartElement(kNumber, QStringLiteral("number-style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("N%1").arg(d));
        w.writeEmptyElement(kNumber, QStringLiteral("number"));
        w.writeAttribute(kNumber, QStringLiteral("decimal-places"), QString::number(d));
        w.writeAttribute(kNumber, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
        w.writeEndElement();
    }
    // Maps each StyleKey to ce0, ce1 and so on. The first cell with a key defines the style's
    // properties, and every later cell with that key gets the same style.
    QHash<QString, QString> styleOf;
    for (const TRptSheetCell &cell : grid.cells) {
        const TRptItem &item = *cell.item;
        const QString key = TRptSheetGrid::StyleKey(item);
        if (styleOf.contains(key))
            continue;
        const QString name = QStringLiteral("ce%1").arg(styleOf.size());
        styleOf.insert(key, name);
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), name);
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-cell"));
        if (item.number)
            w.writeAttribute(kStyle, QStringLiteral("data-style-name"),
                             item.duration ? QStringLiteral("T1") : QStringLiteral("N%1").arg(item.decimals));
        w.writeEmptyElement(kStyle, QStringLiteral("table-cell-properties"));
        // Every drawn border is 0.2 mm in the frame colour, whatever the item's frame width.
        const QString line = QStringLiteral("0.2mm solid ") + item.look->frameColor.name();
        const QString none = QStringLiteral("none");
        // The frame is a bit set indexed by the ft values; each side is tested on its own.
        w.writeAttribute(kFo, QStringLiteral("border-left"),
                         item.look->frame & (1u << TRptText::ftLeft) ? line : none);
        w.writeAttribute(kFo, QStringLiteral("border-right"),
                         item.look->frame & (1u << TRptText::ftRight) ? line : none);
        w.writeAttribute(kFo, QStringLiteral("border-top"),
                         item.look->frame & (1u << TRptText::ftTop) ? line : none);
        w.writeAttribute(kFo, QStringLiteral("border-bottom"),
                         item.look->frame & (1u << TRptText::ftBottom) ? line : none);
        if (item.look->fill)
            w.writeAttribute(kFo, QStringLiteral("background-color"), item.look->fill->name());
        w.writeAttribute(kStyle, QStringLiteral("vertical-align"),
                         item.look->vAlign == TRptText::vaTop      ? QStringLiteral("top")
                         : item.look->vAlign == TRptText::vaBottom ? QStringLiteral("bottom")
                                                                   : QStringLiteral("middle"));
        // A line break in the text also turns wrapping on, so that its lines show one below
        // another.
        if (item.look->wordWrap || item.text.contains(QLatin1Char('\n')))
            w.writeAttribute(kFo, QStringLiteral("wrap-option"), QStringLiteral("wrap"));
        w.writeEmptyElement(kStyle, QStringLiteral("paragraph-properties"));
        w.writeAttribute(kFo, QStringLiteral("text-align"),
                         item.look->hAlign == TRptText::haRight    ? QStringLiteral("end")
                         : item.look->hAlign == TRptText::haCenter ? QStringLiteral("center")
                                                                   : QStringLiteral("start"));
        w.writeEmptyElement(kStyle, QStringLiteral("text-properties"));
        w.writeAttribute(kStyle, QStringLiteral("font-name"), item.look->fontFamily);
        w.writeAttribute(kFo, QStringLiteral("font-family"), item.look->fontFamily);
        w.writeAttribute(kFo, QStringLiteral("font-size"),
                         QString::number(item.look->fontPoints) + QStringLiteral("pt"));
        w.writeAttribute(kFo, QStringLiteral("color"), item.look->textColor.name());
        if (item.look->bold)
            w.writeAttribute(kFo, QStringLiteral("font-weight"), QStringLiteral("bold"));
        if (item.look->italic)
            w.writeAttribute(kFo, QStringLiteral("font-style"), QStringLiteral("italic"));
        w.writeEndElement();
    }
    w.writeEndElement(); // automatic-styles

    w.writeStartElement(kOffice, QStringLiteral("body"));
    w.writeStartElement(kOffice, QStringLiteral("spreadsheet"));
    w.writeStartElement(kTable, QStringLiteral("table"));
    w.writeAttribute(kTable, QStringLiteral("name"), QStringLiteral("Отчет"));
    w.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ta1"));
    for (std::size_t c = 0; c < grid.colWidthsMm.size(); ++c) {
        w.writeEmptyElement(kTable, QStringLiteral("table-column"));
        w.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c));
    }
    // Cells by position; the cells a merged range covers are written as covered cells.
    std::map<std::pair<int, int>, const TRptSheetCell *> at;
    QSet<quint64> covered;
    for (const TRptSheetCell &cell : grid.cells) {
        // A later cell at the same position replaces the earlier one in the map.
        at[{cell.row, cell.col}] = &cell;
        for (int r = cell.row; r < cell.row + cell.rowSpan; ++r)
            for (int c = cell.col; c < cell.col + cell.colSpan; ++c)
                if (r != cell.row || c != cell.col)
                    covered.insert((static_cast<quint64>(r) << 20) | static_cast<quint64>(c));
    }
    const int cols = static_cast<int>(grid.colWidthsMm.size());
    for (int r = 0; r < static_cast<int>(grid.rowHeightsMm.size()); ++r) {
        w.writeStartElement(kTable, QStringLiteral("table-row"));
        w.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("ro%1").arg(r));
        for (int c = 0; c < cols; ++c) {
            auto it = at.find({r, c});
            // A position without its own cell is written as covered when a span includes it, and
            // otherwise as an empty cell.
            if (it == at.end()) {
                w.writeEmptyElement(
                    kTable, covered.contains((static_cast<quint64>(r) << 20) | static_cast<quint64>(c))
                                ? QStringLiteral("covered-table-cell")
                                : QStringLiteral("table-cell"));
                continue;
            }
            const TRptSheetCell &cell = *it->second;
            const TRptItem &item = *cell.item;
            w.writeStartElement(kTable, QStringLiteral("table-cell"));
            w.writeAttribute(kTable, QStringLiteral("style-name"),
                             styleOf.value(TRptSheetGrid::StyleKey(item)));
            if (cell.colSpan > 1)
                w.writeAttribute(kTable, QStringLiteral("number-columns-spanned"),
                                 QString::number(cell.colSpan));
            if (cell.rowSpan > 1)
                w.writeAttribute(kTable, QStringLiteral("number-rows-spanned"),
                                 QString::number(cell.rowSpan));
            if (item.number && item.duration) {
                // Fractions of a day go back to whole seconds: 0.0625 gives 5400, written as
                // PT1H30M00S.
                const auto seconds = static_cast<qint64>(std::llround(*item.number * 86400.0));
                w.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("time"));
                w.writeAttribute(kOffice, QStringLiteral("time-value"),
                                 QStringLiteral("PT%1H%2M%3S")
                                     .arg(seconds / 3600)
                                     .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(seconds % 60, 2, 10, QLatin1Char('0')));
            } else if (item.number) {
                // Written with up to 15 significant digits.
                w.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("float"));
                w.writeAttribute(kOffice, QStringLiteral("value"), QString::number(*item.number, 'g', 15));
            } else if (!item.text.isEmpty()) {
                // A cell with text but no number is typed as a string; an empty cell gets no value
                // type.
                w.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
            }
            // Each line of a multi-line text becomes its own paragraph.
            if (!item.text.isEmpty())
                for (const QString &line : item.text.split(QLatin1Char('\n')))
                    w.writeTextElement(kText, QStringLiteral("p"), line);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement(); // table
    w.writeEndElement(); // spreadsheet
    w.writeEndElement(); // body
    w.writeEndElement(); // document-content
    w.writeEndDocument();
    return bytes;
}
} // namespace

namespace TRptExport {

// Returns the text of the first error, or otherwise the result of commit.
QString ToOds(const TRptPrepared &report, const QString &path)
{
    TRptExportFile file(path);
    // An empty temporary path means no file to write to, and the file's own error is returned.
    if (file.tempPath().isEmpty())
        return file.error();
    const TRptSheetGrid grid = TRptSheetGrid::Build(report);
    int zipError = 0;
    zip_t *zip =
        zip_open(QFile::encodeName(file.tempPath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (!zip)
        return RptWriteError(path, QStringLiteral("не удалось создать архив"));
    // The type comes first and uncompressed, so that it can be recognised without unpacking.
    const bool ok = addBuffer(zip, "mimetype", QByteArray(kMime), true) &&
                    addBuffer(zip, "META-INF/manifest.xml", QByteArray(kManifest), false) &&
                    addBuffer(zip, "styles.xml", styles(report), false) &&
                    addBuffer(zip, "content.xml", content(grid), false);
    if (!ok) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        // Discarding drops the archive without writing it.
        zip_discard(zip);
        return RptWriteError(path, reason);
    }
    // zip_close writes the archive. If it fails the handle stays open, so it is discarded after
    // the reason is read.
    if (zip_close(zip) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return RptWriteError(path, reason);
    }
    // The archive is fully written here, and commit gives the final result.
    return file.commit();
}

} // namespace TRptExport
