#pragma once

#include <QString>

#include <vector>

struct TConvHourStat;
struct TConvMinuteStat;

// Records the saver had to set aside, kept in "ConvStatRejects.txt" in the configuration root so that
// none is lost: one line per record, tab-separated, with the time, the table, every column value and
// the reason. A record lands here when it fails on its own on a working connection (and would
// otherwise block every record behind it), cannot be represented in the table's columns, or is still
// queued when the program ends.
class TStatRejects
{
public:
    static QString FilePath();
    // False when the file cannot be written; the caller then keeps the record.
    static bool Append(const TConvHourStat &record, const QString &reason);
    static bool Append(const TConvMinuteStat &record, const QString &reason);

    static QString Line(const TConvHourStat &record, const QString &reason);
    static QString Line(const TConvMinuteStat &record, const QString &reason);

    // Takes the records out of the file to be stored again: each line read is appended to hours or
    // minutes and leaves the file; a line that cannot be read stays. False (and nothing taken) when
    // the file cannot be rewritten.
    static bool TakeAll(std::vector<TConvHourStat> &hours, std::vector<TConvMinuteStat> &minutes);
    // Lines in the file.
    static int Count();

private:
    static bool AppendLine(const QString &line);
};
