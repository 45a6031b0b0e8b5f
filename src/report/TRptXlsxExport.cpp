#include "TRptExport.h"
#include "TRptExportFile.h"
#include "TRptSheetGrid.h"
#include "TRptText.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

namespace {
// Excel measures columns in widths of the digit "0" of its default font: about 1.9 mm each.
constexpr double kMmPerCharWidth = 1.9;
constexpr double kPointsPerMm = 72.0 / 25.4;

lxw_color_t rgb(const QColor &c)
{
    return static_cast<lxw_color_t>((c.red() << 16) | (c.green() << 8) | c.blue());
}

QString numberFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

class FormatCache
{
public:
    explicit FormatCache(lxw_workbook *book) : m_book(book) {}

    lxw_format *get(const TRptItem &item)
    {
        const QString key = TRptSheetGrid::StyleKey(item);
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_name(f, item.look->fontFamily.toUtf8().constData());
        format_set_font_size(f, item.look->fontPoints);
        if (item.look->bold)
            format_set_bold(f);
        if (item.look->italic)
            format_set_italic(f);
        if (item.look->underline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (item.look->strikeOut)
            format_set_font_strikeout(f);
        format_set_font_color(f, rgb(item.look->textColor));
        format_set_align(f, item.look->hAlign == TRptText::haRight    ? LXW_ALIGN_RIGHT
                            : item.look->hAlign == TRptText::haCenter ? LXW_ALIGN_CENTER
                                                                      : LXW_ALIGN_LEFT);
        format_set_align(f, item.look->vAlign == TRptText::vaTop      ? LXW_ALIGN_VERTICAL_TOP
                            : item.look->vAlign == TRptText::vaBottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                                      : LXW_ALIGN_VERTICAL_CENTER);
        if (item.look->wordWrap || item.text.contains(QLatin1Char('\n')))
            format_set_text_wrap(f);
        if (item.look->frame & (1u << TRptText::ftLeft))
            format_set_left(f, LXW_BORDER_THIN);
        if (item.look->frame & (1u << TRptText::ftRight))
            format_set_right(f, LXW_BORDER_THIN);
        if (item.look->frame & (1u << TRptText::ftTop))
            format_set_top(f, LXW_BORDER_THIN);
        if (item.look->frame & (1u << TRptText::ftBottom))
            format_set_bottom(f, LXW_BORDER_THIN);
        if (item.look->frame)
            format_set_border_color(f, rgb(item.look->frameColor));
        if (item.look->fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(*item.look->fill));
        }
        if (item.number && item.duration)
            format_set_num_format(f, "[h]:mm:ss"); // past 24 hours, so that a sum of them reads right
        else if (item.number)
            format_set_num_format(f, numberFormat(item.decimals).toUtf8().constData());
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_book;
    QHash<QString, lxw_format *> m_formats; // owned by the workbook
};
} // namespace

namespace TRptExport {

QString ToXlsx(const TRptPrepared &report, const QString &path)
{
    TRptExportFile file(path);
    if (file.tempPath().isEmpty())
        return file.error();
    const TRptSheetGrid grid = TRptSheetGrid::Build(report);
    lxw_workbook *book = workbook_new(QFile::encodeName(file.tempPath()).constData());
    if (!book)
        return RptWriteError(path, QStringLiteral("не удалось создать книгу"));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Отчет");
    if (!report.pages.empty()) {
        const QSizeF size = report.pages.front().sizeMm;
        if (size.width() > size.height())
            worksheet_set_landscape(sheet);
        worksheet_set_paper(sheet, 9); // A4
        worksheet_fit_to_pages(sheet, 1, 0);
    }
    for (std::size_t c = 0; c < grid.colWidthsMm.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             grid.colWidthsMm[c] / kMmPerCharWidth, nullptr);
    for (std::size_t r = 0; r < grid.rowHeightsMm.size(); ++r)
        worksheet_set_row(sheet, static_cast<lxw_row_t>(r), grid.rowHeightsMm[r] * kPointsPerMm, nullptr);
    FormatCache formats(book);
    for (const TRptSheetCell &cell : grid.cells) {
        const TRptItem &item = *cell.item;
        lxw_format *f = formats.get(item);
        const auto r0 = static_cast<lxw_row_t>(cell.row);
        const auto c0 = static_cast<lxw_col_t>(cell.col);
        const QByteArray text = item.text.toUtf8();
        if (cell.rowSpan > 1 || cell.colSpan > 1)
            worksheet_merge_range(sheet, r0, c0, static_cast<lxw_row_t>(cell.row + cell.rowSpan - 1),
                                  static_cast<lxw_col_t>(cell.col + cell.colSpan - 1),
                                  item.number ? "" : text.constData(), f);
        if (item.number)
            worksheet_write_number(sheet, r0, c0, *item.number, f);
        else if (cell.rowSpan == 1 && cell.colSpan == 1) {
            if (item.text.isEmpty())
                worksheet_write_blank(sheet, r0, c0, f);
            else
                worksheet_write_string(sheet, r0, c0, text.constData(), f);
        }
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        return RptWriteError(path, QString::fromUtf8(lxw_strerror(error)));
    return file.commit();
}

} // namespace TRptExport
