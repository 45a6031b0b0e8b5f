/*
 * Serves the report templates: the variables, the four data sets it owns, and the HOURSTAT queries
 * those data sets call back into. Each Run and FCounter method fetches its statement through
 * prepared, binds the interval ends through param, executes, and calls finish. prepared builds
 * each statement once and keeps it as long as the connection it was made on is in use. Before rows
 * are read, CoverInterval narrows IntervalStart and IntervalEnd to what the chosen data sets can
 * cover. The static field helpers turn names such as SUMM_3 into integer keys that the hourly and
 * daily sets decode.
 */
#include "TReportContext.h"

#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDbError.h"
#include "TDbReader.h"
#include "THourRow.h"
#include "TPlantView.h"
#include "TPlantViewCollection.h"
#include "TReportDaySet.h"
#include "TReportHourSet.h"
#include "TReportSummarySet.h"
#include "TRptFormat.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {
// Joins the pieces with newlines, so each statement text keeps one clause per line.
QString lines(std::initializer_list<const char *> parts)
{
    QStringList out;
    for (const char *p : parts)
        out << QString::fromUtf8(p);
    return out.join(QLatin1Char('\n'));
}
} // namespace

QString TReportContext::QueryCrossText()
{
    // Gives one aggregated row per CONV_ID over [:DT1, :DT2). RunCross reads the columns by index,
    // so their order here must not change.
    return lines({"select", "CONV_ID,", "SUM(SUMM) as CROSS_SUMM,", "SUM(WORKED) as CROSS_WORKED,",
                  "SUM(STOPPED) as CROSS_STOPPED,", "MAX(FCOUNTER) as CROSS_FCOUNTER,", "MAX(DT) as CROSS_DT",
                  "from HOURSTAT", "where DT >= :DT1 AND DT < :DT2", "group by CONV_ID", "order by CONV_ID"});
}

QString TReportContext::QueryHourText()
{
    return QString::fromLatin1(TStatSchema::HourBetween);
}

QString TReportContext::QueryFCounter1Text()
{
    // Rows come newest first, so the first row fetched is the last counter reading inside the
    // interval.
    return lines({"select FCOUNTER from HOURSTAT", "where (CONV_ID = :ID) AND (DT >= :DT1 AND DT < :DT2)",
                  "order by DT desc"});
}

QString TReportContext::QueryFCounter2Text()
{
    // Rows come newest first, so the first row is the latest counter reading strictly before :DT1.
    return lines(
        {"select FCOUNTER from HOURSTAT", "where (CONV_ID = :ID) AND (DT < :DT1)", "order by DT desc"});
}

// The second summary set differs from the first only by its name and the true flag it is given.
TReportContext::TReportContext()
    : m_cross1(std::make_unique<TReportSummarySet>(*this, QStringLiteral("Сводка"), false)),
      m_cross2(std::make_unique<TReportSummarySet>(*this, QStringLiteral("Сводка 2"), true)),
      m_hour(std::make_unique<TReportHourSet>(*this)), m_day(std::make_unique<TReportDaySet>(*this))
{
}

TReportContext::~TReportContext() = default;

TRptDataSet *TReportContext::FindDataSet(const QString &name)
{
    // Searches the four owned sets in turn by exact name; an unknown name gives nullptr.
    for (TRptDataSet *ds :
         std::initializer_list<TRptDataSet *>{m_cross1.get(), m_cross2.get(), m_hour.get(), m_day.get()})
        if (ds->Name() == name)
            return ds;
    return nullptr;
}

