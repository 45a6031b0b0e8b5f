// The hour table window on a real plant: geometry, header and row texts, widths and their
// notification, column drags, the cells a refresh tick repaints, and copying as tab-separated text.

#include "TArmFrameGrid.h"
#include "TClock.h"
#include "TColList.h"
#include "TConvPlant.h"
#include "TDrawGrid.h"
#include "TFieldClock.h"
#include "TFormSrConfig.h"
#include "TFrameGrid.h"
#include "TFrameSrConfig.h"
#include "TPlantViewCollection.h"
#include "TSheduler.h"
#include "TWorkspace.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>

namespace {
THourStat hourAt(const QDateTime &t, double summ, quint32 stopped, quint32 worked)
{
    THourStat r;
    r.Summ = summ;
    r.FCounter = 1000;
    r.Stopped = stopped;
    r.Worked = worked;
    r.Year = static_cast<quint16>(t.date().year());
    r.Month = static_cast<quint16>(t.date().month());
    r.Day = static_cast<quint16>(t.date().day());
    r.Hour = static_cast<quint16>(t.time().hour());
    return r;
}

struct Feed
{
    TLiveRecord live;
    THourStat hour;
};

class FrameGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSheduler *s = plant.Sheduler();
        for (auto [begin, hours, title] : {std::tuple{0, 24, "Сутки"}, std::tuple{8, 12, "Дневная смена"},
                                           std::tuple{20, 12, "Ночная смена"}}) {
            TDuty *d = s->add();
            d->SetBegin(begin);
            d->SetHours(hours);
            d->SetTitle(QString::fromUtf8(title));
        }
        for (int id : {1, 2}) {
            auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
            v->SetConvId(id);
            v->SetTitle(QStringLiteral("Лента %1").arg(id));
            v->SetProduct(QStringLiteral("Щебень"));
        }
        plant.SetTitle(QStringLiteral("Карьер"));
        TWorkspace::SetPlant(&plant);
        TWorkspace::SetRightsSource([this] { return rights; });
        page.resize(900, 700);
    }
    void TearDown() override
    {
        TWorkspace::SetPlant(nullptr);
        TWorkspace::SetRightsSource({});
        TClock::setSource({});
        TFieldClock::Global().Reset();
    }

    static void setNow(const QDateTime &dt)
    {
        TClock::setSource([dt] { return dt; });
        TFieldClock::Global().Reset();
        TFieldClock::Global().Advance();
    }

    TColItem *addCol(int vid, int param, int width = 100)
    {
        TColItem *c = frame.Cols()->add();
        c->SetVid(vid);
        c->SetParam(param);
        c->SetWidth(width);
        return c;
    }

    // Selects the shift of the moment, keys the views' hours and builds the window as start-up does.
    TFrameGrid *build(const QDateTime &now)
    {
        setNow(now);
        plant.Sheduler()->SelectCurrent();
        plant.PrepareHours(plant.Sheduler()->SelectionStart(), plant.Sheduler()->CurrentItem()->Hours());
        frame.SetAlign(5);
        frame.Build(&page);
        page.show();
        return frame.Window();
    }

    void bindFeeds()
    {
        plant.BindTo([this](int id) {
            auto it = feeds.find(id);
            return it == feeds.end() ? TConvFeed() : TConvFeed{nullptr, &it->second.live, &it->second.hour};
        });
    }

    TConvPlant plant;
    TArmFrameGrid frame;
    QWidget page;
    quint32 rights = 0;
    std::map<int, Feed> feeds;
};

