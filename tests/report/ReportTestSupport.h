#pragma once

#include "TRptDataSet.h"
#include "TRptPrepared.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TRptBand;
class TRptReport;
class TRptText;

namespace RptTest {

// A data set of fixed rows.
class TableDataSet : public TRptDataSet
{
public:
    TableDataSet(const QString &name, std::vector<QHash<QString, QVariant>> rows)
        : m_name(name), m_rows(std::move(rows))
    {
    }
    QString Name() const override { return m_name; }
    void First() override { m_pos = 0; }
    void Next() override { ++m_pos; }
    bool Eof() const override { return m_pos >= m_rows.size(); }
    QVariant Value(const QString &field) const override { return m_rows[m_pos].value(field); }
    int RowCountHint() const override { return static_cast<int>(m_rows.size()); }
    bool IsDurationField(const QString &field) const override { return durationFields.contains(field); }

    QStringList durationFields; // fields whose texts are durations ("1:02:03")

private:
    QString m_name;
    std::vector<QHash<QString, QVariant>> m_rows;
    std::size_t m_pos = 0;
};

class Source : public TRptDataSource
{
public:
    TRptDataSet *FindDataSet(const QString &name) override
    {
        for (auto &ds : dataSets)
            if (ds->Name() == name)
                return ds.get();
        return nullptr;
    }
    bool Variable(const QString &name, QVariant *value) override
    {
        ++variableCalls;
        if (!variables.contains(name))
            return false;
        *value = variables.value(name);
        return true;
    }
    std::vector<std::unique_ptr<TRptDataSet>> dataSets;
    QHash<QString, QVariant> variables;
    int variableCalls = 0;
};

TRptBand *AddBand(TRptReport &report, int type, int height, const QString &dataSet = QString());
TRptText *AddText(TRptBand *band, const QString &text, int left, int top, int width, int height,
                  quint32 frame = 0);
// A report: title, page header with column captions, a master data band over "Rows" with the fields
// N and VALUE, a summary and a footer "Страница [Page] из [TotalPages]".
std::unique_ptr<TRptReport> DetailReport();
// Texts of a prepared page, top to bottom.
QStringList PageTexts(const TRptPreparedPage &page);
// Runs a program (pdftotext, soffice); false when it is missing or fails.
bool Run(const QString &program, const QStringList &args, QString *output = nullptr, int timeoutMs = 120000);
// The text of a PDF file, with its pages separated by form feeds.
QString PdfText(const QString &path);
// A spreadsheet file converted by LibreOffice into CSV lines (first sheet); empty when LibreOffice is
// unavailable.
QStringList SpreadsheetCsv(const QString &path, QString *why);
// A file converted by LibreOffice into another format (its filter name, e.g. "pdf", "fods"); the
// converted file's bytes, empty when LibreOffice is unavailable or failed.
QByteArray OfficeConvert(const QString &path, const QString &filter, QString *why);
// A cell of a spreadsheet as LibreOffice read it.
struct SheetCell
{
    int row = 0, col = 0;
    QString type;  // office:value-type: "float", "time", "string", ...
    QString value; // office:value or office:time-value
    QString text;
};
// The cells of the first table of a flat OpenDocument spreadsheet, covered cells counted as columns.
std::vector<SheetCell> FlatSheetCells(const QByteArray &fods);
// Pages of a PDF file (pdfinfo); -1 when unknown.
int PdfPages(const QByteArray &pdf);
} // namespace RptTest

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
