#include "MonitorJournalText.h"

#include "TJournal.h"

#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>

#include <cmath>

namespace MonitorJournalText {
namespace {
// Production in t with grouping and three decimals; an empty hour shows a bare "0".
QString tonnes(std::uint32_t kg)
{
    if (kg == 0)
        return QStringLiteral("0");
    static const QLocale locale(QLocale::Russian, QLocale::Russia);
    return locale.toString(kg * 0.001, 'f', 3);
}
} // namespace

QStringList gridHeaders()
{
    return {QStringLiteral("№"),         QStringLiteral("Дата/Час"), QStringLiteral("Счетчик"),
            QStringLiteral("Наработка"), QStringLiteral("Работа"),   QStringLiteral("Простой"),
            QStringLiteral("Флаги"),     QStringLiteral("Проверка")};
}

QStringList gridRow(int n, const TJournalRecord &rec)
{
    return {QString::asprintf("%i", n),
            QString::asprintf("%2.2d-%2.2d-%2.2d/%2.2d", rec.Year, rec.Month, rec.Day, rec.Hour),
            QString::asprintf("%u", rec.Counter),
            tonnes(rec.SummKg),
            QString::asprintf("%hu", rec.Worked),
            QString::asprintf("%hu", rec.Stopped),
            QString::asprintf("%8.8X", rec.Flags),
            rec.IsValid() ? QStringLiteral("ок") : QStringLiteral("СБОЙ")};
}

QString fileHeader()
{
    return QStringLiteral("   №       Дата/Час    Счетчик Наработка Работа Простой     Флаги Проверка");
}

QString fileLine(int n, const TJournalRecord &rec)
{
    // Counters and production are written as the terminal's signed 32-bit values, as the plant's
    // own tools read them.
    return QString::asprintf("%4d  %4.4d-%2.2d-%2.2d/%2.2d %10d %9d %6d  %6d %8.8Xh ", n, rec.Year, rec.Month,
                             rec.Day, rec.Hour, static_cast<int>(rec.Counter), static_cast<int>(rec.SummKg),
                             rec.Worked, rec.Stopped, rec.Flags) +
           (rec.IsValid() ? QStringLiteral(" ок ") : QStringLiteral("СБОЙ"));
}

QString saveToFile(const TJournal &journal, const QString &path)
{
    QString text = fileHeader() + QLatin1Char('\n');
    const int size = std::min(journal.Size(), journal.Capacity());
    for (int i = 0; i < size; ++i)
        text += fileLine(i + 1, journal.Record(i)) + QLatin1Char('\n');

    // The system's own 8-bit text encoding, so that the file opens as text in the operator's tools.
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    // Written aside and renamed: an export that fails half-way never leaves a truncated file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}
} // namespace MonitorJournalText
