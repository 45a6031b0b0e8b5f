#include "ShapeTestSupport.h"

#include "SrColor.h"
#include "TNwImage.h"
#include "TNwImageAni.h"
#include "TNwImageLed.h"
#include "TNwOscill.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrConfigPaths.h"
#include "TSrPen.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QMovie>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
QImage solid(QSize size, QColor color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        QDir().mkpath(QStringLiteral("Img"));
        QDir().mkpath(QStringLiteral("Project/IMG"));
        ASSERT_TRUE(solid({10, 8}, Qt::blue).save(QStringLiteral("Img/Belt.PNG"), "PNG"));
        ASSERT_TRUE(solid({6, 6}, Qt::green).save(QStringLiteral("Project/IMG/motor.png"), "PNG"));
        ASSERT_TRUE(TestUtil::writeFile(QStringLiteral("Img/broken.png"), "not a picture"));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }
    QTemporaryDir dir;
    QString previous;
};

// Names match files in another letter case, in the working folder's Img first, then the project's.
TEST_F(ImageTest, PicturesAreFoundInAnotherLetterCase)
{
    ShapeTestScene scene;
    TNwImage image;
    image.Rect()->SetPosition(20, 20);
    image.Attach(&scene.canvas(), nullptr, false);
    image.SetFile(QStringLiteral("BELT"));
    ASSERT_FALSE(image.Picture().isNull());
    EXPECT_EQ(image.Picture().size(), QSize(10, 8));
    EXPECT_EQ(image.Message(), QString());
    image.SetFile(QStringLiteral("Motor"));
    EXPECT_EQ(image.Picture().size(), QSize(6, 6));
    // Drawn at its place: pen width 1 + padding 0 from the top-left corner.
    EXPECT_EQ(scene.pixel(21, 21), QColor(Qt::green));
}

TEST_F(ImageTest, MissingAndBrokenFiles)
{
    ShapeTestScene scene;
    TNwImage image;
    image.Rect()->SetPosition(10, 10);
    image.Attach(&scene.canvas(), nullptr, false);
    image.SetFile(QStringLiteral("belt"));
    ASSERT_FALSE(image.Picture().isNull());
    image.SetFile(QStringLiteral("nowhere"));
    EXPECT_EQ(image.Message(), QStringLiteral("Не найден файл nowhere"));
    EXPECT_FALSE(image.Picture().isNull()); // the old picture stays
    image.SetFile(QStringLiteral("broken"));
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_TRUE(image.Message().startsWith(QStringLiteral("broken - "))) << image.Message().toStdString();
    scene.clear();
    image.Paint();
    EXPECT_GT(scene.inkIn(QRect(12, 12, 40, 14)), 0); // the message in place of the picture
}

TEST_F(ImageTest, PicturePlacement)
{
    ShapeTestScene scene;
    TNwImage image;
    image.Rect()->SetPosition(20, 30);
    image.Rect()->SetSize(60, 40);
    image.SetImagePadding(2);
    image.SetFile(QStringLiteral("belt")); // 10 x 8
    const int m = 1 + 2;
    struct Case
    {
        int align;
        QPoint at;
    };
    const Case cases[] = {
        {0, {20 + m, 30 + m}},       {4, {20 + 25, 30 + 16}},     {8, {80 - 10 - m, 70 - 8 - m}},
        {10, {20 + 25, 30 - 8 - m}}, {14, {80 - 10 - m, 70 + m}}, {15, {20 + m, 30 + m}},
        {16, {20 + m, 30 + m}},
    };
    for (const Case &c : cases) {
        image.SetImageAlign(c.align);
        EXPECT_EQ(image.PictureRect(), QRect(c.at, QSize(10, 8))) << c.align;
    }
    image.SetStretch(true);
    EXPECT_EQ(image.PictureRect(), QRect(20, 30, 60, 40));
}