TEST_F(FrameGrid, GeometryOfTheShiftAndTheColumns)
{
    // Without columns: the labels and one empty column.
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(3, 0)));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->objectName().left(9), QStringLiteral("FrameGrid"));
    EXPECT_EQ(grid->ColCount(), 2);
    // The night shift of 9 March: header, twelve hours, the total.
    EXPECT_EQ(grid->RowCount(), 14);
    EXPECT_EQ(grid->LabelSmena1->text(), QStringLiteral("9 марта 2024"));
    EXPECT_EQ(grid->LabelSmena2->text(), QStringLiteral("Ночная смена"));
    EXPECT_EQ(grid->LabelOwner->text(), QStringLiteral("Карьер"));
    EXPECT_EQ(grid->CellText(0, 1), QStringLiteral("20:00 - 21:00"));
    EXPECT_EQ(grid->CellText(0, 5), QStringLiteral("00:00 - 01:00"));
    EXPECT_EQ(grid->CellText(0, 12), QStringLiteral("07:00 - 08:00"));
    EXPECT_EQ(grid->CellText(0, 13), QStringLiteral("Итого"));
    EXPECT_TRUE(grid->CellText(0, 0).startsWith(QStringLiteral("9 мар")))
        << grid->CellText(0, 0).toStdString();

    // A 24-hour day: 26 rows.
    plant.Sheduler()->SelectWholeDay();
    grid->ShiftChanged();
    EXPECT_EQ(grid->RowCount(), 26);
    EXPECT_EQ(grid->CellText(0, 24), QStringLiteral("23:00 - 00:00"));
    EXPECT_EQ(grid->LabelSmena2->text(), QStringLiteral("Сутки"));

    // Columns: widths above 20 are taken, 20 or less keep the default 80.
    addCol(1, 1, 150);
    addCol(2, 2, 20);
    addCol(7, 1, 0); // no such view
    frame.ApplySettings();
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->ColWidth(1), 150);
    EXPECT_EQ(grid->ColWidth(2), 80);
    EXPECT_EQ(grid->ColWidth(3), 80);
    const QFontMetrics fm(grid->Grid->font());
    EXPECT_EQ(grid->ColWidth(0), fm.horizontalAdvance(QStringLiteral("00:00 - 00:00")) + 16);
    EXPECT_EQ(grid->RowHeight(0), 3 * fm.height() + 6);

    // Header lines: the view's title and product and unit, or "Простой" and "мин:сек"; stored titles win;
    // a column without a view shows only its own titles.
    EXPECT_EQ(grid->CellText(1, 0), QStringLiteral("Лента 1\nЩебень\nт/ч"));
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("Лента 2\nПростой\nмин:сек"));
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("\n\n"));
    // RowHeight above 15 sets the hour rows' height; 15 or less leaves the grid's own.
    const int own = grid->RowHeight(1);
    frame.SetRowHeight(15);
    frame.ApplySettings();
    EXPECT_EQ(grid->RowHeight(1), own);
    frame.SetRowHeight(41);
    frame.ApplySettings();
    EXPECT_EQ(grid->RowHeight(1), 41);
    EXPECT_EQ(grid->RowHeight(25), 41);
    frame.Cols()->item(2)->SetTitle2(QStringLiteral("Резерв"));
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("\nРезерв\n"));
    EXPECT_EQ(grid->CellText(3, 1), QString());
}

