#include "TClock.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel.h"
#include "TFieldClock.h"
#include "TPlantViewCollection.h"
#include "TSummView.h"

#include <gtest/gtest.h>

namespace {
// A field with one terminal measuring conveyor 5 and an unlinked conveyor 6; the plant shows
// conveyors 5, 6 and 8 (which the field does not have) and a summator of 5 and 8.
class PlantBindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QDateTime now(QDate(2024, 2, 29), QTime(23, 10));
        TClock::setSource([now] { return now; });
        TFieldClock::Global().Advance();

        term = static_cast<TDravel *>(field.Terms()->AddObjectItem(QStringLiteral("dravel-25")));
        auto *c5 = static_cast<TConveyer *>(field.Convs()->AddObjectItem(QStringLiteral("conveyer")));
        c5->SetConvId(5);
        c5->SetTermId(1);
        static_cast<TConveyer *>(field.Convs()->AddObjectItem(QStringLiteral("conveyer")))->SetConvId(6);
        field.LinkConveyors();

        term->Live().Load = 12.5f;
        term->Live().CounterLo = 4242;
        term->Live().State = 3;
        THourStat &h = term->HourStat();
        h.Summ = 80.0;
        h.FCounter = 4242;
        h.Worked = 600;
        h.Year = 2024;
        h.Month = 2;
        h.Day = 29;
        h.Hour = 23;

        for (int id : {5, 6, 8}) {
            auto *v = static_cast<TConvView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer")));
            v->SetConvId(id);
        }
        summ = static_cast<TSummView *>(plant.Conveyers()->AddObjectItem(QStringLiteral("summator")));
        for (int id : {5, 8}) {
            TSummQuant *q = summ->Numerator()->add();
            q->SetConvId(id);
            q->SetKoeff(1.0);
            q->SetSkipInvalid(true);
        }
        plant.PrepareHours(SrDateTime::encodeDate(2024, 2, 29) + 20 * SrDateTime::oneHour, 12);
    }
    void TearDown() override { TClock::setSource({}); }

    void cycle()
    {
        for (int i = 0; i < field.Convs()->Count(); ++i)
            field.Convs()->conveyer(i)->Update(TFieldClock::Global());
        plant.UpdateLive();
    }

    TConvView *view(int vid) const { return static_cast<TConvView *>(plant.ViewByVid(vid)); }

    TConvField field;
    TDravel *term = nullptr;
    TConvPlant plant;
    TSummView *summ = nullptr;
};
} // namespace

TEST_F(PlantBindTest, ViewsReadTheirConveyors)
{
    plant.Bind(&field);
    EXPECT_TRUE(view(1)->IsBound());
    EXPECT_TRUE(view(2)->IsBound()); // a conveyor without terminal still exists
    EXPECT_FALSE(view(3)->IsBound());
    EXPECT_EQ(view(1)->Feed().Conveyer, field.Convs()->FindByConvId(5));
    cycle();
    EXPECT_FLOAT_EQ(view(1)->Live.Load, 12.5f);
    EXPECT_EQ(view(1)->CurrentIndex, 4); // 23:00 is the fourth hour of the 20:00 shift
    EXPECT_EQ(view(1)->HourText(view(1)->Hours[3], 1), QStringLiteral("80,00"));
    EXPECT_EQ(view(1)->HourText(view(1)->Total, 3), QStringLiteral("10:00"));
    EXPECT_FALSE(view(2)->Live.IsValid());
    EXPECT_FALSE(view(3)->Live.IsValid());
    // The summator skips the missing conveyor's invalid data but not a missing view.
    EXPECT_FLOAT_EQ(summ->Live.Load, 12.5f);
    EXPECT_EQ(summ->CurrentIndex, 4);
    EXPECT_DOUBLE_EQ(summ->Total.Summ, 80.0);
}

TEST_F(PlantBindTest, UnboundAndVanishedConveyorsGiveNoData)
{
    plant.Bind(nullptr); // the report plant
    cycle();
    EXPECT_FALSE(view(1)->IsBound());
    EXPECT_FALSE(view(1)->Live.IsValid());
    EXPECT_EQ(summ->Numerator()->item(0)->Link(), view(1)); // quants are linked all the same

    plant.Bind(&field);
    cycle();
    ASSERT_TRUE(view(1)->Live.IsValid());
    // The conveyor goes away without a new Bind: the view stops reading it.
    field.Convs()->Delete(0);
    plant.UpdateLive();
    EXPECT_FALSE(view(1)->IsBound());
    EXPECT_FALSE(view(1)->Live.IsValid());
    EXPECT_DOUBLE_EQ(view(1)->Total.Summ, 80.0); // the shift's hours stay
}
