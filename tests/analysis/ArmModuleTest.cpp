// The workspace actions module on a real plant and real databases: which hours the views get for the
// shift on display, what LoadShift reads from HOURSTAT, the date dialog and the reach of the shortcuts.

#include "DbTestSupport.h"
#include "SrDateTime.h"
#include "TClock.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TDMDB.h"
#include "TDataModuleArm.h"
#include "TDrawGrid.h"
#include "TFieldClock.h"
#include "TFormSelectDate.h"
#include "TFrameGrid.h"
#include "TMsgBox.h"
#include "TPlantViewCollection.h"
#include "TSheduler.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"
#include "TSummView.h"
#include "TWorkspace.h"
#include "TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace DbTest;

namespace {
QDateTime at(int y, int mo, int d, int h, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// "yyyy-MM-dd hh" of an hour entry's key.
QString keyText(const THourStat &r)
{
    return QStringLiteral("%1-%2-%3 %4")
        .arg(r.Year)
        .arg(r.Month, 2, 10, QLatin1Char('0'))
        .arg(r.Day, 2, 10, QLatin1Char('0'))
        .arg(r.Hour, 2, 10, QLatin1Char('0'));
}

class ArmModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes.append(r.caption + QStringLiteral(": ") + r.text);
            return QMessageBox::Cancel;
        });
        // Shifts of 08:00 and 20:00, twelve hours each, after the whole day.
        TSheduler *s = plant.Sheduler();
        for (auto [begin, hours, title] :
             {std::tuple{0, 24, "Сутки"}, std::tuple{8, 12, "Дневная"}, std::tuple{20, 12, "Ночная"}}) {
            TDuty *d = s->add();
            d->SetBegin(begin);
            d->SetHours(hours);
            d->SetTitle(QString::fromUtf8(title));
        }
        for (int id : {1, 2, 3})
            addConv(id);
        auto *summ = static_cast<TSummView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("summator")));
        for (int id : {1, 2}) {
            TSummQuant *q = summ->Numerator()->add();
            q->SetConvId(id);
            q->SetKoeff(1.0);
            q->SetSkipInvalid(true);
        }
        plant.Bind(nullptr);
        arm.SetPlant(&plant);
        arm.OnShiftChanged = [this] { ++shiftChanges; };
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        TClock::setSource({});
        TFieldClock::Global().Reset();
    }

    void addConv(int convId)
    {
        auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
        v->SetConvId(convId);
        v->SetTitle(QStringLiteral("Конвейер %1").arg(convId));
    }

    static void setNow(const QDateTime &dt)
    {
        TClock::setSource([dt] { return dt; });
        TFieldClock::Global().Reset();
        TFieldClock::Global().Advance();
    }

    // Every view holds count entries keyed hour by hour from first (an independent count of hours).
    void expectKeys(const QDateTime &first, int count)
    {
        for (int i = 0; i < plant.Conveyers()->Count(); ++i) {
            const TPlantView *v = plant.Conveyers()->ViewAt(i);
            ASSERT_EQ(static_cast<int>(v->Hours.size()), count) << i;
            for (int h = 0; h < count; ++h)
                EXPECT_EQ(keyText(v->Hours[static_cast<std::size_t>(h)]),
                          first.addSecs(3600 * h).toString(QStringLiteral("yyyy-MM-dd hh")))
                    << "view " << i << " entry " << h;
        }
    }

    TConvPlant plant;
    TDataModuleArm arm;
    int shiftChanges = 0;
    QStringList boxes;
};