TEST_F(ImageTest, ImageLedSwitchesPictures)
{
    ShapeTestScene scene;
    TNwImageLed led;
    led.Rect()->SetPosition(10, 10);
    led.SetFile(QStringLiteral("belt"));
    led.Off()->SetFile(QStringLiteral("motor"));
    led.On()->SetFile(QStringLiteral("belt"));
    led.On()->SetStretch(true);
    led.SetVid(1);
    led.SetParam(3);
    led.SetMask(2);
    led.Attach(&scene.canvas(), nullptr, false);
    led.Paint();
    EXPECT_EQ(scene.pixel(12, 12), QColor(Qt::blue)); // no data: its own picture
    scene.setLive(1, true);
    led.UpdateValue();
    EXPECT_EQ(scene.pixel(12, 12), QColor(Qt::green)); // State 0: Off
    scene.view(1)->Live.State = 2;
    led.UpdateValue();
    EXPECT_EQ(scene.pixel(60, 30), QColor(Qt::blue)); // On, stretched over the shape
}

TEST_F(ImageTest, AnimationRunsOnlyWhileTheConditionHolds)
{
    // Without a picture the shape still follows its condition.
    ShapeTestScene scene;
    TNwImageAni ani;
    ani.SetVid(1);
    ani.SetParam(6);
    ani.SetImageFile(QStringLiteral("none.gif"));
    EXPECT_FALSE(ani.HasPicture());
    ani.Attach(&scene.canvas(), nullptr, false);
    scene.setLive(1, true);
    ani.UpdateValue();
    EXPECT_FALSE(ani.Running()); // Param 6 gives 0: never runs with Inv 0
    ani.SetInv(1);
    ani.UpdateValue();
    EXPECT_TRUE(ani.Running());
    scene.setLive(1, false);
    ani.UpdateValue();
    EXPECT_FALSE(ani.Running());
    ani.Rect()->SetPosition(30, 40);
    ani.ImageRect()->SetPosition(5, 6);
    EXPECT_EQ(ani.PictureRect(), QRect(35, 46, 60, 30));
}

// The demo's moving belt: an animated GIF that runs while the belt moves, spread into one row and one
// column of copies.
TEST_F(ImageTest, AnimatedPictureSpreadsIntoARowAndAColumn)
{
    const QString gif =
        QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo/Project/Img/belt.gif"));
    ASSERT_TRUE(QFile::copy(gif, QStringLiteral("Img/Belt.GIF")));
    ShapeTestScene scene(1, QSize(300, 200));
    TNwImageAni ani;
    ani.SetShape(TNwCustomShape::skNone);
    ani.SetVid(1);
    ani.SetParam(1); // runs while Speed > 0.001
    ani.SetSpreadX(3);
    ani.SetSpreadY(2);
    ani.Rect()->SetPosition(10, 20);
    ani.ImageRect()->SetSize(40, 16);
    ani.SetImageFile(QStringLiteral("belt.gif"));
    ASSERT_TRUE(ani.HasPicture());
    ani.Attach(&scene.canvas(), nullptr, false);
    ani.Paint();
    const QRect r = ani.PictureRect();
    EXPECT_EQ(r, QRect(10, 20, 40, 16));
    for (const QPoint shift : {QPoint(0, 0), QPoint(40, 0), QPoint(80, 0), QPoint(0, 16)})
        EXPECT_EQ(scene.inkIn(r.translated(shift)), 40 * 16) << shift.x() << "," << shift.y();
    EXPECT_EQ(scene.inkIn(r.translated(40, 16)), 0); // not a full grid
    EXPECT_EQ(scene.inkIn(r.translated(120, 0)), 0);

    // Standing belt: the player stays stopped; moving: it runs and draws new frames on its own.
    scene.setLive(1, true);
    ani.UpdateValue();
    EXPECT_NE(ani.Movie()->state(), QMovie::Running);
    scene.view(1)->Live.Speed = 1.5f;
    ani.UpdateValue();
    EXPECT_EQ(ani.Movie()->state(), QMovie::Running);
    const QImage before = scene.image().copy(r);
    EXPECT_TRUE(TestUtil::waitFor([&] { return scene.image().copy(r) != before; }, 3000));
    scene.view(1)->Live.Speed = 0.0f;
    ani.UpdateValue();
    EXPECT_EQ(ani.Movie()->state(), QMovie::Paused);
}

