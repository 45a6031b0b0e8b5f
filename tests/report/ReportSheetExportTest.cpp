/*
 * Builds a small report of work and standstill times in hand-placed boxes and checks how durations
 * pass through to export. ParseDuration must accept exactly the printed hour formats. The sheet
 * grid must not add spacer columns for a title that overhangs the table. XLSX and ODS must store
 * durations as time values, and RTF must draw each shared frame edge only once.
 */
#include "ReportTestSupport.h"

#include "TRptBand.h"
#include "TRptExport.h"
#include "TRptFormat.h"
#include "TRptLayout.h"
#include "TRptReport.h"
#include "TRptSheetGrid.h"
#include "TRptText.h"
#include "TestUtil.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace RptTest;

namespace {
// A summary of work and standstill times in boxes placed by hand: the title starts 3 mm left of the
// table and ends 3 mm right of it, as forms drawn with the mouse do.
TRptPrepared preparedTimes()
{
    TRptReport report;
    AddText(AddBand(report, TRptBand::btReportTitle, 100), QStringLiteral("Сводка [Enterprise]"), 0, 0, 960,
            80);
    TRptBand *header = AddBand(report, TRptBand::btPageHeader, 60);
    AddText(header, QStringLiteral("Участок"), 30, 0, 300, 60, TRptText::kAllFrames);
    AddText(header, QStringLiteral("Работа"), 330, 0, 300, 60, TRptText::kAllFrames);
    AddText(header, QStringLiteral("Простой"), 630, 0, 300, 60, TRptText::kAllFrames);
    TRptBand *data = AddBand(report, TRptBand::btMasterData, 50, QStringLiteral("Rows"));
    AddText(data, QStringLiteral("[Rows.\"NAME\"]"), 30, 0, 300, 50, TRptText::kAllFrames);
    AddText(data, QStringLiteral("[Rows.\"WORK\"]"), 330, 0, 300, 50, TRptText::kAllFrames);
    AddText(data, QStringLiteral("[Rows.\"STOP\"]"), 630, 0, 300, 50, TRptText::kAllFrames);
    auto row = [](const char *name, const char *work, const char *stop) {
        return QHash<QString, QVariant>{{QStringLiteral("NAME"), QString::fromUtf8(name)},
                                        {QStringLiteral("WORK"), QString::fromUtf8(work)},
                                        {QStringLiteral("STOP"), QString::fromUtf8(stop)}};
    };
    auto rows = std::make_unique<TableDataSet>(
        QStringLiteral("Rows"), std::vector<QHash<QString, QVariant>>{row("Подача", "1:00:00", "10:00"),
                                                                      row("Дробилка", "1д 2:03:04", ""),
                                                                      row("Грохот", "45:30", "1:15:00")});
    // Marks WORK and STOP as durations, so exporters write them as time values rather than text.
    rows->durationFields = {QStringLiteral("WORK"), QStringLiteral("STOP")};
    Source source;
    source.dataSets.push_back(std::move(rows));
    source.variables.insert(QStringLiteral("Enterprise"), QStringLiteral("Карьер"));
    TRptLayout layout(report, &source);
    return layout.Run();
}

// Reads the ISO 8601 duration that the flat ODS file gives as a time cell's value, e.g.
// PT26H03M04S gives 26 * 3600 + 3 * 60 + 4 = 93784 seconds; any other form gives -1.
int durationSeconds(const QString &isoDuration)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^PT(\\d+)H(\\d+)M([\\d.]+)S$")).match(isoDuration);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 +
           static_cast<int>(std::lround(m.captured(3).toDouble()));
}
} // namespace

