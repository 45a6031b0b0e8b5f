/*
 * Writes set-aside hour and minute records to the rejects file and takes them back. Line turns a
 * record into one tab-separated line: the time of setting aside, the table name, NAME=value fields
 * and the reason. Append adds that line by opening the file in append mode for it alone. TakeAll
 * reads every line, parses the ones it recognises, rewrites the file with only the rest, and hands
 * the parsed records to the caller only after that rewrite succeeded, so a failed rewrite leaves
 * every record in the file and none taken. Count counts the non-empty lines, readable or not.
 */
#include "TStatRejects.h"

#include "TClock.h"
#include "THourRow.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace {
// Tabs and line breaks in the reason would split it into extra fields or lines; they become
// spaces.
QString clean(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.trimmed();
}

// C locale, so the stamp's digits and form do not vary with the system locale.
QString stamp()
{
    return QLocale::c().toString(TClock::now(), u"yyyy-MM-dd hh:mm:ss");
}

// Zero-padded to two digits: 7 gives "07".
QString two(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

QString TStatRejects::FilePath()
{
    return ConfigPath(QStringLiteral("ConvStatRejects.txt"));
}

QString TStatRejects::Line(const TConvHourStat &r, const QString &reason)
{
    const THourStat &s = r.Stat;
    // DT holds the last second of the record's hour, e.g. Hour 7 gives "07:59:59"; parseHour takes
    // back only the date and the hour from it.
    const QString dt = QStringLiteral("%1-%2-%3 %4:59:59")
                           .arg(s.Year, 4, 10, QLatin1Char('0'))
                           .arg(two(s.Month), two(s.Day), two(s.Hour));
    const QStringList fields = {
        stamp(),
        QStringLiteral("HOURSTAT"),
        QStringLiteral("CONV_ID=") + QString::number(r.ConvId),
        QStringLiteral("YMDH=") + QString::number(THourRow::Ymdh(s)),
        QStringLiteral("DT=") + dt,
        QStringLiteral("SUMM=") + QString::number(s.Summ, 'g', 17),
        QStringLiteral("FCOUNTER=") + QString::number(s.FCounter),
        QStringLiteral("WORKED=") + QString::number(s.Worked),
        QStringLiteral("STOPPED=") + QString::number(s.Stopped),
        QStringLiteral("CHECKSUM=") + QString::number(THourRow::Checksum(s)),
        clean(reason),
    };
    return fields.join(QLatin1Char('\t'));
}

QString TStatRejects::Line(const TConvMinuteStat &r, const QString &reason)
{
    const QString dt = QStringLiteral("%1-%2-%3 %4:%5:00")
                           .arg(r.Year, 4, 10, QLatin1Char('0'))
                           .arg(two(r.Month), two(r.Day), two(r.Hour), two(r.Minute));
    const QStringList fields = {
        stamp(),
        QStringLiteral("MINUTESTAT"),
        QStringLiteral("CONV_ID=") + QString::number(r.ConvId),
        QStringLiteral("DT=") + dt,
        QStringLiteral("PROD=") + QString::number(r.Prod, 'g', 17),
        QStringLiteral("SPAN=") + QString::number(r.Span),
        clean(reason),
    };
    return fields.join(QLatin1Char('\t'));
}

bool TStatRejects::Append(const TConvHourStat &record, const QString &reason)
{
    return AppendLine(Line(record, reason));
}

bool TStatRejects::Append(const TConvMinuteStat &record, const QString &reason)
{
    return AppendLine(Line(record, reason));
}

bool TStatRejects::AppendLine(const QString &line)
{
    // The file is opened and closed for each line; a failed open, a short write or a failed flush
    // returns false and the caller keeps the record.
    QFile f(FilePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.flush();
}

namespace {
QHash<QString, QString> fieldsOf(const QStringList &parts)
{
    QHash<QString, QString> f;
    for (const QString &p : parts) {
        // Each field splits at its first '='; eq > 0 skips fields without one, such as the stamp
        // and table fields, and fields with an empty name. A repeated name keeps its last value.
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq > 0)
            f.insert(p.left(eq), p.mid(eq + 1));
    }
    return f;
}

bool parseHour(const QStringList &parts, TConvHourStat &r)
{
    const QHash<QString, QString> f = fieldsOf(parts);
    const QDateTime dt =
        QDateTime::fromString(f.value(QStringLiteral("DT")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Each number must convert and DT must be a valid date-time; otherwise the result is false and
    // TakeAll keeps the line. r may be partly filled then, but TakeAll discards it.
    bool ok[6] = {};
    r.ConvId = f.value(QStringLiteral("CONV_ID")).toInt(&ok[0]);
    r.Stat.Summ = f.value(QStringLiteral("SUMM")).toDouble(&ok[1]);
    r.Stat.FCounter = f.value(QStringLiteral("FCOUNTER")).toUInt(&ok[2]);
    r.Stat.Worked = f.value(QStringLiteral("WORKED")).toUInt(&ok[3]);
    r.Stat.Stopped = f.value(QStringLiteral("STOPPED")).toUInt(&ok[4]);
    ok[5] = dt.isValid();
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return false;
    r.Stat.Year = static_cast<std::uint16_t>(dt.date().year());
    r.Stat.Month = static_cast<std::uint16_t>(dt.date().month());
    r.Stat.Day = static_cast<std::uint16_t>(dt.date().day());
    r.Stat.Hour = static_cast<std::uint16_t>(dt.time().hour());
    return true;
}

bool parseMinute(const QStringList &parts, TConvMinuteStat &r)
{
    const QHash<QString, QString> f = fieldsOf(parts);
    const QDateTime dt =
        QDateTime::fromString(f.value(QStringLiteral("DT")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Same rule as parseHour; here the minute is taken from DT as well.
    bool ok[4] = {};
    r.ConvId = f.value(QStringLiteral("CONV_ID")).toInt(&ok[0]);
    r.Prod = f.value(QStringLiteral("PROD")).toDouble(&ok[1]);
    r.Span = f.value(QStringLiteral("SPAN")).toInt(&ok[2]);
    ok[3] = dt.isValid();
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return false;
    r.Year = static_cast<std::uint16_t>(dt.date().year());
    r.Month = static_cast<std::uint16_t>(dt.date().month());
    r.Day = static_cast<std::uint16_t>(dt.date().day());
    r.Hour = static_cast<std::uint16_t>(dt.time().hour());
    r.Minute = static_cast<std::uint16_t>(dt.time().minute());
    return true;
}

QStringList fileLines()
{
    QFile f(TStatRejects::FilePath());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A missing or unreadable file gives no lines; blank lines are dropped, so Count counts only
    // non-empty lines.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

bool TStatRejects::TakeAll(std::vector<TConvHourStat> &hours, std::vector<TConvMinuteStat> &minutes)
{
    if (!QFile::exists(FilePath()))
        return true;
    const QStringList lines = fileLines();
    std::vector<TConvHourStat> h;
    std::vector<TConvMinuteStat> m;
    QStringList kept;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        // A line without a tab has no second field and is kept as unreadable.
        const QString table = parts.value(1);
        TConvHourStat hr;
        TConvMinuteStat mr;
        if (table == QLatin1String("HOURSTAT") && parseHour(parts, hr))
            h.push_back(hr);
        else if (table == QLatin1String("MINUTESTAT") && parseMinute(parts, mr))
            m.push_back(mr);
        else
            kept.append(line);
    }
    // Nothing readable: the file is left untouched rather than rewritten.
    if (h.empty() && m.empty())
        return true;
    // QSaveFile replaces the file only on commit; when open or commit fails the old file stays
    // whole and nothing is taken.
    QSaveFile out(FilePath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString &line : kept)
        out.write((line + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return false;
    // Appended after any records the caller already holds.
    hours.insert(hours.end(), h.begin(), h.end());
    minutes.insert(minutes.end(), m.begin(), m.end());
    return true;
}

int TStatRejects::Count()
{
    return static_cast<int>(fileLines().size());
}