// The oscillogram's scale from the view's nominal (Param 1 load, 2 speed, 3 productivity).
TEST(OscillTest, ScalesFromTheNominal)
{
    struct Case
    {
        int param;
        double nominal;
        int top;
        const char *label;
        const char *caption;
    };
    const Case cases[] = {
        {3, 0, 200, "100", "Производительность, т/ч"},
        {1, 0, 30, "19", "Нагрузка, кг/м"},
        {2, 0, 3, "1,5", "Скорость, м/с"},
        {3, 4.0, 8, "4,0", "Производительность, т/ч"},
        {3, 260.0, 500, "260", "Производительность, т/ч"},
        {3, 0.1, 1, "0,1", "Производительность, т/ч"}, // below 0.25: a scale of 1, no division by zero
    };
    for (const Case &c : cases) {
        ShapeTestScene scene;
        scene.view(1)->SetNominal(100);
        TNwOscill osc;
        osc.SetVid(1);
        osc.SetParam(c.param);
        osc.SetNominal(c.nominal);
        osc.Rect()->SetSize(201, 101);
        osc.Attach(&scene.canvas(), nullptr, false);
        EXPECT_EQ(osc.Top(), c.top) << c.param << " " << c.nominal;
        EXPECT_EQ(osc.NominalLabel(), QString::fromUtf8(c.label)) << c.param;
        EXPECT_EQ(osc.Text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(osc.PlotWidth(), 200);
        EXPECT_EQ(osc.PlotHeight(), 100);
    }
    // Productivity with nominal 100: the nominal line at the middle.
    ShapeTestScene scene;
    scene.view(1)->SetNominal(100);
    TNwOscill osc;
    osc.SetVid(1);
    osc.Rect()->SetSize(201, 101);
    osc.Attach(&scene.canvas(), nullptr, false);
    EXPECT_EQ(osc.NominalOffset(), 50);
}

TEST(OscillTest, HistoryGrowsShiftsAndClampsValues)
{
    ShapeTestScene scene(1, QSize(300, 200));
    scene.view(1)->SetNominal(100); // top 200
    TNwOscill osc;
    osc.SetVid(1);
    osc.Rect()->SetPosition(40, 30);
    osc.Rect()->SetSize(41, 101); // W 40, H 100: 0.5 pixel per t/h
    osc.SetScale(5);
    osc.Attach(&scene.canvas(), nullptr, false);
    osc.Paint();
    scene.setLive(1, true);
    auto tick = [&](float value) {
        scene.view(1)->Live.Productivity = value;
        osc.UpdateValue();
    };
    tick(100); // d = 50
    ASSERT_EQ(osc.Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(osc.Samples()[size_t(i)], 50);
    tick(0); // at or below 0: the curve pen's width above the bottom
    EXPECT_EQ(osc.Samples()[5], 100 - 2);
    tick(std::numeric_limits<float>::infinity()); // above the top: offset 0
    EXPECT_EQ(osc.Samples()[10], 0);
    tick(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(osc.Samples()[15], 98);
    tick(3.0e38f);
    EXPECT_EQ(osc.Samples()[20], 0);
    const int before = osc.Count();
    tick(std::numeric_limits<float>::quiet_NaN()); // ignored
    EXPECT_EQ(osc.Count(), before);
    // The curve is on the canvas: a green pixel in the first column at y = T + m + 50.
    EXPECT_EQ(scene.pixel(40 + 1, 30 + 1 + 50), QColor(0, 128, 0));
    // Full: the oldest quarter (10 samples) goes.
    tick(100);
    tick(100);
    tick(100); // count 40 now
    ASSERT_EQ(osc.Count(), 40);
    tick(20); // shift by 10, then 5 more
    EXPECT_EQ(osc.Count(), 35);
    EXPECT_EQ(osc.Samples()[0], 0);  // was sample 10 (infinity)
    EXPECT_EQ(osc.Samples()[5], 98); // was sample 15 (minus infinity)
    EXPECT_EQ(osc.Samples()[34], 100 - 10);
}

TEST(OscillTest, NoConnectionAfterTenTicksWithoutData)
{
    ShapeTestScene scene(1, QSize(300, 200));
    TNwOscill osc;
    osc.SetVid(1);
    osc.Rect()->SetPosition(10, 30);
    osc.Rect()->SetSize(201, 101);
    osc.Attach(&scene.canvas(), nullptr, false);
    osc.Paint();
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 50;
    osc.UpdateValue();
    scene.setLive(1, false);
    const QRect banner(30, 50, 120, 30);
    auto redPixels = [&] {
        int n = 0;
        for (int y = banner.top(); y <= banner.bottom(); ++y)
            for (int x = banner.left(); x <= banner.right(); ++x) {
                const QColor c = scene.pixel(x, y);
                n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return n;
    };
    for (int i = 0; i < 9; ++i)
        osc.UpdateValue();
    EXPECT_EQ(osc.Count(), 5);
    EXPECT_EQ(redPixels(), 0);
    osc.UpdateValue();
    EXPECT_EQ(osc.Count(), 0);
    EXPECT_GT(redPixels(), 20);
    // Data again: a full repaint removes the banner.
    scene.setLive(1, true);
    osc.UpdateValue();
    EXPECT_EQ(osc.NoDataCount(), 0);
    EXPECT_EQ(redPixels(), 0);
}

TEST(OscillTest, NarrowPlotsAndHugeSizesStaySafe)
{
    ShapeTestScene scene;
    for (const QSize size : {QSize(1, 1), QSize(3, 5), QSize(0, 0), QSize(-20, -20), QSize(1000000, 20)}) {
        TNwOscill osc;
        osc.SetVid(1);
        osc.Rect()->SetSize(size.width(), size.height());
        osc.Attach(&scene.canvas(), nullptr, false);
        scene.setLive(1, true);
        scene.view(1)->Live.Productivity = 70;
        for (int i = 0; i < 50; ++i)
            osc.UpdateValue();
        EXPECT_LE(osc.Count(), osc.PlotWidth());
        EXPECT_LE(osc.PlotWidth(), TNwOscill::kMaxSamples);
    }
    // A scale read as a huge number adds at most a plot's width per tick instead of looping for ages.
    TNwOscill osc;
    osc.SetVid(1);
    osc.SetScale(std::numeric_limits<int>::max());
    osc.Rect()->SetSize(101, 50);
    osc.Attach(&scene.canvas(), nullptr, false);
    osc.UpdateValue();
    EXPECT_GT(osc.Count(), 0);
    EXPECT_LE(osc.Count(), 100);
    // A huge nominal gives a scale, not an overflow.
    osc.SetNominal(1e300);
    osc.Attach(&scene.canvas(), nullptr, false);
    EXPECT_GE(osc.Top(), 1);
}

TEST(OscillTest, FillModeKeepsTheNominalLineVisible)
{
    ShapeTestScene scene(1, QSize(300, 200));
    scene.view(1)->SetNominal(100);
    TNwOscill osc;
    osc.SetVid(1);
    osc.SetLineMode(1);
    osc.Rect()->SetPosition(0, 0);
    osc.Rect()->SetSize(41, 101);
    osc.SetScale(16);
    osc.Attach(&scene.canvas(), nullptr, false);
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 180; // above the nominal line
    osc.UpdateValue();
    const int y = 1 + osc.NominalOffset();
    for (int x = 2; x < 16; ++x) {
        const QColor c = scene.pixel(x, y);
        if (x & 4)
            EXPECT_EQ(c, QColor(128, 128, 128)) << x;
        else
            EXPECT_EQ(c, QColor(0, 255, 0)) << x;
    }
}
} // namespace
