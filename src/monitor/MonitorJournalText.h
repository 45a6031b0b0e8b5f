#pragma once

#include <QString>
#include <QStringList>

class TJournal;
struct TJournalRecord;

// Texts of the field monitor's journal page and of the journal export file.
namespace MonitorJournalText {
// Headers of the journal grid's eight columns.
QStringList gridHeaders();
// The eight cells of the grid row showing record number n (counted from 1).
QStringList gridRow(int n, const TJournalRecord &rec);
// First line of the export file.
QString fileHeader();
// Line of record number n (counted from 1), without the line end.
QString fileLine(int n, const TJournalRecord &rec);
// Writes the records the journal's last read covers; returns the error text, empty on success.
QString saveToFile(const TJournal &journal, const QString &path);
} // namespace MonitorJournalText
