/*
 * Drives the live and hourly model of TConvPlant with its views bound to fake conveyor records
 * instead of a field. PlantModelTest holds conveyor views 1 to 3 and a map of fake records for
 * conveyors 1 and 2 only. bind() gives the plant a lookup that turns a conveyor id into pointers
 * to those records, so a test edits the map and calls UpdateLive to run one tick. setNow fixes the
 * clock, and PrepareHours keys a shift of hourly slots that live hours, StoreHour and the summator
 * recomputation fill.
 */
#include "TClock.h"
#include "TConvPlant.h"
#include "TFieldClock.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {
THourStat hourRec(int y, int mo, int d, int h, double summ, quint32 stopped = 0, quint32 worked = 0)
{
    THourStat r;
    r.Summ = summ;
    // A nonzero FCounter keeps the record valid; other tests set it to 0 to make a record invalid.
    r.FCounter = 1000;
    r.Stopped = stopped;
    r.Worked = worked;
    r.Year = static_cast<std::uint16_t>(y);
    r.Month = static_cast<std::uint16_t>(mo);
    r.Day = static_cast<std::uint16_t>(d);
    r.Hour = static_cast<std::uint16_t>(h);
    return r;
}

TLiveRecord liveRec(float load, float speed, std::uint16_t alarms, std::uint16_t state, std::uint32_t counter)
{
    TLiveRecord r;
    r.Load = load;
    r.Speed = speed;
    // Kept consistent with load and speed: load 10 and speed 2 give 72.
    r.Productivity = load * speed * 3.6f;
    r.CounterLo = counter;
    r.Alarms = alarms;
    r.State = state;
    // All inputs are set, so a summator that reports Inputs 0 shows it does not pass them on.
    r.Inputs = 0xFF;
    return r;
}

// The records a conveyor of the field would hold.
struct FakeConveyor
{
    TLiveRecord live;
    THourStat hour;
};

struct Quant
{
    int convId;
    double koeff;
    bool skip = false;
};

// Views: 1..3 conveyor views of conveyors 1, 2 and 3; conveyor 3 does not exist in the field.
class PlantModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setNow(QDateTime(QDate(2024, 3, 10), QTime(22, 30)));
        for (int id = 1; id <= 3; ++id)
            addConv(id);
        // Conveyor 1 has load 10, speed 2, alarms 0x01, state 0x0F, counter 100, and 5.0 at 22:00
        // with 60 s stopped and 3000 s worked. Conveyor 2 has 30, 1, 0x10, 0x03, 200, and 15.0
        // with 120 s and 2400 s. Conveyor 3 is left out of the map.
        conveyors[1] = {liveRec(10, 2, 0x01, 0x0F, 100), hourRec(2024, 3, 10, 22, 5.0, 60, 3000)};
        conveyors[2] = {liveRec(30, 1, 0x10, 0x03, 200), hourRec(2024, 3, 10, 22, 15.0, 120, 2400)};
    }
    void TearDown() override { TClock::setSource({}); }

    static void setNow(const QDateTime &dt)
    {
        TClock::setSource([dt] { return dt; });
        // The global field clock is advanced after the source changes, so that it reads the new
        // time.
        TFieldClock::Global().Advance();
    }

    TConvView *addConv(int convId)
    {
        auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
        v->SetConvId(convId);
        return v;
    }

    // Adds numerator quants first, then denominator quants, each with its conveyor id, factor and
    // skip flag; koeff is the summator's own factor.
    TSummView *addSumm(const std::vector<Quant> &num, const std::vector<Quant> &den = {}, double koeff = 1.0)
    {
        auto *s = static_cast<TSummView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("summator")));
        s->SetKoeff(koeff);
        for (auto [chain, quants] : {std::pair{s->Numerator(), &num}, std::pair{s->Denominator(), &den}}) {
            for (const Quant &q : *quants) {
                TSummQuant *item = chain->add();
                item->SetConvId(q.convId);
                item->SetKoeff(q.koeff);
                item->SetSkipInvalid(q.skip);
            }
        }
        return s;
    }

    void bind()
    {
        plant.BindTo([this](int id) {
            auto it = conveyors.find(id);
            // An id absent from the map yields an empty TConvFeed, as for a conveyor the field
            // lacks. A present id points the feed at the map entry, so later edits reach the plant
            // without binding again.
            return it == conveyors.end() ? TConvFeed()
                                         : TConvFeed{nullptr, &it->second.live, &it->second.hour};
        });
    }

    TPlantView *view(int vid) const { return plant.ViewByVid(vid); }

    TConvPlant plant;
    std::map<int, FakeConveyor> conveyors;
};

