#pragma once

#include "SrDateTime.h"
#include "TReportCellText.h"
#include "TRptDataSet.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TConvPlant;
class TDMDB;
class TPlantView;
class TReportDaySet;
class TReportHourSet;
class TReportSummarySet;
struct THourStat;

// What the report templates get from the program: the variables and the four user data sets
// "Сводка", "Сводка 2", "Детализация" and "Сутки", computed from HOURSTAT into the views of the report
// plant, which serve as working storage. The queries run on the open connection of the database
// module; a failing query throws TDbError, which the database module reports.
class TReportContext : public TRptDataSource
{
public:
    TReportContext();
    ~TReportContext() override;
    TReportContext(const TReportContext &) = delete;
    TReportContext &operator=(const TReportContext &) = delete;

    // The statements exactly as they are kept, line by line.
    static QString QueryCrossText();
    static QString QueryHourText();
    static QString QueryFCounter1Text();
    static QString QueryFCounter2Text();

    TConvPlant *Plant = nullptr; // the report plant, not owned
    TDMDB *Db = nullptr;         // not owned
    // The queries run on this connection instead of the database module's, on the thread that owns
    // it (a reader's worker); an invalid one gives the module's back. The prepared statements go with
    // the connection they were made on.
    void UseConnection(const QSqlDatabase &connection);
    TDateTime IntervalStart = 0, IntervalEnd = 0; // [start, end); "Сутки" cuts them to whole days
    QString IntervalCaption;
    QString OperatorName;
    QString Soft;
    // Check marks of the views (entry i: view i); asked when a summary data set starts.
    std::function<std::vector<bool>()> ViewChecks;
    // A warning for the operator (the 768-hour cut of "Детализация").
    std::function<void(const QString &text, const QString &caption)> OnWarning;

    TRptDataSet *FindDataSet(const QString &name) override;
    bool Variable(const QString &name, QVariant *value) override;
    // Settles the period before the title is printed (CoverInterval) and warns of the hourly cut.
    void BeginReport(const QStringList &dataSets) override;

    // Narrows the interval to what the rows of these data sets cover: "Сутки" to whole days,
    // "Детализация" to its first 768 hours. When the interval changes, the caption becomes the covered
    // period, so that no report names a period its rows do not cover. Returns true when the hourly
    // set had to be cut. Applying it again changes nothing.
    bool CoverInterval(const QStringList &dataSets);
    // "01.03.2026 20:00 - 02.03.2026 08:00", or the days alone when both ends are midnights.
    static QString PeriodText(TDateTime start, TDateTime end);

    // Builds the field lists of "Детализация" and "Сутки" and sizes every view's Hours to 24 entries.
    void PrepareDataSets();
    QStringList HourFields() const { return m_hourFields; }
    QStringList DayFields() const { return m_dayFields; }

    TReportSummarySet *CrossTable1() const { return m_cross1.get(); }
    TReportSummarySet *CrossTable2() const { return m_cross2.get(); }
    TReportHourSet *HourTable() const { return m_hour.get(); }
    TReportDaySet *DayTable() const { return m_day.get(); }

    // ---- used by the data sets ----
    int ViewCount() const;
    TPlantView *View(int index) const; // 0-based
    void ClearHourAndTotal();
    // Runs QueryCross over [a, b) and hands each row to onRow(CONV_ID, record); the record carries the
    // key of CROSS_DT.
    void RunCross(TDateTime a, TDateTime b, const std::function<void(int convId, const THourStat &)> &onRow);
    // Runs QueryHour over [a, b); each row as a record keyed by its DT.
    void RunHour(TDateTime a, TDateTime b, const std::function<void(int convId, const THourStat &)> &onRow);
    // FCOUNTER of the first row, 0 when there is none.
    qint64 FCounter1(int convId, TDateTime a, TDateTime b);
    qint64 FCounter2(int convId, TDateTime a);
    void Warn(const QString &text, const QString &caption);
    // Text of one value of a record of the view at index (part 1 Summ, 2 Stopped, 3 Worked), as the
    // view's HourText gives it.
    QString ValueText(int index, const TPlantView &view, const THourStat &rec, int part)
    {
        return m_cellText.Text(index, view, rec, part);
    }

    // "SUMM_3" -> ("SUMM", 3); "HOUR" alone and "DAY" alone -> view 1; anything else -> view 0 (none).
    static int SplitField(const QString &field, const QString &alone, QString *name);
    // Key of a field of the hourly or daily data set: view number x 4 + 0 for the label field (alone),
    // 1 SUMM, 2 STOP, 3 WORK; -1 for a name that gives nothing.
    static int GridFieldKey(const QString &field, const QString &alone);
    // Value kind of a field name: 1 production, 2 stopped, 3 worked, 0 none.
    static int ValueKind(const QString &name);

private:
    QSqlQuery &prepared(std::unique_ptr<QSqlQuery> &query, const QString &text);
    QVariant param(TDateTime moment) const;

    std::unique_ptr<TReportSummarySet> m_cross1, m_cross2;
    std::unique_ptr<TReportHourSet> m_hour;
    std::unique_ptr<TReportDaySet> m_day;
    QStringList m_hourFields, m_dayFields;
    TReportCellText m_cellText;
    std::unique_ptr<QSqlQuery> m_queryCross, m_queryHour, m_queryFCounter1, m_queryFCounter2;
    quint64 m_generation = 0; // connection the prepared queries belong to
    QSqlDatabase m_connection;
};