bool TReportContext::Variable(const QString &name, QVariant *value)
{
    const QString dtFormat = QStringLiteral("dd mmm yyyy hh:nn");
    // Unknown names return false and leave *value untouched. Enterprise is empty when no plant is
    // attached.
    if (name == QLatin1String("Enterprise"))
        *value = Plant ? Plant->Title() : QString();
    else if (name == QLatin1String("Operator"))
        *value = OperatorName;
    else if (name == QLatin1String("Soft"))
        *value = Soft;
    else if (name == QLatin1String("Interval"))
        *value = IntervalCaption;
    else if (name == QLatin1String("DT1"))
        *value = TRptFormat::FormatDateTime(dtFormat, SrDateTime::toQDateTime(IntervalStart));
    else if (name == QLatin1String("DT2"))
        *value = TRptFormat::FormatDateTime(dtFormat, SrDateTime::toQDateTime(IntervalEnd));
    else
        return false;
    return true;
}

QString TReportContext::PeriodText(TDateTime start, TDateTime end)
{
    const QDateTime a = SrDateTime::toQDateTime(SrDateTime::normalize(start));
    const QDateTime b = SrDateTime::toQDateTime(SrDateTime::normalize(end));
    // Example: a start at midnight of day D and an end at midnight of D+2 print as "D - D+1". An
    // end at midnight of D+1 gives last = D, so only D is printed.
    if (a.time() == QTime(0, 0) && b.time() == QTime(0, 0)) {
        // Whole days: the last day named is the one before the end's midnight.
        const QDate last = b.date().addDays(-1);
        const QString first = a.date().toString(QStringLiteral("dd.MM.yyyy"));
        return last <= a.date() ? first
                                : first + QStringLiteral(" - ") + last.toString(QStringLiteral("dd.MM.yyyy"));
    }
    // Any other pair prints both ends with their hour and minute.
    const QString format = QStringLiteral("dd.MM.yyyy HH:mm");
    return a.toString(format) + QStringLiteral(" - ") + b.toString(format);
}

bool TReportContext::CoverInterval(const QStringList &dataSets)
{
    const TDateTime askedStart = IntervalStart, askedEnd = IntervalEnd;
    // The day cut runs first, so the hourly check below measures the whole-day interval. An
    // interval that rounds to no days is stretched to one day.
    if (dataSets.contains(m_day->Name())) {
        IntervalStart = SrDateTime::dateOf(IntervalStart);
        IntervalEnd = SrDateTime::dateOf(IntervalEnd);
        if (std::lround(IntervalEnd - IntervalStart) <= 0)
            IntervalEnd = IntervalStart + 1.0;
    }
    bool cut = false;
    if (dataSets.contains(m_hour->Name())) {
        // The 1e-6 keeps an exact multiple of an hour, stored as an inexact day fraction, from
        // flooring to one hour short.
        const int hours = static_cast<int>(std::floor((IntervalEnd - IntervalStart) * 24.0 + 1e-6));
        // Only the end moves, so the first kMaxHours hours of the interval are kept.
        if (hours > TReportHourSet::kMaxHours) {
            IntervalEnd =
                SrDateTime::normalize(IntervalStart + TReportHourSet::kMaxHours * SrDateTime::oneHour);
            cut = true;
        }
    }
    // Within a second is the same moment: the day fraction does not keep exact seconds.
    if (std::fabs(IntervalStart - askedStart) * 86400.0 > 0.5 ||
        std::fabs(IntervalEnd - askedEnd) * 86400.0 > 0.5)
        IntervalCaption = PeriodText(IntervalStart, IntervalEnd);
    // A second call on the result moves neither end by more than half a second, so the caption
    // stays as it is, and the hourly count is at most kMaxHours, so the call returns false.
    return cut;
}

void TReportContext::BeginReport(const QStringList &dataSets)
{
    // The warning reaches the operator only when OnWarning is set.
    if (CoverInterval(dataSets))
        Warn(QStringLiteral("Запрошено слишком много данных\nЗапрос урезан до 32 дней"),
             QStringLiteral("Предупреждение"));
}

int TReportContext::ViewCount() const
{
    return Plant ? Plant->Conveyers()->Count() : 0;
}

TPlantView *TReportContext::View(int index) const
{
    return Plant ? Plant->Conveyers()->ViewAt(index) : nullptr;
}