struct SummCase
{
    const char *name;
    std::vector<Quant> num, den;
    double koeff;
    bool valid;
    float load; // NaN: expect NaN
    std::uint16_t alarms, state;
    std::uint32_t counter;
};

class SummatorLiveTest : public PlantModelTest, public ::testing::WithParamInterface<SummCase>
{
};
} // namespace

TEST_P(SummatorLiveTest, SumsAndRatios)
{
    const SummCase &c = GetParam();
    TSummView *s = addSumm(c.num, c.den, c.koeff);
    bind();
    plant.UpdateLive();
    ASSERT_EQ(s->Live.IsValid(), c.valid) << c.name;
    if (!c.valid)
        return;
    if (std::isnan(c.load))
        EXPECT_TRUE(std::isnan(s->Live.Load)) << c.name;
    else
        EXPECT_FLOAT_EQ(s->Live.Load, c.load) << c.name;
    EXPECT_EQ(s->Live.Alarms, c.alarms) << c.name;
    EXPECT_EQ(s->Live.State, c.state) << c.name;
    EXPECT_EQ(s->Live.CounterLo, c.counter) << c.name;
    EXPECT_EQ(s->Live.Inputs, 0) << c.name;
}

// Plain sum: 10+30 = 40, Alarms 0x01|0x10 = 0x11, State 0x0F&0x03 = 0x03. Weighted: (10·0.5 +
// 30·0.1)·2 = 16. Ratio: 30/10 = 3. A quant of the absent conveyor 3 spoils the result unless it
// may be skipped. A quant of the absent view 99 spoils it even when skippable, and nothing left
// after skipping also gives no result.
INSTANTIATE_TEST_SUITE_P(
    Table, SummatorLiveTest,
    ::testing::Values(SummCase{"plain sum", {{1, 1}, {2, 1}}, {}, 1.0, true, 40, 0x11, 0x03, 200},
                      SummCase{"weighted", {{1, 0.5}, {2, 0.1}}, {}, 2.0, true, 16, 0x11, 0x03, 200},
                      SummCase{"empty numerator", {}, {}, 1.0, false, 0, 0, 0, 0},
                      SummCase{"ratio", {{2, 1}}, {{1, 1}}, 1.0, true, 3, 0x10, 0x03, 200},
                      // The first quant is skipped, so later words AND into 0.
                      SummCase{
                          "skipped first", {{3, 1, true}, {1, 1}, {2, 1}}, {}, 1.0, true, 40, 0x11, 0, 200},
                      SummCase{"invalid not skipped", {{1, 1}, {3, 1}}, {}, 1.0, false, 0, 0, 0, 0},
                      SummCase{"missing view", {{1, 1}, {99, 1, true}}, {}, 1.0, false, 0, 0, 0, 0},
                      SummCase{"invalid denominator", {{1, 1}}, {{3, 1}}, 1.0, false, 0, 0, 0, 0},
                      SummCase{"all skipped", {{3, 1, true}}, {}, 1.0, false, 0, 0, 0, 0}));

// Conveyors of a summator run in the same hour: the summator worked while any of them worked and
// stood while all stood, so its times stay within the hour.
TEST_F(PlantModelTest, SummatorTimesStayWithinTheHour)
{
    // The sum is 5+15 = 20; Worked 3000 is the larger of 3000 and 2400, and Stopped 60 the smaller
    // of 60 and 120.
    TSummView *s = addSumm({{1, 1}, {2, 1}});
    s->PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    bind();
    plant.UpdateLive();
    ASSERT_TRUE(s->Hour.IsValid());
    EXPECT_DOUBLE_EQ(s->Hour.Summ, 20.0);
    EXPECT_EQ(s->Hour.Worked, 3000u);
    EXPECT_EQ(s->Hour.Stopped, 60u);
    EXPECT_LE(s->Hour.Worked + s->Hour.Stopped, 3600u);
}

