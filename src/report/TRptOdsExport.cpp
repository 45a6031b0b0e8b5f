#include "TRptExport.h"
#include "TRptExportFile.h"
#include "TRptSheetGrid.h"
#include "TRptText.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace {
const char *const kMime = "application/vnd.oasis.opendocument.spreadsheet";

const char *const kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    " <manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

const char *const kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "office:version=\"1.2\"/>\n";

const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kNumber = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");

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
    zip_source_t *src = zip_source_buffer(zip, copy, static_cast<zip_uint64_t>(data.size()), 1);
    if (!src) {
        std::free(copy);
        return false;
    }
    const zip_int64_t index = zip_file_add(zip, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        return false;
    }
    if (store)
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    return true;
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
    for (std::size_t c = 0; c < grid.colWidthsMm.size(); ++c) {
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("co%1").arg(c));
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-column"));
        w.writeEmptyElement(kStyle, QStringLiteral("table-column-properties"));
        w.writeAttribute(kStyle, QStringLiteral("column-width"), mmText(grid.colWidthsMm[c]));
        w.writeEndElement();
    }
    for (std::size_t r = 0; r < grid.rowHeightsMm.size(); ++r) {
        w.writeStartElement(kStyle, QStringLiteral("style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("ro%1").arg(r));
        w.writeAttribute(kStyle, QStringLiteral("family"), QStringLiteral("table-row"));
        w.writeEmptyElement(kStyle, QStringLiteral("table-row-properties"));
        w.writeAttribute(kStyle, QStringLiteral("row-height"), mmText(grid.rowHeightsMm[r]));
        w.writeAttribute(kStyle, QStringLiteral("use-optimal-row-height"), QStringLiteral("false"));
        w.writeEndElement();
    }
    QSet<int> decimalsUsed;
    for (const TRptSheetCell &cell : grid.cells)
        if (cell.item->number)
            decimalsUsed.insert(cell.item->decimals);
    for (int d : decimalsUsed) {
        w.writeStartElement(kNumber, QStringLiteral("number-style"));
        w.writeAttribute(kStyle, QStringLiteral("name"), QStringLiteral("N%1").arg(d));
        w.writeEmptyElement(kNumber, QStringLiteral("number"));
        w.writeAttribute(kNumber, QStringLiteral("decimal-places"), QString::number(d));
        w.writeAttribute(kNumber, QStringLiteral("min-integer-digits"), QStringLiteral("1"));
        w.writeEndElement();
    }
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
                             QStringLiteral("N%1").arg(item.decimals));
        w.writeEmptyElement(kStyle, QStringLiteral("table-cell-properties"));
        const QString line = QStringLiteral("0.2mm solid ") + item.look->frameColor.name();
        const QString none = QStringLiteral("none");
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
    for (std::size_t c = 0; c < grid.colWidthsMm.size(); ++c) {
        w.writeEmptyElement(kTable, QStringLiteral("table-column"));
        w.writeAttribute(kTable, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c));
    }
    // Cells by position; the cells a merged range covers are written as covered cells.
    std::map<std::pair<int, int>, const TRptSheetCell *> at;
    QSet<quint64> covered;
    for (const TRptSheetCell &cell : grid.cells) {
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
            if (item.number) {
                w.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("float"));
                w.writeAttribute(kOffice, QStringLiteral("value"), QString::number(*item.number, 'g', 15));
            } else if (!item.text.isEmpty()) {
                w.writeAttribute(kOffice, QStringLiteral("value-type"), QStringLiteral("string"));
            }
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

QString ToOds(const TRptPrepared &report, const QString &path)
{
    TRptExportFile file(path);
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
                    addBuffer(zip, "styles.xml", QByteArray(kStyles), false) &&
                    addBuffer(zip, "content.xml", content(grid), false);
    if (!ok) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return RptWriteError(path, reason);
    }
    if (zip_close(zip) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        return RptWriteError(path, reason);
    }
    return file.commit();
}

} // namespace TRptExport
