/*
 * Checks TPlantParam, which maps a parameter number to the value each consumer takes from a live
 * record: the display value, LED and animation words, the oscillograph value and caption, and the
 * label text. The table runs one sample record at speed 2 through every consumer, and a second
 * test lowers the speed to 0.001.
 */
#include "TPlantParam.h"
#include "TPlantView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
TLiveRecord sample(float speed)
{
    TLiveRecord r;
    r.Load = 1.5f;
    r.Speed = speed;
    r.Productivity = 300.f;
    r.Setpoint = 250.f;
    r.Deviation = -2.f;
    r.Accumulated = 1234.f;
    r.CounterLo = 77;
    r.Alarms = 0x0102;
    r.State = 0x0304;
    r.Inputs = 0x0506;
    r.Outputs = 0x0708;
    return r;
}

struct ParamRow
{
    int param;
    double display; // NaN: ErrorText
    quint32 led, ani;
    double oscill; // NaN: nothing plotted
    const char *caption;
    const char *label; // nullptr: text unchanged
};

class PlantParamTest : public ::testing::TestWithParam<ParamRow>
{
};
} // namespace

// The Param table of every consumer, row by row, for a running belt.
TEST_P(PlantParamTest, EveryConsumerPicksItsValue)
{
    const ParamRow &r = GetParam();
    const TLiveRecord live = sample(2.0f);
    const auto display = TPlantParam::DisplayValue(live, r.param);
    EXPECT_EQ(display.has_value(), !std::isnan(r.display));
    if (display) {
        EXPECT_DOUBLE_EQ(*display, r.display);
    }
    EXPECT_EQ(TPlantParam::LedValue(live, r.param), r.led);
    EXPECT_EQ(TPlantParam::AnimationValue(live, r.param), r.ani);
    const auto oscill = TPlantParam::OscillValue(live, r.param);
    EXPECT_EQ(oscill.has_value(), !std::isnan(r.oscill));
    if (oscill) {
        EXPECT_DOUBLE_EQ(*oscill, r.oscill);
    }
    EXPECT_EQ(TPlantParam::OscillCaption(r.param), QString::fromUtf8(r.caption));
    TPlantView view;
    view.SetTitle(QStringLiteral("Конвейер 1"));
    view.SetProduct(QStringLiteral("Уголь"));
    const auto label = TPlantParam::LabelText(view, r.param);
    EXPECT_EQ(label.has_value(), r.label != nullptr);
    if (label) {
        EXPECT_EQ(*label, QString::fromUtf8(r.label));
    }
}

constexpr double N = std::numeric_limits<double>::quiet_NaN();
// Params 1 to 6 display Load, Speed, Productivity, Setpoint, Deviation and Accumulated. For 2 to 5
// the LED and animation take the Alarms, State, Inputs and Outputs words. Only 1 to 3 plot, labels
// change only for 1 (title) and 2 (product), and 0, 7 and -1 give nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantParamTest,
    ::testing::Values(ParamRow{1, 1.5, 1, 1, 1.5, "Нагрузка, кг/м", "Конвейер 1"},
                      ParamRow{2, 2.0, 0x0102, 0x0102, 2.0, "Скорость, м/с", "Уголь"},
                      ParamRow{3, 300, 0x0304, 0x0304, 300, "Производительность, т/ч", nullptr},
                      ParamRow{4, 250, 0x0506, 0x0506, N, "", nullptr},
                      ParamRow{5, -2, 0x0708, 0x0708, N, "", nullptr},
                      ParamRow{6, 1234, 1, 0, N, "", nullptr}, ParamRow{0, N, 0, 0, N, "", nullptr},
                      ParamRow{7, N, 0, 0, N, "", nullptr}, ParamRow{-1, N, 0, 0, N, "", nullptr}));

TEST(PlantParamRunningTest, StandingBeltReadsZero)
{
    // At speed 0.001 the belt counts as standing: the param 6 LED and the param 1 animation drop
    // to 0, while the param 1 LED stays 1.
    const TLiveRecord live = sample(0.001f);
    EXPECT_EQ(TPlantParam::LedValue(live, 6), 0u);
    EXPECT_EQ(TPlantParam::AnimationValue(live, 1), 0u);
    EXPECT_EQ(TPlantParam::LedValue(live, 1), 1u);
}