TEST_F(PlantModelTest, ZeroDenominatorShowsDashesOthersStayNumbers)
{
    conveyors[1].live.Load = 0;
    conveyors[1].hour.Summ = 0;
    TSummView *s = addSumm({{2, 1}}, {{1, 1}});
    s->PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    bind();
    plant.UpdateLive();
    // Load 30/0 is NaN while speed 1/2 = 0.5 still divides. Index 3 is the 22:00 slot of the shift
    // from 20:00, counted from 1.
    EXPECT_TRUE(std::isnan(s->Live.Load));
    EXPECT_FLOAT_EQ(s->Live.Speed, 0.5f);
    ASSERT_TRUE(s->Hour.IsValid());
    EXPECT_EQ(s->HourText(s->Hour, 1), QStringLiteral("---"));
    EXPECT_EQ(s->HourText(s->Hour, 3), QStringLiteral("40:00")); // Worked of the numerator
    EXPECT_EQ(s->CurrentIndex, 3);
}

TEST_F(PlantModelTest, CurrentIndexFollowsTheHour)
{
    TSummView *s = addSumm({{1, 1}, {2, 1}});
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    bind();
    auto *conv = static_cast<TConvView *>(view(1));
    struct Step
    {
        int day, hour; // of the conveyors' hour and of the clock
        int index;
    };
    // Each step moves the clock and the conveyors' hour together. 22:00 and 23:00 are slots 3 and
    // 4, midnight is 5, 07:00 is the last of 12, and 08:00 lies past the shift, giving index 0.
    // The slot just filled is Hours[index - 1], where the summator holds 1 + 2 = 3.
    for (const Step st :
         {Step{10, 22, 3}, Step{10, 23, 4}, Step{11, 0, 5}, Step{11, 7, 12}, Step{11, 8, 0}}) {
        setNow(QDateTime(QDate(2024, 3, st.day), QTime(st.hour, 15)));
        for (auto &[id, c] : conveyors)
            c.hour = hourRec(2024, 3, st.day, st.hour, id * 1.0);
        plant.UpdateLive();
        EXPECT_EQ(conv->CurrentIndex, st.index) << st.hour;
        EXPECT_EQ(s->CurrentIndex, st.index) << st.hour;
        if (st.index) {
            EXPECT_DOUBLE_EQ(s->Hours[st.index - 1].Summ, 3.0);
        }
    }
    // Every visited hour of the shift was stored and sums into the totals.
    EXPECT_DOUBLE_EQ(conv->Total.Summ, 4.0);
    EXPECT_DOUBLE_EQ(s->Total.Summ, 12.0);
    EXPECT_EQ(conv->HourText(conv->Total, 1), QStringLiteral("4,00"));
}

// A view whose conveyor went away keeps its shift, but a newly keyed shift has no current entry.
TEST_F(PlantModelTest, NewShiftDropsTheCurrentEntryOfAnUnboundView)
{
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    bind();
    plant.UpdateLive();
    TPlantView *conv = view(1);
    ASSERT_EQ(conv->CurrentIndex, 3);
    // An empty lookup unbinds every view, yet the slot keyed before stays current until
    // PrepareHours keys another shift.
    plant.BindTo({});
    plant.UpdateLive();
    EXPECT_EQ(conv->CurrentIndex, 3);
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 9) + 20 * SrDateTime::oneHour, 12);
    plant.UpdateLive();
    EXPECT_EQ(conv->CurrentIndex, 0);
}

TEST_F(PlantModelTest, NumeratorLossInvalidatesCurrentEntrySameTick)
{
    TSummView *s = addSumm({{1, 1}});
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    bind();
    plant.UpdateLive();
    ASSERT_EQ(s->CurrentIndex, 3);
    EXPECT_EQ(s->HourText(s->Hours[2], 1), QStringLiteral("5,00"));
    conveyors[1].hour.FCounter = 0; // the terminal lost its hour record
    plant.UpdateLive();
    EXPECT_EQ(s->CurrentIndex, 3);
    EXPECT_FALSE(s->Hour.IsValid());
    EXPECT_EQ(s->Hour.Hour, 22); // the present key stays
    EXPECT_TRUE(s->HourText(s->Hours[2], 1).isEmpty());
}

