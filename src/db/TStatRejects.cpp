#include "TStatRejects.h"

#include "TClock.h"
#include "THourRow.h"
#include "TSrConfigPaths.h"
#include "TStatQueues.h"

#include <QFile>
#include <QLocale>

namespace {
QString clean(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.trimmed();
}

QString stamp()
{
    return QLocale::c().toString(TClock::now(), u"yyyy-MM-dd hh:mm:ss");
}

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
    QFile f(FilePath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.flush();
}