void TReportContext::ClearHourAndTotal()
{
    // ViewCount is checked on every pass, and views whose slot is null are skipped.
    for (int i = 0; i < ViewCount(); ++i)
        if (TPlantView *v = View(i)) {
            v->Hour.Clear();
            v->Total.Clear();
        }
}

void TReportContext::PrepareDataSets()
{
    m_hourFields = {QStringLiteral("HOUR")};
    m_dayFields = {QStringLiteral("DAY")};
    // Names are added for every index, including indexes whose view is null, so each list holds 1
    // + 3 × ViewCount names: HOUR or DAY, then SUMM_n, WORK_n and STOP_n with n = i + 1.
    for (int i = 0; i < ViewCount(); ++i) {
        if (TPlantView *v = View(i)) {
            v->Hour.Clear();
            v->Total.Clear();
            v->Hours.resize(24);
        }
        for (const char *f : {"SUMM_%1", "WORK_%1", "STOP_%1"}) {
            m_hourFields << QString::fromLatin1(f).arg(i + 1);
            m_dayFields << QString::fromLatin1(f).arg(i + 1);
        }
    }
}

void TReportContext::Warn(const QString &text, const QString &caption)
{
    if (OnWarning)
        OnWarning(text, caption);
}

QVariant TReportContext::param(TDateTime moment) const
{
    // Every bound time is normalized and turned into a wall-clock QDateTime, then shaped for the
    // driver of whichever connection will run the query.
    const QDateTime wallClock = SrDateTime::toQDateTime(SrDateTime::normalize(moment));
    if (m_connection.isValid())
        return TSqlDialect::DateTimeParam(m_connection.driverName(), wallClock);
    // Every caller runs prepared first, and prepared throws when there is neither an own
    // connection nor Db, so Db is set whenever this line runs.
    return Db->DateTimeParam(wallClock);
}

void TReportContext::UseConnection(const QSqlDatabase &connection)
{
    // Statements made on the previous connection cannot run on the new one, so all four are
    // dropped and rebuilt on first use.
    m_queryCross.reset();
    m_queryHour.reset();
    m_queryFCounter1.reset();
    m_queryFCounter2.reset();
    m_connection = connection;
}

QSqlQuery &TReportContext::prepared(std::unique_ptr<QSqlQuery> &query, const QString &text)
{
    // A report of many days runs for long: each statement shows that it is alive.
    TDbReader::Beat();
    // With a connection of its own, each statement is prepared once on that connection, and the
    // module's generation is not consulted.
    if (m_connection.isValid()) {
        if (!query) {
            query = std::make_unique<QSqlQuery>(m_connection);
            // The statement is forward-only because every caller walks its rows once.
            query->setForwardOnly(true);
            TDbError::check(query->prepare(text), *query);
        }
        return *query;
    }
    // Without its own connection the context needs the module; when the module is missing, the
    // report fails with TDbError.
    if (!Db)
        throw TDbError(QStringLiteral("Нет подключения к базе данных"));
    // Prepared once per connection: a year of days runs the same statement hundreds of times.
    if (m_generation != Db->ConnectionGeneration()) {
        m_queryCross.reset();
        m_queryHour.reset();
        m_queryFCounter1.reset();
        m_queryFCounter2.reset();
        m_generation = Db->ConnectionGeneration();
    }
    if (!query) {
        query = std::make_unique<QSqlQuery>(Db->Connection());
        query->setForwardOnly(true);
        TDbError::check(query->prepare(text), *query);
    }
    return *query;
}