TEST_F(PlantModelTest, MissingConveyorShowsNoLiveDataButSumsItsHours)
{
    auto *missing = static_cast<TConvView *>(view(3));
    TSummView *s = addSumm({{1, 1}, {3, 1, true}, {99, 1}});
    bind();
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 10) + 20 * SrDateTime::oneHour, 12);
    // Hours as the shift loader places them from the database.
    EXPECT_EQ(missing->StoreHour(hourRec(2024, 3, 10, 20, 7.0, 100, 3500)), 1);
    EXPECT_EQ(missing->StoreHour(hourRec(2024, 3, 10, 21, 8.0, 200, 3400)), 2);
    EXPECT_EQ(missing->StoreHour(hourRec(2024, 3, 9, 21, 8.0)), 0);
    static_cast<TConvView *>(view(1))->StoreHour(hourRec(2024, 3, 10, 20, 1.0));
    static_cast<TConvView *>(view(1))->SumTotal();
    missing->SumTotal();
    s->RecomputeHours();
    s->RecomputeTotal();
    missing->Live.CounterLo = 5; // whatever was there is cleared on the tick
    // On this tick view 1 stores its 22:00 record of 5.0. With its 1.0 and the missing view's
    // 15.0, that makes the summator total of 21.
    plant.UpdateLive();
    EXPECT_FALSE(missing->IsBound());
    EXPECT_FALSE(missing->Live.IsValid());
    EXPECT_FALSE(missing->Hour.IsValid());
    // The totals are 7 + 8 = 15 and 100 + 200 = 300 s stopped, printed as 05:00.
    EXPECT_DOUBLE_EQ(missing->Total.Summ, 15.0);
    EXPECT_EQ(missing->Total.Stopped, 300u);
    EXPECT_EQ(missing->HourText(missing->Total, 2), QStringLiteral("05:00"));
    // The quant of a view that does not exist spoils live values but not hour sums.
    EXPECT_FALSE(s->Live.IsValid());
    EXPECT_DOUBLE_EQ(s->Hours[0].Summ, 8.0);
    EXPECT_FALSE(s->Hours[1].IsValid()); // view 1 has no 21:00 and may not be skipped
    EXPECT_DOUBLE_EQ(s->Total.Summ, 5.0 + 1.0 + 15.0);
}

TEST_F(PlantModelTest, RecomputeHoursLeavesEntriesWithoutAValidSum)
{
    // The numerator is view 1 at factor 2 and the denominator is view 2; the shift starts at
    // midnight and has three slots.
    TSummView *s = addSumm({{1, 2}}, {{2, 1}});
    bind();
    plant.PrepareHours(SrDateTime::encodeDate(2024, 3, 10), 3);
    auto *a = static_cast<TConvView *>(view(1));
    auto *b = static_cast<TConvView *>(view(2));
    a->StoreHour(hourRec(2024, 3, 10, 0, 6.0));
    a->StoreHour(hourRec(2024, 3, 10, 1, 6.0));
    b->StoreHour(hourRec(2024, 3, 10, 0, 4.0));
    b->StoreHour(hourRec(2024, 3, 10, 1, 0.0));
    s->Hours[2] = hourRec(2024, 3, 10, 2, 99.0); // left from before: no valid sum replaces it
    s->RecomputeHours();
    // Hour 0 is 6·2/4 = 3, and hour 1 is 12/0, a NaN printed as ---. The total divides the summed
    // totals, 12·2 = 24 over 4, not the hourly ratios.
    EXPECT_DOUBLE_EQ(s->Hours[0].Summ, 3.0);
    EXPECT_TRUE(std::isnan(s->Hours[1].Summ));
    EXPECT_EQ(s->HourText(s->Hours[1], 1), QStringLiteral("---"));
    EXPECT_DOUBLE_EQ(s->Hours[2].Summ, 99.0);
    a->SumTotal();
    b->SumTotal();
    s->RecomputeTotal();
    EXPECT_DOUBLE_EQ(s->Total.Summ, 24.0 / 4.0);
}

struct TextCase
{
    int param;
    double summ;
    quint32 stopped, worked;
    const char *expected;
};

class HourTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(HourTextTest, ValuesAndDurations)
{
    const TextCase &c = GetParam();
    TPlantView v;
    v.SetFormat(QStringLiteral("0.0"));
    const THourStat rec = hourRec(2024, 3, 10, 5, c.summ, c.stopped, c.worked);
    EXPECT_EQ(v.HourText(rec, c.param).toStdString(), std::string(c.expected));
}