// Two parts are minutes and seconds (03:04 is 184); three are hours, minutes and seconds. A day
// prefix adds 86400 each, so 1д 2:03:04 is 86400 + 7384 = 93784. Single-digit fields, 60 minutes,
// a day before only two parts, zero, minutes over 59 and any trailing text are refused.
TEST(ReportFormat, DurationsReadBackExactlyAsTheHourValuesPrintThem)
{
    const struct
    {
        const char *text;
        qint64 seconds; // -1: not a duration
    } cases[] = {{"03:04", 184},
                 {"59:59", 3599},
                 {"1:00:00", 3600},
                 {"26:03:04", 93784},
                 {"1д 2:03:04", 93784},
                 {"12д 0:00:01", 1036801},
                 {"", -1},
                 {"0", -1},
                 {"12,5", -1},
                 {"3:4", -1},
                 {"1:60:00", -1},
                 {"1д 03:04", -1},
                 {"08:00 - 09:00", -1},
                 {"00:00", -1},
                 {"1:00:00 ч", -1},
                 {"120:00", -1}};
    for (const auto &c : cases) {
        quint32 seconds = 0;
        const bool ok = TRptFormat::ParseDuration(QString::fromUtf8(c.text), &seconds);
        EXPECT_EQ(ok, c.seconds >= 0) << c.text;
        if (ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(ReportExport, SpreadsheetsHoldDurationsAsTimeValuesAndNoSpacerColumns)
{
    const TRptPrepared prepared = preparedTimes();
    // The table's three columns and nothing beside them: the title's overhang goes into them.
    EXPECT_EQ(TRptSheetGrid::Build(prepared).colWidthsMm.size(), 3u);

    QTemporaryDir dir;
    for (const char *ext : {"xlsx", "ods"}) {
        const QString path = dir.filePath(QStringLiteral("Сводка.") + QLatin1String(ext));
        ASSERT_EQ(TRptExport::ToFile(prepared, path), QString()) << ext;
        QString why;
        const QByteArray fods = OfficeConvert(path, QStringLiteral("fods"), &why);
        if (fods.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Cells keyed by row and column, so a missing cell reads as an empty SheetCell.
        QHash<QPair<int, int>, SheetCell> at;
        for (const SheetCell &cell : FlatSheetCells(fods))
            at.insert({cell.row, cell.col}, cell);
        EXPECT_EQ(at.value({0, 0}).text, QStringLiteral("Сводка Карьер")) << ext;
        EXPECT_EQ(at.value({1, 0}).text, QStringLiteral("Участок")) << ext;
        EXPECT_EQ(at.value({1, 2}).text, QStringLiteral("Простой")) << ext;
        EXPECT_EQ(at.value({3, 0}).text, QStringLiteral("Дробилка")) << ext;
        // LibreOffice reads each time as a time value, so that a sum of them is a sum of times.
        int work = 0, stop = 0;
        // Rows 2 to 4 hold the data; row 3 has no standstill time, so its STOP cell is skipped.
        for (int row = 2; row <= 4; ++row) {
            const SheetCell w = at.value({row, 1});
            EXPECT_EQ(w.type, QStringLiteral("time")) << ext << " row " << row;
            work += durationSeconds(w.value);
            if (row != 3) {
                const SheetCell s = at.value({row, 2});
                EXPECT_EQ(s.type, QStringLiteral("time")) << ext << " row " << row;
                stop += durationSeconds(s.value);
            }
        }
        // 1:00:00 is 3600, 1д 2:03:04 is 93784 and 45:30 is 2730; the standstill times 10:00 and
        // 1:15:00 are 600 and 4500.
        EXPECT_EQ(work, 3600 + 93784 + 2730) << ext;
        EXPECT_EQ(stop, 600 + 4500) << ext;
        // Shown as hours past a day, not wrapped at 24.
        EXPECT_TRUE(at.value({3, 1}).text.startsWith(QStringLiteral("26:03"))) << ext;
    }
}

TEST(ReportExport, RtfDrawsEveryFrameLineOnce)
{
    const TRptPrepared prepared = preparedTimes();
    {
        // The distinct frame lines of each page: an edge two boxes share is one line.
        int lines = 0;
        // Each edge is keyed by direction, the line's position and its start, so the right side of
        // one box and the left side of the next count once.
        for (const TRptPreparedPage &page : prepared.pages) {
            QSet<QString> edges;
            // Rounding to tenths of a millimetre keeps floating-point noise from splitting one
            // shared edge into two.
            auto mm10 = [](double v) { return QString::number(std::lround(v * 10)); };
            for (const TRptItem &item : page.items) {
                const QRectF r = item.rect;
                const quint32 f = item.kind == TRptItem::Text ? item.look->frame : 0;
                if (f & (1u << TRptText::ftLeft))
                    edges.insert(QStringLiteral("v") + mm10(r.left()) + ',' + mm10(r.top()));
                if (f & (1u << TRptText::ftRight))
                    edges.insert(QStringLiteral("v") + mm10(r.right()) + ',' + mm10(r.top()));
                if (f & (1u << TRptText::ftTop))
                    edges.insert(QStringLiteral("h") + mm10(r.top()) + ',' + mm10(r.left()));
                if (f & (1u << TRptText::ftBottom))
                    edges.insert(QStringLiteral("h") + mm10(r.bottom()) + ',' + mm10(r.left()));
            }
            lines += static_cast<int>(edges.size());
        }
        ASSERT_GT(lines, 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.rtf"));
        ASSERT_EQ(TRptExport::ToFile(prepared, path), QString());
        const QByteArray rtf = TestUtil::readFile(path);
        // Every RTF border command draws one side of a cell, so their total must equal the number
        // of distinct edges.
        const int drawn = static_cast<int>(rtf.count("\\brdrl") + rtf.count("\\brdrr") +
                                           rtf.count("\\brdrt") + rtf.count("\\brdrb"));
        EXPECT_EQ(drawn, lines);
        // The outline stays whole: the leftmost boxes keep their left side, the first row its top.
        EXPECT_EQ(rtf.count("\\brdrl"), 4);
        EXPECT_EQ(rtf.count("\\brdrt"), 3);
    }
}