void TReportContext::RunCross(TDateTime a, TDateTime b,
                              const std::function<void(int convId, const THourStat &)> &onRow)
{
    QSqlQuery &q = prepared(m_queryCross, QueryCrossText());
    q.bindValue(QStringLiteral(":DT1"), param(a));
    q.bindValue(QStringLiteral(":DT2"), param(b));
    TDbError::check(q.exec(), q);
    while (q.next()) {
        // Columns are read by position: 0 CONV_ID, 1 sum, 2 worked, 3 stopped, 4 counter, 5 latest
        // DT.
        THourStat rec;
        THourRow::HourOf(q.value(5), &rec); // a sum without a time keeps no date
        rec.Summ = q.value(1).toDouble();
        rec.Worked = THourRow::Seconds(q.value(2));
        rec.Stopped = THourRow::Seconds(q.value(3));
        rec.FCounter = THourRow::Counter(q.value(4));
        onRow(q.value(0).toInt(), rec);
    }
    // finish releases the result set, so the kept statement can be bound and run again on the next
    // call.
    q.finish();
}

void TReportContext::RunHour(TDateTime a, TDateTime b,
                             const std::function<void(int convId, const THourStat &)> &onRow)
{
    QSqlQuery &q = prepared(m_queryHour, QueryHourText());
    q.bindValue(QStringLiteral(":DT1"), param(a));
    q.bindValue(QStringLiteral(":DT2"), param(b));
    TDbError::check(q.exec(), q);
    // The reader is built from the query after exec. Rows that Read rejects are skipped, not
    // handed to onRow.
    const THourRowReader reader(q);
    int convId = 0;
    THourStat rec;
    while (q.next())
        if (reader.Read(q, &convId, &rec))
            onRow(convId, rec);
    q.finish();
}

qint64 TReportContext::FCounter1(int convId, TDateTime a, TDateTime b)
{
    QSqlQuery &q = prepared(m_queryFCounter1, QueryFCounter1Text());
    q.bindValue(QStringLiteral(":ID"), convId);
    q.bindValue(QStringLiteral(":DT1"), param(a));
    q.bindValue(QStringLiteral(":DT2"), param(b));
    TDbError::check(q.exec(), q);
    // Only the first row, the newest one, is read; no row gives 0.
    const qint64 value = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return value;
}

qint64 TReportContext::FCounter2(int convId, TDateTime a)
{
    QSqlQuery &q = prepared(m_queryFCounter2, QueryFCounter2Text());
    q.bindValue(QStringLiteral(":ID"), convId);
    q.bindValue(QStringLiteral(":DT1"), param(a));
    TDbError::check(q.exec(), q);
    const qint64 value = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return value;
}

int TReportContext::SplitField(const QString &field, const QString &alone, QString *name)
{
    // Only the first underscore splits the name, so "A_B_1" fails the digit check and gives 0.
    const int bar = field.indexOf(QLatin1Char('_'));
    if (bar < 0) {
        *name = field;
        return field == alone ? 1 : 0;
    }
    *name = field.left(bar);
    const QString digits = field.mid(bar + 1);
    // An empty tail passes the loop but toInt then fails, so "SUMM_" gives 0. So do "SUMM_0" and
    // any number too large for int.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok && n >= 1 ? n : 0;
}

int TReportContext::GridFieldKey(const QString &field, const QString &alone)
{
    QString name;
    const int n = SplitField(field, alone, &name);
    if (n < 1)
        return -1;
    // Example: "STOP_2" gives 2 × 4 + 2 = 10, and "DAY" alone gives 4. key / 4 - 1 is the 0-based
    // view and key % 4 is the part Text expects, so STOP maps to 2 (Stopped) and WORK to 3
    // (Worked).
    if (name == alone)
        return n * 4;
    if (name == QLatin1String("SUMM"))
        return n * 4 + 1;
    if (name == QLatin1String("STOP"))
        return n * 4 + 2;
    if (name == QLatin1String("WORK"))
        return n * 4 + 3;
    return -1;
}

int TReportContext::ValueKind(const QString &name)
{
    // The long names STOPPED and WORKED are also accepted, with the same codes as STOP and WORK.
    // Matching is case-sensitive.
    if (name == QLatin1String("SUMM"))
        return 1;
    if (name == QLatin1String("STOP") || name == QLatin1String("STOPPED"))
        return 2;
    if (name == QLatin1String("WORK") || name == QLatin1String("WORKED"))
        return 3;
    return 0;
}
