/*
 * Builds the report tests' database fixture. ReportDb opens a scratch statistics database and
 * loads either the fixture plant, written from inline XML, or a given plant.xml. It then wires
 * both into a TReportContext whose data sets are prepared at construction. HOURSTAT rows are
 * inserted directly with AddHour, one at a time or as the standard and demo sets, and Run executes
 * report code through the database module.
 */
#include "ReportFixture.h"

#include "TConvPlant.h"
#include "TDMDB.h"
#include "TReportContext.h"
#include "TSqlDialect.h"
#include "TestUtil.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace ReportTest {

TDateTime At(int year, int month, int day, int hour)
{
    // Hours are added in units of SrDateTime::oneHour on top of the encoded date, so At(2026, 3,
    // 1, 20) is 20:00 on 1 March 2026.
    return SrDateTime::encodeDate(year, month, day) + hour * SrDateTime::oneHour;
}

std::unique_ptr<TConvPlant> FixturePlant(const QString &folder)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Plant app="RodaRureze" ver="2.5" Title="Карьер №1">
	<Conveyers>
		<Items>
			<Item id="1" class="conveyer" Title="Подача" Product="Руда" Format="0.00" ConvId="1"/>
			<Item id="2" class="conveyer" Title="Дробилка" Product="Щебень" Format="0.00" ConvId="2"/>
			<Item id="3" class="summator" Title="Итого" Product="Всего" Format="0.00" Koeff="1">
				<Numerator>
					<Items>
						<Item id="1" ConvId="1" Koeff="1" SkipInvalid="1"/>
						<Item id="2" ConvId="2" Koeff="1" SkipInvalid="1"/>
					</Items>
				</Numerator>
				<Denominator><Items/></Denominator>
			</Item>
		</Items>
	</Conveyers>
</Plant>
)";
    const QString path = QDir(folder).filePath(QStringLiteral("plant.xml"));
    TestUtil::writeFile(path, xml);
    auto plant = std::make_unique<TConvPlant>();
    const QString error = plant->LoadFromFile(path);
    // A load error fails the test without stopping it; the plant is returned either way.
    if (!error.isEmpty())
        ADD_FAILURE() << error.toStdString();
    plant->Bind(nullptr);
    return plant;
}

ReportDb::ReportDb(DbTest::Backend backend, const QString &folder, const QString &plantPath)
    : m_scratch(std::make_unique<DbTest::ScratchDatabase>(backend, folder)), m_db(std::make_unique<TDMDB>()),
      m_context(std::make_unique<TReportContext>())
{
    // An empty plantPath selects the fixture plant, written as plant.xml into the same folder as
    // the scratch database.
    if (plantPath.isEmpty()) {
        m_plant = FixturePlant(folder);
    } else {
        m_plant = std::make_unique<TConvPlant>();
        const QString error = m_plant->LoadFromFile(plantPath);
        if (!error.isEmpty())
            ADD_FAILURE() << error.toStdString();
        m_plant->Bind(nullptr);
    }
    m_db->ApplyParams(*m_scratch->params());
    m_context->Plant = m_plant.get();
    m_context->Db = m_db.get();
    // The context holds raw pointers to the plant and the module owned here; PrepareDataSets runs
    // only after both are set.
    m_context->PrepareDataSets();
}

ReportDb::~ReportDb()
{
    // The default order would destroy the context, plant, module and scratch database in turn;
    // these resets drop the context and then the module while the plant and scratch database still
    // exist.
    m_context.reset();
    m_db.reset();
}

void ReportDb::AddHour(int convId, const QDateTime &hourStart, double summ, qint64 fcounter, int worked,
                       int stopped)
{
    // DT is the last second of the hour, hh:59:59, not its start.
    const QDateTime dt(hourStart.date(), QTime(hourStart.time().hour(), 59, 59));
    QSqlQuery q(m_scratch->check());
    q.prepare(
        QStringLiteral("insert into HOURSTAT (DT, YMDH, CONV_ID, SUMM, FCOUNTER, WORKED, STOPPED, CHECKSUM) "
                       "values (:DT, :YMDH, :CONV_ID, :SUMM, :FCOUNTER, :WORKED, :STOPPED, 0)"));
    q.bindValue(QStringLiteral(":DT"), TSqlDialect::DateTimeParam(m_scratch->check().driverName(), dt));
    // YMDH packs the two-digit year, month, day and hour into one integer; 20:59:59 on 1 March
    // 2026 gives 26·16777216 + 3·65536 + 1·256 + 20 = 436404500.
    q.bindValue(QStringLiteral(":YMDH"), (dt.date().year() % 100) * 16777216 + dt.date().month() * 65536 +
                                             dt.date().day() * 256 + dt.time().hour());
    q.bindValue(QStringLiteral(":CONV_ID"), convId);
    q.bindValue(QStringLiteral(":SUMM"), summ);
    q.bindValue(QStringLiteral(":FCOUNTER"), fcounter);
    q.bindValue(QStringLiteral(":WORKED"), worked);
    q.bindValue(QStringLiteral(":STOPPED"), stopped);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
}

void ReportDb::AddStandardHours()
{
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0));
    for (int h = 0; h < 48; ++h) {
        const QDateTime t = first.addSecs(3600LL * h);
        // For h = 0 the counters are 110000 and 220250, and each later hour adds that hour's
        // production times 1000.
        AddHour(1, t, 10.0, 100000 + 10000LL * (h + 1), 3000, 600);
        AddHour(2, t, 20.25, 200000 + 20250LL * (h + 1), 3000, 600);
    }
}

void ReportDb::AddDemoHours()
{
    const QDateTime first(QDate(2026, 3, 1), QTime(0, 0));
    // 48 hours × 5 conveyors = 240 rows; conveyor 3 starts at counter 3000000 + 30000 = 3030000.
    for (int h = 0; h < 48; ++h)
        for (int c = 1; c <= 5; ++c)
            AddHour(c, first.addSecs(3600LL * h), 10.0 * c, 1000000LL * c + 10000LL * c * (h + 1), 3000, 600);
}

void ReportDb::Run(const std::function<void()> &fn)
{
    bool ran = false, failed = false;
    // The first callback marks a failure, the second marks the run and calls fn.
    m_db->Execute(
        false, [&failed](TDMDB &) { failed = true; },
        [&](TDMDB &) {
            ran = true;
            fn();
        });
    // Waits at most 20 seconds; a timeout leaves ran false and fails the expectation below.
    TestUtil::waitFor([&] { return ran || failed; }, 20000);
    EXPECT_TRUE(ran) << "database unreachable: " << m_db->ConnectError().toStdString();
}

} // namespace ReportTest