TEST_F(FrameGrid, ValuesTotalsAndTheCellsOfOneTick)
{
    addCol(1, 1);
    addCol(1, 2);
    addCol(2, 3);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(3, 30)));
    ASSERT_TRUE(grid);
    TPlantView *v1 = plant.ViewByVid(1);
    v1->StoreHour(hourAt(QDateTime(QDate(2024, 3, 9), QTime(20, 0)), 12.345, 59, 3541));
    v1->StoreHour(hourAt(QDateTime(QDate(2024, 3, 10), QTime(0, 0)), 7.5, 3600, 0));
    feeds[1].hour = hourAt(QDateTime(QDate(2024, 3, 10), QTime(3, 0)), 1.25, 0, 1800);
    feeds[1].live.CounterLo = 5;
    feeds[2].hour = hourAt(QDateTime(QDate(2024, 3, 10), QTime(3, 0)), 2.0, 0, 90061);
    feeds[2].live.CounterLo = 5;
    bindFeeds();
    plant.UpdateLive();
    ASSERT_EQ(v1->CurrentIndex, 8); // 03:00 is the eighth hour of the 20:00 shift

    EXPECT_EQ(grid->CellText(1, 1), QStringLiteral("12,35"));
    EXPECT_EQ(grid->CellText(2, 1), QStringLiteral("00:59"));
    EXPECT_EQ(grid->CellText(2, 5), QStringLiteral("1:00:00"));
    EXPECT_EQ(grid->CellText(1, 8), QStringLiteral("1,25"));
    EXPECT_EQ(grid->CellText(3, 8), QStringLiteral("1д 1:01:01"));
    EXPECT_EQ(grid->CellText(1, 2), QString());
    EXPECT_EQ(grid->CellText(1, 13), QStringLiteral("21,10"));
    EXPECT_EQ(grid->CellText(2, 13), QStringLiteral("1:00:59"));

    // One tick repaints the current hour and the total of each column, nothing else.
    grid->Grid->setCurrentCell(7, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QApplication::processEvents();
    grid->ResetPaintedCells();
    frame.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(grid->PaintedCells(), 6);

    // Another shift on display has no current hour: a tick repaints nothing.
    plant.Sheduler()->SelectPrev();
    plant.PrepareHours(plant.Sheduler()->SelectionStart(), plant.Sheduler()->CurrentItem()->Hours());
    plant.UpdateLive();
    grid->ShiftChanged();
    QApplication::processEvents();
    grid->ResetPaintedCells();
    frame.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(grid->PaintedCells(), 0);
    EXPECT_EQ(grid->LabelSmena2->text(), QStringLiteral("Дневная смена"));
}

// The table keeps the cells a tick repaints as laid-out texts and pictures: after ticks that changed
// some values and not others, it shows exactly what a table drawn afresh from the same values shows.
TEST_F(FrameGrid, TicksShowTheChangedValuesAsAFreshTableDoes)
{
    addCol(1, 1);
    addCol(1, 3);
    addCol(2, 1);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(3, 30)));
    ASSERT_TRUE(grid);
    feeds[1].hour = hourAt(QDateTime(QDate(2024, 3, 10), QTime(3, 0)), 1.25, 0, 1800);
    feeds[1].live.CounterLo = 5;
    feeds[2].hour = hourAt(QDateTime(QDate(2024, 3, 10), QTime(3, 0)), 7.5, 0, 600);
    feeds[2].live.CounterLo = 5;
    bindFeeds();
    plant.UpdateLive();
    grid->Grid->setCurrentCell(7, 0); // the current hour is selected: its own background
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto tick = [&] {
        plant.UpdateLive();
        frame.Refresh();
        QApplication::processEvents();
    };
    tick();
    const QImage before = grid->Grid->viewport()->grab().toImage();
    tick(); // unchanged: drawn from what was kept
    EXPECT_EQ(grid->Grid->viewport()->grab().toImage(), before);

    // The first view's hour grows, its work time stays; the second view's hour is as it was.
    feeds[1].hour.Summ = 3.75;
    tick();
    ASSERT_EQ(grid->CellText(1, 8), QStringLiteral("3,75"));
    const QImage after = grid->Grid->viewport()->grab().toImage();
    EXPECT_NE(after, before);

    QWidget freshPage;
    freshPage.resize(page.size());
    TArmFrameGrid fresh;
    for (int i = 0; i < frame.Cols()->Count(); ++i) {
        TColItem *c = fresh.Cols()->add();
        c->SetVid(frame.Cols()->item(i)->Vid());
        c->SetParam(frame.Cols()->item(i)->Param());
        c->SetWidth(frame.Cols()->item(i)->Width());
    }
    fresh.SetAlign(5);
    fresh.Build(&freshPage);
    freshPage.show();
    fresh.Window()->Grid->setCurrentCell(7, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&freshPage));
    EXPECT_EQ(after, fresh.Window()->Grid->viewport()->grab().toImage());
}

