#pragma once

#include "DbTestSupport.h"
#include "SrDateTime.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class TConvPlant;
class TDMDB;
class TReportContext;

namespace ReportTest {

// A report plant: "Подача" (conveyor 1), "Дробилка" (conveyor 2) and "Итого" summing both.
std::unique_ptr<TConvPlant> FixturePlant(const QString &folder);

// A scratch statistics database with the fixture rows, a database module on it, the plant and a
// report context over both.
class ReportDb
{
public:
    // plantPath: a plant.xml to load instead of the fixture plant.
    ReportDb(DbTest::Backend backend, const QString &folder, const QString &plantPath = QString());
    ~ReportDb();

    // One HOURSTAT row for the hour that starts at hourStart.
    void AddHour(int convId, const QDateTime &hourStart, double summ, qint64 fcounter, int worked,
                 int stopped);
    // conveyor 1: 10 t, conveyor 2: 20.25 t every hour from 1 March 2026 08:00 to 3 March 08:00 (48 hours),
    // worked 3000 s and stopped 600 s each; counters growing by the production.
    void AddStandardHours();
    // Conveyors 1..5 of the demo plant: 10 t x conveyor number every hour of 1 and 2 March 2026.
    void AddDemoHours();
    // Runs fn on the open connection; fails the test when the database cannot be reached.
    void Run(const std::function<void()> &fn);

    DbTest::ScratchDatabase &Scratch() { return *m_scratch; }
    TDMDB &Db() { return *m_db; }
    TConvPlant &Plant() { return *m_plant; }
    TReportContext &Context() { return *m_context; }

private:
    std::unique_ptr<DbTest::ScratchDatabase> m_scratch;
    std::unique_ptr<TDMDB> m_db;
    std::unique_ptr<TConvPlant> m_plant;
    std::unique_ptr<TReportContext> m_context;
};

TDateTime At(int year, int month, int day, int hour);
} // namespace ReportTest

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
