#pragma once

#include "DbTestSupport.h"
#include "SrDateTime.h"

#include <QDateTime>

// Rows of the statistics tables as the saver writes them, for the chart tests.
namespace ChartFixture {
// An HOURSTAT row with the CHECKSUM the saver computes; DT is the hour's last second.
void InsertHour(const DbTest::ScratchDatabase &db, int convId, int year, int month, int day, int hour,
                double summ, quint32 fcounter = 1000);
void InsertMinute(const DbTest::ScratchDatabase &db, int convId, const QDateTime &dt, double prod,
                  int span = 1);
// Changes SUMM of a stored hour past the saver, as an editor would: the CHECKSUM no longer matches.
void TamperHour(const DbTest::ScratchDatabase &db, int convId, int year, int month, int day, int hour);

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
} // namespace ChartFixture