TEST_F(FrameGrid, WidthsReachTheColumnsOnlyFromTheUser)
{
    addCol(1, 1, 150);
    addCol(2, 1, 10);
    addCol(1, 3, 210);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    ASSERT_TRUE(grid);
    // Applying the stored widths changes none of them (the grid's default stays out of the items).
    EXPECT_EQ(frame.Cols()->item(0)->Width(), 150);
    EXPECT_EQ(frame.Cols()->item(1)->Width(), 10);
    EXPECT_EQ(frame.Cols()->item(2)->Width(), 210);
    // A column edited and one added in the column editor keep their widths at the next Setup.
    frame.Cols()->item(0)->SetWidth(90);
    addCol(2, 2, 333);
    grid->Setup();
    EXPECT_EQ(frame.Cols()->item(0)->Width(), 90);
    EXPECT_EQ(frame.Cols()->item(3)->Width(), 333);
    EXPECT_EQ(grid->ColWidth(4), 333);

    // The user resizing a column, also outside edit mode: every item takes its column's width.
    ASSERT_FALSE(grid->EditMode());
    grid->Grid->horizontalHeader()->resizeSection(1, 140);
    EXPECT_EQ(frame.Cols()->item(1)->Width(), 140);
    EXPECT_EQ(frame.Cols()->item(0)->Width(), 90);
}

// A double click on a column's border fits the column to its caption and figures, never below a
// readable width, and the column item stores that width; a drag cannot make it narrower either.
TEST_F(FrameGrid, BorderDoubleClickFitsTheColumnAndStoresIt)
{
    addCol(1, 1, 300);
    addCol(2, 2, 30);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    ASSERT_TRUE(grid);
    QHeaderView *header = grid->Grid->horizontalHeader();
    const QFontMetrics fm(grid->Grid->font());
    const int readable = fm.horizontalAdvance(QStringLiteral("0000"));
    EXPECT_GE(grid->ColWidth(2), readable) << "a stored sliver opens readable";
    for (int section : {0, 1}) {
        SCOPED_TRACE(section);
        const int border = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, QPoint(border, header->height() / 2));
        const int width = header->sectionSize(section);
        EXPECT_GE(width, readable);
        EXPECT_GE(width, fm.horizontalAdvance(QStringLiteral("Щебень")));
        EXPECT_GE(width,
                  fm.horizontalAdvance(grid->CellText(section + 1, 0).section(QLatin1Char('\n'), 0, 0)));
        EXPECT_LT(width, 300) << "fitted, not left as it was";
        EXPECT_EQ(frame.Cols()->item(section)->Width(), width) << "stored in the workspace";
    }
    header->resizeSection(0, 5);
    EXPECT_GE(header->sectionSize(0), grid->MinColWidth());
}

// The corner names the production day the heading names, also for a shift that began the calendar
// day before it.
TEST_F(FrameGrid, CornerAndHeadingNameTheSameDay)
{
    TSheduler *s = plant.Sheduler();
    s->Clear();
    for (auto [begin, hours, title] :
         {std::tuple{-4, 24, "Сутки"}, std::tuple{-4, 12, "Первая"}, std::tuple{8, 12, "Вторая"}}) {
        TDuty *d = s->add();
        d->SetBegin(begin);
        d->SetHours(hours);
        d->SetTitle(QString::fromUtf8(title));
    }
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 9), QTime(20, 50)));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->LabelSmena1->text(), QStringLiteral("10 марта 2024"));
    EXPECT_TRUE(grid->CellText(0, 0).startsWith(QStringLiteral("10 мар")))
        << grid->CellText(0, 0).toStdString();
    EXPECT_EQ(grid->CellText(0, 1), QStringLiteral("20:00 - 21:00"));
}