// Param 1 prints Summ through the view's format, 2 prints Stopped and 3 prints Worked as
// durations, and other params give empty text. ±0.0004 prints as a bare 0, while 0.001 goes
// through the format. Durations show mm:ss under an hour, h:mm:ss under a day, and a day count
// before that beyond; for example, 90061 s is 1д 1:01:01, and zero is empty.
INSTANTIATE_TEST_SUITE_P(
    Table, HourTextTest,
    ::testing::Values(TextCase{1, 12.345, 0, 0, "12,3"}, TextCase{1, 0.0004, 0, 0, "0"},
                      TextCase{1, -0.0004, 0, 0, "0"}, TextCase{1, 0.001, 0, 0, "0,0"},
                      TextCase{1, std::nan(""), 0, 0, "---"}, TextCase{2, 0, 59, 0, "00:59"},
                      TextCase{2, 0, 0, 0, ""}, TextCase{2, 0, 3599, 0, "59:59"},
                      TextCase{2, 0, 3600, 0, "1:00:00"}, TextCase{3, 0, 0, 86399, "23:59:59"},
                      TextCase{3, 0, 0, 86400, "1д 0:00:00"}, TextCase{2, 0, 90061, 0, "1д 1:01:01"},
                      TextCase{4, 5, 5, 5, ""}, TextCase{0, 5, 5, 5, ""}));

TEST(PlantViewTest, InvalidRecordAndEmptyFormat)
{
    TPlantView v;
    THourStat rec = hourRec(2024, 3, 10, 5, 12.5, 10, 10);
    // With FCounter 0 the record is invalid, so params 1 to 3 all print nothing.
    rec.FCounter = 0;
    for (int param = 1; param <= 3; ++param)
        EXPECT_TRUE(v.HourText(rec, param).isEmpty());
    rec.FCounter = 1;
    // An empty format still prints the value, 12.5 as 12,5.
    v.SetFormat(QString());
    EXPECT_EQ(v.HourText(rec, 1), QStringLiteral("12,5"));
}

TEST_F(PlantModelTest, CollectionLabelsVidsAndRelinkOnDelete)
{
    auto *views = plant.Conveyers();
    // Labels match regardless of case. The unknown label tank creates a plain TPlantView with no
    // label, and FillItemLabels lists only the two known labels.
    auto *s = static_cast<TSummView *>(views->AddObjectItem(QStringLiteral("SUMMATOR")));
    s->Numerator()->add()->SetConvId(2);
    TSrObject *plain = views->AddObjectItem(QStringLiteral("tank"));
    EXPECT_EQ(plain->className(), QStringLiteral("TPlantView"));
    EXPECT_TRUE(views->GetItemLabel(plain).isEmpty());
    EXPECT_EQ(views->GetItemLabel(s), QStringLiteral("summator"));
    QStringList labels;
    views->FillItemLabels(&labels);
    EXPECT_EQ(labels, (QStringList{"conveyer", "summator"}));

    // Vids are 1-based positions: conveyor views 1 to 3, the summator 4 and the plain view 5.
    // Zero, negative and past-the-end vids give null.
    EXPECT_EQ(plant.ViewByVid(0), nullptr);
    EXPECT_EQ(plant.ViewByVid(-1), nullptr);
    EXPECT_EQ(plant.ViewByVid(INT_MIN), nullptr);
    EXPECT_EQ(plant.ViewByVid(6), nullptr);
    EXPECT_EQ(plant.ViewByVid(5), plain);
    EXPECT_EQ(views->FindConvView(2), view(2));
    EXPECT_EQ(views->FindConvView(99), nullptr);

    bind();
    ASSERT_EQ(s->Numerator()->item(0)->Link(), view(2));
    int deleted = 0;
    plant.OnViewDeleted = [&] { ++deleted; };
    TPlantView *third = view(3);
    // Delete takes a 0-based index, so 1 removes vid 2. OnViewDeleted fires once, and the quant
    // that pointed at that view loses its link, which then spoils the summator's live values.
    views->Delete(1); // the quant's view
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(view(2), third); // every later Vid moved down
    EXPECT_EQ(s->Numerator()->item(0)->Link(), nullptr);
    plant.UpdateLive();
    EXPECT_FALSE(s->Live.IsValid());
}

TEST_F(PlantModelTest, PlainViewStaysClearedForever)
{
    TPlantView *plain = static_cast<TPlantView *>(plant.Conveyers()->AddObjectItem(QString()));
    bind();
    plant.UpdateLive();
    EXPECT_FALSE(plain->Live.IsValid());
    EXPECT_FALSE(plain->Hour.IsValid());
    EXPECT_EQ(plain->CurrentIndex, 0);
}