TEST_F(ArmModule, ShiftActionsKeyEveryViewsHoursWithoutDatabase)
{
    setNow(at(2024, 3, 10, 3));
    arm.ActionSheduleCurrent->trigger();
    // 03:00 lies in the 20:00 shift of 9 March: 12 entries from 20:00 to 07:00 of the next day.
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 2);
    expectKeys(at(2024, 3, 9, 20), 12);
    EXPECT_EQ(shiftChanges, 1);

    arm.ActionSheduleDay->trigger();
    expectKeys(at(2024, 3, 9, 0), 24);
    arm.ActionSheduleNext->trigger();
    expectKeys(at(2024, 3, 10, 0), 24);
    arm.ActionShedulePrev->trigger();
    arm.ActionShedulePrev->trigger();
    expectKeys(at(2024, 3, 8, 0), 24);

    arm.ActionSheduleCurrent->trigger();
    arm.ActionSheduleNext->trigger();
    expectKeys(at(2024, 3, 10, 8), 12);
    arm.ActionShedulePrev->trigger();
    arm.ActionShedulePrev->trigger();
    expectKeys(at(2024, 3, 9, 8), 12);
    EXPECT_EQ(shiftChanges, 9);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(ArmModule, DateDialogOkSelectsAndCancelChangesNothing)
{
    setNow(at(2024, 3, 10, 3));
    arm.ActionSheduleCurrent->trigger();
    const int before = shiftChanges;
    TFormSelectDate *dialog = arm.FormSelectDate();

    // Cancel: neither the selection nor the hour lists change, and nothing is read.
    QTimer::singleShot(0, dialog, [dialog] {
        EXPECT_EQ(dialog->ListBoxDuties->count(), 3);
        EXPECT_EQ(dialog->ListBoxDuties->currentRow(), 2);
        EXPECT_EQ(dialog->Calendar->selectedDate(), QDate(2024, 3, 9));
        dialog->Calendar->setSelectedDate(QDate(2024, 2, 1));
        dialog->ListBoxDuties->setCurrentRow(1);
        dialog->ButtonCancel->click();
    });
    arm.ActionSheduleSelect->trigger();
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 2);
    EXPECT_EQ(SrDateTime::toDate(plant.Sheduler()->Day()), QDate(2024, 3, 9));
    EXPECT_EQ(shiftChanges, before);
    expectKeys(at(2024, 3, 9, 20), 12);

    // Escape is Cancel as well.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->ListBoxDuties->setCurrentRow(0);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    arm.ActionSheduleSelect->trigger();
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 2);
    EXPECT_EQ(shiftChanges, before);

    // OK: the calendar's day and the chosen entry, then the refresh.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->Calendar->setSelectedDate(QDate(2024, 2, 29));
        dialog->ListBoxDuties->setCurrentRow(1);
        dialog->ButtonOk->click();
    });
    arm.ActionSheduleSelect->trigger();
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 1);
    EXPECT_EQ(shiftChanges, before + 1);
    expectKeys(at(2024, 2, 29, 8), 12);

    // OK with no entry selected gives the whole day.
    QTimer::singleShot(0, dialog, [dialog] {
        dialog->ListBoxDuties->setCurrentRow(-1);
        dialog->ButtonOk->click();
    });
    arm.ActionSheduleSelect->trigger();
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 0);
    expectKeys(at(2024, 2, 29, 0), 24);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Выбор даты"));
}

// The shortcuts reach the widgets they are attached to (a workspace page) and nothing else; Ctrl+C
// in a text field of the page still copies its text.
TEST_F(ArmModule, ShortcutsActOnlyInsideTheWorkspace)
{
    setNow(at(2024, 3, 10, 3));
    arm.ActionSheduleCurrent->trigger();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new QWidget(&window);
    auto *pageLayout = new QVBoxLayout(page);
    auto *inPage = new QLineEdit(QStringLiteral("на странице"), page);
    pageLayout->addWidget(inPage);
    auto *outside = new QLineEdit(QStringLiteral("снаружи"), &window);
    auto *outsideButton = new QPushButton(QStringLiteral("кнопка"), &window);
    layout->addWidget(page);
    layout->addWidget(outside);
    layout->addWidget(outsideButton);
    arm.AttachShortcuts(page);
    arm.AttachShortcuts(page); // twice attaches once
    EXPECT_EQ(page->actions().size(), 5);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const int index = plant.Sheduler()->ItemIndex();
    outsideButton->setFocus();
    QTest::keyClick(outsideButton, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), index);

    inPage->setFocus();
    QTest::keyClick(inPage, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 1) << "Ctrl+P inside the page: previous shift";

    // Ctrl+C in the text field copies the selected text and leaves the shift alone.
    QApplication::clipboard()->clear();
    inPage->selectAll();
    QTest::keyClick(inPage, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("на странице"));
}