TEST_F(FrameGrid, ColumnsMoveOnlyInEditMode)
{
    TColItem *a = addCol(1, 1, 150);
    TColItem *b = addCol(1, 2, 60);
    TColItem *c = addCol(2, 1, 90);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    ASSERT_TRUE(grid);
    QHeaderView *header = grid->Grid->horizontalHeader();
    EXPECT_FALSE(header->sectionsMovable());
    grid->GridColumnMoved(1, 3);
    EXPECT_EQ(frame.Cols()->item(0), a) << "outside edit mode the order stays";

    rights = 1u << TWorkspace::kRightEditWorkspace;
    frame.ApplySettings();
    EXPECT_TRUE(grid->EditMode());
    EXPECT_TRUE(header->sectionsMovable());
    // The user drags the first column to the third place: the list follows, the width goes along.
    header->moveSection(0, 2);
    EXPECT_EQ(frame.Cols()->item(0), b);
    EXPECT_EQ(frame.Cols()->item(1), c);
    EXPECT_EQ(frame.Cols()->item(2), a);
    EXPECT_EQ(header->visualIndex(0), 0) << "the header keeps its order; the list moved";
    EXPECT_EQ(grid->ColWidth(3), 150);
    EXPECT_EQ(grid->ColWidth(1), 60);
    EXPECT_EQ(grid->CellText(3, 0), QStringLiteral("Лента 1\nЩебень\nт/ч"));
}

TEST_F(FrameGrid, CopiesRowsAsTabSeparatedText)
{
    addCol(1, 1);
    addCol(2, 2);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    ASSERT_TRUE(grid);
    plant.ViewByVid(1)->StoreHour(hourAt(QDateTime(QDate(2024, 3, 10), QTime(9, 0)), 3.5, 0, 3600));
    plant.ViewByVid(2)->StoreHour(hourAt(QDateTime(QDate(2024, 3, 10), QTime(9, 0)), 1.0, 120, 3480));
    grid->Grid->selectRow(1);
    grid->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("09:00 - 10:00\t3,50\t02:00\n"));

    const QStringList lines = grid->TableText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 14);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tЛента 1 Щебень т/ч\tЛента 2 Простой мин:сек")))
        << lines[0].toStdString();
    EXPECT_EQ(lines[13], QStringLiteral("Итого\t\t"));
}

TEST_F(FrameGrid, DestroyedFrameLeavesAnEmptyWindow)
{
    auto owned = std::make_unique<TArmFrameGrid>();
    owned->Cols()->add();
    setNow(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    plant.Sheduler()->SelectCurrent();
    owned->Build(&page);
    QPointer<TFrameGrid> grid = owned->Window();
    ASSERT_TRUE(grid);
    owned.reset();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->Cols(), nullptr);
    grid->Update();
    grid->Grid->viewport()->repaint();
    EXPECT_EQ(grid->CellText(1, 0), QString());
}
} // namespace

TEST_F(FrameGrid, ColumnEditorOnlyInEditModeAndItsCloseLaysOutAgain)
{
    addCol(1, 1);
    TFrameGrid *grid = build(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    ASSERT_TRUE(grid);
    grid->PopupItemColsClick();
    EXPECT_FALSE(TFormSrConfig::instance() && TFormSrConfig::instance()->isVisible());

    rights = 1u << TWorkspace::kRightEditWorkspace;
    frame.ApplySettings();
    grid->GridDblClick();
    TFormSrConfig *editor = TFormSrConfig::instance();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isModal());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Колонки"));
    EXPECT_FALSE(editor->PanelButtons->isVisible());
    // A column added while the editor is open: the window takes it, with its view, on closing.
    addCol(2, 2, 140);
    editor->close();
    EXPECT_EQ(grid->ColCount(), 3);
    EXPECT_EQ(grid->ColWidth(2), 140);
    EXPECT_EQ(grid->CellText(2, 0), QStringLiteral("Лента 2\nПростой\nмин:сек"));
    // The editor belongs to the process and lives on; it must not keep this test's columns.
    editor->FrameSrConfig1->Clear();
}