// Hour rows of HOURSTAT in one database, read through the database module as the refresh reads them.
class ArmLoadShift : public ArmModule, public ::testing::WithParamInterface<Backend>
{
protected:
    void SetUp() override
    {
        ArmModule::SetUp();
        db = std::make_unique<TDMDB>();
    }
    void TearDown() override
    {
        db.reset();
        ArmModule::TearDown();
    }

    // A row as the saver writes it: DT is the hour's last second.
    static void insertHour(const ScratchDatabase &scratch, int convId, const QDateTime &hour, double summ,
                           int counter, int stopped, int worked)
    {
        QSqlQuery q(scratch.check());
        ASSERT_TRUE(q.prepare(QString::fromLatin1(TStatSchema::HourInsert)));
        const QString driver = scratch.check().driverName();
        q.bindValue(QStringLiteral(":DT"),
                    TSqlDialect::DateTimeParam(driver, hour.date(), QTime(hour.time().hour(), 59, 59)));
        const int ymdh = (hour.date().year() % 100) * 16777216 + hour.date().month() * 65536 +
                         hour.date().day() * 256 + hour.time().hour();
        q.bindValue(QStringLiteral(":YMDH"), ymdh);
        q.bindValue(QStringLiteral(":CONV_ID"), convId);
        q.bindValue(QStringLiteral(":SUMM"), summ);
        q.bindValue(QStringLiteral(":FCOUNTER"), counter);
        q.bindValue(QStringLiteral(":WORKED"), worked);
        q.bindValue(QStringLiteral(":STOPPED"), stopped);
        q.bindValue(QStringLiteral(":CHECKSUM"), 0);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    std::unique_ptr<TDMDB> db;
    ConfigRoot root;
};

TEST_P(ArmLoadShift, StoredHoursOfTheShiftFillTheViews)
{
    DBTEST_REQUIRE(GetParam());
    ScratchDatabase scratch(GetParam(), root.path());
    // The night shift of 9 March runs 20:00 .. 08:00; rows just outside it must stay out.
    insertHour(scratch, 1, at(2024, 3, 9, 19), 99.0, 1000, 0, 3600);
    insertHour(scratch, 1, at(2024, 3, 9, 20), 10.25, 1100, 60, 3540);
    insertHour(scratch, 1, at(2024, 3, 10, 0), 12.5, 1200, 0, 3600);
    insertHour(scratch, 1, at(2024, 3, 10, 7), 7.0, 1300, 3599, 1);
    insertHour(scratch, 1, at(2024, 3, 10, 8), 99.0, 1400, 0, 3600);
    insertHour(scratch, 2, at(2024, 3, 10, 0), 2.5, 2000, 900, 2700);
    insertHour(scratch, 2, at(2024, 3, 10, 5), 0.0004, 2100, 3600, 0);
    insertHour(scratch, 42, at(2024, 3, 10, 1), 5.0, 3000, 0, 3600); // no view
    db->ApplyParams(*scratch.params());

    // The clock stands after the shift, which is selected one step back.
    setNow(at(2024, 3, 10, 9, 30));
    plant.Sheduler()->SelectCurrent();
    arm.ActionShedulePrev->trigger();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    expectKeys(at(2024, 3, 9, 20), 12);

    const TPlantView *c1 = plant.ViewByVid(1);
    const TPlantView *c2 = plant.ViewByVid(2);
    const TPlantView *c3 = plant.ViewByVid(3);
    const TPlantView *sum = plant.ViewByVid(4);
    // Conveyor 1: entries 0 (20:00), 4 (00:00) and 11 (07:00).
    EXPECT_EQ(c1->HourText(c1->Hours[0], 1), QStringLiteral("10,25"));
    EXPECT_EQ(c1->HourText(c1->Hours[0], 2), QStringLiteral("01:00"));
    EXPECT_EQ(c1->HourText(c1->Hours[0], 3), QStringLiteral("59:00"));
    EXPECT_EQ(c1->HourText(c1->Hours[4], 1), QStringLiteral("12,50"));
    EXPECT_EQ(c1->HourText(c1->Hours[4], 3), QStringLiteral("1:00:00"));
    EXPECT_EQ(c1->HourText(c1->Hours[11], 2), QStringLiteral("59:59"));
    for (int h : {1, 2, 3, 5, 6, 7, 8, 9, 10})
        EXPECT_FALSE(c1->Hours[static_cast<std::size_t>(h)].IsValid()) << h;
    // Total: 10.25 + 12.5 + 7 t, 60 + 0 + 3599 s stopped (figures in the Russian number form).
    EXPECT_EQ(c1->HourText(c1->Total, 1), QStringLiteral("29,75"));
    EXPECT_EQ(c1->HourText(c1->Total, 2), QStringLiteral("1:00:59"));
    EXPECT_EQ(c1->Total.FCounter, 1300u);
    EXPECT_EQ(c2->HourText(c2->Hours[9], 1), QStringLiteral("0"));
    EXPECT_EQ(c2->HourText(c2->Total, 1), QStringLiteral("2,50"));
    EXPECT_FALSE(c3->Total.IsValid());
    // The summator adds the tonnes of conveyors 1 and 2 hour by hour and in total; the complex worked
    // while either belt did (3540 + max(3600, 2700) + 0 + 1 s), not the sum of both belts' hours.
    EXPECT_EQ(sum->HourText(sum->Hours[4], 1), QStringLiteral("15,00"));
    EXPECT_EQ(sum->HourText(sum->Hours[0], 1), QStringLiteral("10,25"));
    EXPECT_EQ(sum->HourText(sum->Total, 1), QStringLiteral("32,25"));
    EXPECT_EQ(sum->HourText(sum->Total, 3), QStringLiteral("1:59:01"));

    // Hours stored later (the saver's UM_REFRESH) appear on the next refresh.
    const int changes = shiftChanges;
    insertHour(scratch, 3, at(2024, 3, 9, 23), 4.0, 5000, 0, 3600);
    arm.RefreshRequested();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    EXPECT_EQ(shiftChanges, changes + 1);
    EXPECT_EQ(c3->HourText(c3->Hours[3], 1), QStringLiteral("4,00"));
    EXPECT_EQ(c1->HourText(c1->Total, 1), QStringLiteral("29,75"));
}

TEST_P(ArmLoadShift, ReadFailureKeepsTheHoursOfTheShiftOnDisplay)
{
    DBTEST_REQUIRE(GetParam());
    ScratchDatabase scratch(GetParam(), root.path());
    insertHour(scratch, 1, at(2024, 3, 9, 20), 10.25, 1100, 60, 3540);
    db->ApplyParams(*scratch.params());
    setNow(at(2024, 3, 10, 9, 30));
    plant.Sheduler()->SelectCurrent();
    arm.ActionShedulePrev->trigger();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    ASSERT_EQ(plant.ViewByVid(1)->HourText(plant.ViewByVid(1)->Hours[0], 1), QStringLiteral("10,25"));

    // The table goes away: the same shift keeps its figures, another shift gets its own empty hours.
    scratch.exec(QStringLiteral("DROP TABLE HOURSTAT"));
    arm.ActionRefresh->trigger();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    EXPECT_FALSE(boxes.isEmpty());
    EXPECT_EQ(plant.ViewByVid(1)->HourText(plant.ViewByVid(1)->Hours[0], 1), QStringLiteral("10,25"));
    arm.ActionShedulePrev->trigger();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    expectKeys(at(2024, 3, 9, 8), 12);
    EXPECT_FALSE(plant.ViewByVid(1)->Total.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Backends, ArmLoadShift, EveryBackend(), BackendParamName);

TEST_F(ArmModule, NoConnectionGivesTheShiftWithEmptyHours)
{
    auto db = std::make_unique<TDMDB>();
    auto params = std::make_unique<TDbParams>();
    params->Provider = QStringLiteral("PostgreSQL");
    params->Host = QStringLiteral("127.0.0.1");
    params->HostPort = 1; // nothing listens there
    params->Db = QStringLiteral("none");
    params->TryCount = 1;
    params->TryPause = 0;
    db->ApplyParams(*params);
    setNow(at(2024, 3, 10, 3));
    arm.ActionSheduleCurrent->trigger();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    expectKeys(at(2024, 3, 9, 20), 12);
    EXPECT_GE(shiftChanges, 1);
    EXPECT_FALSE(boxes.isEmpty()) << "the operator learns of the failure";
}
} // namespace

// The saver's refresh while the database module is connecting for someone else: the read has a worker
// and a connection of its own, so it neither waits for that attempt nor shows a message box.
TEST_F(ArmModule, RefreshFromTheSaverDoesNotWaitForTheModulesConnectionAttempt)
{
    ConfigRoot root;
    auto db = std::make_unique<TDMDB>();
    auto params = std::make_unique<TDbParams>();
    params->Provider = QStringLiteral("PostgreSQL");
    params->Host = QStringLiteral("127.0.0.1");
    params->HostPort = 1;
    params->Db = QStringLiteral("none");
    params->TryCount = 2;
    params->TryPause = 3000;
    params->ThreadedConnect = true;
    db->ApplyParams(*params);
    setNow(at(2024, 3, 10, 3));
    plant.Sheduler()->SelectCurrent();
    int failures = 0;
    db->Execute(
        false, [&](TDMDB &) { ++failures; }, [](TDMDB &) {});
    ASSERT_TRUE(db->IsConnecting());
    arm.RefreshRequested();
    ASSERT_TRUE(TestUtil::waitFor([&] { return !arm.Busy(); }, 10000));
    EXPECT_TRUE(db->IsConnecting()) << "the module's attempt is still in its pause";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_GE(shiftChanges, 1);
    expectKeys(at(2024, 3, 9, 20), 12);
    ASSERT_TRUE(TestUtil::waitFor([&] { return !db->IsConnecting(); }, 15000));
    EXPECT_EQ(failures, 1);
}

// In the hour table the shift keys act on the shift, and Ctrl+Insert copies the selected rows.
TEST_F(ArmModule, HourTableKeys)
{
    setNow(at(2024, 3, 10, 10));
    TWorkspace::SetPlant(&plant);
    auto restore = qScopeGuard([] { TWorkspace::SetPlant(nullptr); });
    arm.ActionSheduleCurrent->trigger();
    TColList cols;
    cols.add()->SetVid(1);
    cols.ResolveViews();
    plant.ViewByVid(1)->StoreHour([] {
        THourStat r;
        r.Summ = 2.5;
        r.FCounter = 10;
        r.Year = 2024;
        r.Month = 3;
        r.Day = 10;
        r.Hour = 9;
        return r;
    }());
    TFrameGrid grid;
    grid.SetCols(&cols);
    grid.Setup();
    grid.ShiftChanged();
    arm.OnShiftChanged = [&grid] { grid.ShiftChanged(); };
    grid.resize(600, 500);
    grid.show();
    QApplication::setActiveWindow(&grid);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.Grid->setFocus();
    grid.Grid->selectRow(1);

    QApplication::clipboard()->clear();
    QTest::keyClick(grid.Grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("09:00 - 10:00\t2,50\n"));
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 1);

    QTest::keyClick(grid.Grid, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 2);
    EXPECT_EQ(grid.LabelSmena2->text(), QStringLiteral("Ночная")) << "the table follows the shift";
    QTest::keyClick(grid.Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(plant.Sheduler()->ItemIndex(), 1) << "Ctrl+C in the table: the current shift";
}
