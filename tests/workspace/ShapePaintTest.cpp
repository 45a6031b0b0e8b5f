/*
 * Unit tests on single shapes drawn onto a ShapeTestScene canvas: LED colours from the bit test
 * and when LEDs redraw, text placement, border bits, zero-sized and huge rectangles, selection
 * marks, display formatting and redraw areas, and label binding. Each test attaches the shape to
 * the scene's canvas before painting or updating. Results are checked through pixels, ink counts,
 * or the canvas's Updated signal after Flush.
 */
#include "ShapeTestSupport.h"

#include "SrColor.h"
#include "TNwDisplay.h"
#include "TNwLabel.h"
#include "TNwLed.h"
#include "TNwLedShape.h"
#include "TNwShape.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrFont.h"
#include "TSrPen.h"

#include <QFontMetrics>
#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

namespace {
const QColor kLime(0, 255, 0);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);

// An LED's picture for each state of its bit test: On (lime), Off (silver) or its own look (red here,
// to tell it from Off).
TEST(LedPaintTest, StatesFollowTheBitTest)
{
    // Own is the LED's own brush, set to red so it differs from Off.
    enum Look { Own, Off, On };
    struct Case
    {
        const char *name;
        int param, mask, inv;
        bool data;
        quint16 alarms;
        float speed;
        Look expected;
    };
    // Fields: name, param, mask, inv, whether the live record is valid, alarm word, speed,
    // expected look. With mask 0, even an all-set alarm word gives Off; with inv equal to the
    // mask, a clear bit gives On and a set one Off.
    const Case cases[] = {
        {"no data", 1, 1, 0, false, 0, 0, Own},
        {"data present", 1, 1, 0, true, 0, 0, On},
        {"mask 0 never on", 1, 0, 0, true, 0xFFFF, 0, Off},
        {"alarm bit 4 clear, inverted", 2, 4, 4, true, 0, 0, On},
        {"alarm bit 4 set, inverted", 2, 4, 4, true, 4, 0, Off},
        {"running belt", 6, 1, 0, true, 0, 1.2f, On},
        {"standing belt", 6, 1, 0, true, 0, 0.0005f, Off},
        {"unknown param", 9, 0xFF, 0, true, 0xFF, 1, Off},
    };
    for (const Case &c : cases) {
        // A fresh scene and LED for each case, so no state carries over.
        ShapeTestScene scene;
        TNwLed led;
        led.Brush()->SetColor(SrColors::Red);
        led.Rect()->SetPosition(20, 20);
        led.SetVid(1);
        led.SetParam(c.param);
        led.SetMask(c.mask);
        led.SetInv(c.inv);
        scene.setLive(1, c.data);
        scene.view(1)->Live.Alarms = c.alarms;
        scene.view(1)->Live.Speed = c.speed;
        led.Attach(&scene.canvas(), nullptr, false);
        // The full paint shows the own look; UpdateValue then switches to On or Off, while without
        // data the own red look remains.
        led.Paint(); // the first full paint: its own look
        led.UpdateValue();
        const QColor expected = c.expected == On ? kLime : c.expected == Off ? kSilver : kRed;
        // A point inside the LED, away from its outline.
        EXPECT_EQ(scene.pixel(50, 35), expected) << c.name;
        // The outline comes from the look in force: green for On, grey otherwise.
        EXPECT_EQ(scene.pixel(20, 20), c.expected == On ? QColor(0, 128, 0) : QColor(128, 128, 128))
            << c.name;
    }
}

// Switching kinds draw only when validity or state changes.
TEST(LedPaintTest, UnchangedStateDrawsNothing)
{
    ShapeTestScene scene;
    TNwLed led;
    led.SetVid(1);
    led.SetParam(1);
    led.SetMask(1);
    scene.setLive(1, true);
    led.Attach(&scene.canvas(), nullptr, false);
    // Flushing before the spy starts keeps the attach's drawing out of the count.
    scene.canvas().Flush();
    QSignalSpy drawn(&scene.canvas(), &TNwCanvas::Updated);
    led.UpdateValue();
    scene.canvas().Flush();
    // The first update sets a state: one Updated.
    EXPECT_EQ(drawn.count(), 1);
    led.UpdateValue();
    scene.canvas().Flush();
    // Same state again: no new signal.
    EXPECT_EQ(drawn.count(), 1);
    scene.setLive(1, false);
    led.UpdateValue();
    scene.canvas().Flush();
    // Losing data changes validity: a second signal.
    EXPECT_EQ(drawn.count(), 2);
}

// Text placement, computed here from the font's own metrics.
TEST(ShapeTextTest, PlacementsAroundAndInsideTheRectangle)
{
    ShapeTestScene scene(1, QSize(400, 200));
    TNwShape shape;
    shape.SetShape(TNwCustomShape::skNone);
    shape.Rect()->SetPosition(150, 80);
    shape.Rect()->SetSize(60, 30);
    shape.SetPadding(3);
    shape.SetText(QStringLiteral("Ширина"));
    shape.Attach(&scene.canvas(), nullptr, false);
    // The canvas uses the shape's font, so TextRect measures with the same metrics as fm.
    scene.canvas().SetFont(*shape.Font());
    const QFontMetrics fm(shape.Font()->toQFont());
    const int w = fm.horizontalAdvance(shape.Text()), h = fm.height();
    const int m = 1 + 3; // pen width + padding
    struct Case
    {
        int align;
        QPoint topLeft;
    };
    // Inside placements are inset by m from the edges they touch; outside ones stand m off the
    // edge. Centred axes ignore m, e.g. taMidCenter x = 150 + (60 - w) / 2. The unknown align 40
    // ends up top-left.
    const Case cases[] = {
        {TNwCustomShape::taTopLeft, {150 + m, 80 + m}},
        {TNwCustomShape::taMidCenter, {150 + (60 - w) / 2, 80 + (30 - h) / 2}},
        {TNwCustomShape::taBotRight, {210 - w - m, 110 - h - m}},
        {TNwCustomShape::taOverCenter, {150 + (60 - w) / 2, 80 - h - m}},
        {TNwCustomShape::taUnderLeft, {150 + m, 110 + m}},
        {TNwCustomShape::taAsideLeft, {150 - w - m, 80 + (30 - h) / 2}},
        {TNwCustomShape::taAsideRight, {210 + m, 80 + (30 - h) / 2}},
        {40, {150 + m, 80 + m}},
    };
    for (const Case &c : cases) {
        shape.SetTextAlign(c.align);
        EXPECT_EQ(shape.TextRect(shape.Text()), QRect(c.topLeft, QSize(w, h))) << c.align;
    }

    // Drawn: ink only inside the text rectangle, ending m pixels left of the shape.
    shape.SetTextAlign(TNwCustomShape::taAsideLeft);
    scene.clear();
    shape.Paint();
    const QRect t = shape.TextRect(shape.Text());
    EXPECT_GT(scene.inkIn(t), 0);
    EXPECT_EQ(scene.inkIn(QRect(0, 0, 400, 200)), scene.inkIn(t));
    // right() is left + width - 1, so right = 145 leaves pixels 146..149, that is m = 4, clear
    // before the shape at 150.
    EXPECT_EQ(t.right(), 150 - m - 1);
}

TEST(ShapeTextTest, LongCentredTextStartsLeftOfTheRectangle)
{
    ShapeTestScene scene;
    TNwShape shape;
    shape.Rect()->SetPosition(60, 40);
    shape.Rect()->SetSize(20, 20);
    shape.SetTextAlign(TNwCustomShape::taTopCenter);
    shape.SetText(QStringLiteral("Производительность"));
    shape.Attach(&scene.canvas(), nullptr, false);
    scene.canvas().SetFont(*shape.Font());
    // The long text is wider than the 20-pixel rectangle, so centring it starts left of x = 60.
    EXPECT_LT(shape.TextRect(shape.Text()).left(), 60);
}

TEST(ShapeBorderTest, BorderBitsDrawTheirLinesOnly)
{
    const QColor blue(0, 0, 255);
    // Returns the shape so it stays alive while the scene is checked.
    auto draw = [&](ShapeTestScene &scene, int borders) {
        auto shape = std::make_unique<TNwShape>();
        shape->SetShape(TNwCustomShape::skNone);
        shape->Rect()->SetPosition(10, 10);
        shape->Rect()->SetSize(40, 40);
        shape->Rect()->SetBorders(borders);
        shape->Pen()->SetColor(SrColors::rgb(0, 0, 255));
        shape->Attach(&scene.canvas(), nullptr, false);
        shape->Paint();
        return shape;
    };
    {
        ShapeTestScene scene;
        draw(scene, 15); // a bare outline in the pen colour
        for (int i = 0; i < 40; ++i) {
            EXPECT_EQ(scene.pixel(10 + i, 10), blue) << i;
            EXPECT_EQ(scene.pixel(10 + i, 49), blue) << i;
            EXPECT_EQ(scene.pixel(10, 10 + i), blue) << i;
            EXPECT_EQ(scene.pixel(49, 10 + i), blue) << i;
        }
        EXPECT_EQ(scene.inkIn(QRect(11, 11, 38, 38)), 0);
        // Four 40-pixel sides sharing four corners: 160 - 4 = 156 = 4 × 39 inked pixels.
        EXPECT_EQ(scene.inkIn(QRect(0, 0, 200, 120)), 4 * 39);
    }
    {
        ShapeTestScene scene;
        draw(scene, 48); // the two diagonals only
        for (int i = 0; i < 39; ++i) {
            EXPECT_EQ(scene.pixel(10 + i, 10 + i), blue) << i;
            EXPECT_EQ(scene.pixel(10 + i, 49 - i), blue) << i;
        }
        EXPECT_EQ(scene.pixel(30, 10), QColor(Qt::white));
        EXPECT_EQ(scene.pixel(10, 30), QColor(Qt::white));
        // Each diagonal inks 39 pixels, 78 in all.
        EXPECT_EQ(scene.inkIn(QRect(0, 0, 200, 120)), 2 * 39); // an even square: they never share a pixel
    }
}

TEST(ShapeFigureTest, ZeroSizedRectangleDrawsNoFigureButItsBorders)
{
    ShapeTestScene scene;
    TNwShape shape;
    shape.Rect()->SetPosition(30, 30);
    shape.Rect()->SetSize(0, 0);
    shape.Brush()->SetColor(SrColors::Red);
    shape.Attach(&scene.canvas(), nullptr, false);
    shape.Paint();
    // A zero-sized rectangle leaves the picture blank.
    EXPECT_EQ(scene.inkIn(QRect(0, 0, 200, 120)), 0);
    // Resizing an attached shape repaints it without a Paint call: (40, 35) falls inside the 20×10
    // figure at (30, 30), and its corner shows the black pen.
    shape.Rect()->SetSize(20, 10); // the change repaints
    EXPECT_EQ(scene.pixel(40, 35), kRed);
    EXPECT_EQ(scene.pixel(30, 30), QColor(Qt::black));
}

// Positions and sizes from a file may be anything: sums saturate and drawing stays within the picture.
TEST(ShapeFigureTest, HugeRectanglesNeitherOverflowNorCrash)
{
    ShapeTestScene scene;
    TNwShape shape;
    const int big = std::numeric_limits<int>::max();
    shape.Rect()->SetPosition(big - 10, 5);
    shape.Rect()->SetSize(big, big);
    // (big - 10) + big would overflow; the right edge saturates at INT_MAX instead.
    EXPECT_EQ(shape.Rect()->Right(), big);
    EXPECT_FALSE(shape.Rect()->Contains(0, 10));
    EXPECT_TRUE(shape.Rect()->Contains(big - 5, 10));
    shape.Rect()->MoveBy(big, big);
    // Moving by INT_MAX saturates the left edge too.
    EXPECT_EQ(shape.Rect()->Left(), big);
    shape.Rect()->SetPosition(-5, -5);
    shape.SetText(QStringLiteral("x"));
    // 63 = 15 | 48: the outline and both diagonals.
    shape.Rect()->SetBorders(63);
    shape.Attach(&scene.canvas(), nullptr, false);
    shape.Paint();
    // From (-5, -5), x and y grow alike along the main diagonal, so (100, 100) lies on it.
    EXPECT_EQ(scene.pixel(100, 100), QColor(Qt::black)); // on the diagonal
    EXPECT_EQ(scene.pixel(100, 50), QColor(Qt::white));  // inside, the brush
}

TEST(ShapeSelectionTest, MarksInvertAndSelectingTwiceChangesNothing)
{
    ShapeTestScene scene;
    TNwShape shape;
    shape.Rect()->SetPosition(40, 40);
    shape.Attach(&scene.canvas(), nullptr, false);
    shape.Paint();
    // Copies, so later drawing cannot change the reference images.
    const QImage before = scene.image().copy();
    shape.SetSelected(true);
    const QImage marked = scene.image().copy();
    EXPECT_NE(marked, before);
    // Marks are inverted, so a second inversion would undo them; an unchanged image shows that
    // selecting twice draws nothing.
    shape.SetSelected(true);
    EXPECT_EQ(scene.image(), marked);
    shape.SetSelected(false);
    // Deselecting inverts back to exactly the image before.
    EXPECT_EQ(scene.image(), before);
}

TEST(DisplayTest, ValuesErrorTextAndPatterns)
{
    ShapeTestScene scene;
    TNwDisplay display;
    display.SetVid(1);
    display.SetErrorText(QStringLiteral("нет"));
    display.SetFormat(QStringLiteral("0.0"));
    display.Attach(&scene.canvas(), nullptr, false);
    display.UpdateValue(); // Param 0
    EXPECT_EQ(display.Text(), QStringLiteral("нет"));
    display.SetParam(3);
    display.UpdateValue(); // live record invalid
    EXPECT_EQ(display.Text(), QStringLiteral("нет"));
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 123.46f;
    display.UpdateValue();
    // 123.46 with "0.0" rounds to one decimal, written with a comma.
    EXPECT_EQ(display.Text(), QStringLiteral("123,5"));
    scene.view(1)->Live.Productivity = std::numeric_limits<float>::quiet_NaN();
    display.UpdateValue();
    // NaN and infinity both show "---".
    EXPECT_EQ(display.Text(), QStringLiteral("---"));
    scene.view(1)->Live.Productivity = std::numeric_limits<float>::infinity();
    display.UpdateValue();
    EXPECT_EQ(display.Text(), QStringLiteral("---"));
    // A vid beyond the plant: the error text.
    display.SetVid(7);
    // Attached again after changing the vid before updating.
    display.Attach(&scene.canvas(), nullptr, false);
    display.UpdateValue();
    EXPECT_EQ(display.Text(), QStringLiteral("нет"));

    // printf-style formats: width and trailing text are kept, %d rounds 41.6 to 42, and %s and %n
    // stay as literal text.
    EXPECT_EQ(TNwDisplay::FormatValue(QStringLiteral("%.2f"), 3.14159), QStringLiteral("3,14"));
    EXPECT_EQ(TNwDisplay::FormatValue(QStringLiteral("%6.1f т/ч"), 2.25), QStringLiteral("   2,3 т/ч"));
    EXPECT_EQ(TNwDisplay::FormatValue(QStringLiteral("%d"), 41.6), QStringLiteral("42"));
    EXPECT_EQ(TNwDisplay::FormatValue(QStringLiteral("%s%n%.2f"), 1.0), QStringLiteral("%s%n1,00"));
}

// A display reads its format once and keeps it; a format set or copied later is the one written.
TEST(DisplayTest, AChangedFormatIsReadAgain)
{
    ShapeTestScene scene;
    TNwDisplay display;
    display.SetVid(1);
    display.SetParam(3);
    display.SetFormat(QStringLiteral("0.0"));
    display.Attach(&scene.canvas(), nullptr, false);
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 123.46f;
    display.UpdateValue();
    EXPECT_EQ(display.Text(), QStringLiteral("123,5"));
    display.SetFormat(QStringLiteral("%6.1f т/ч"));
    display.UpdateValue();
    // The new format replaces the one read before.
    EXPECT_EQ(display.Text(), QStringLiteral(" 123,5 т/ч"));
    TNwDisplay other;
    other.SetFormat(QStringLiteral("0.000"));
    other.SetVid(1);
    other.SetParam(3);
    // Assign copies other's format; after attaching again, 7.25 with "0.000" shows "7,250".
    display.Assign(other);
    display.Attach(&scene.canvas(), nullptr, false);
    scene.view(1)->Live.Productivity = 7.25f;
    display.UpdateValue();
    EXPECT_EQ(display.Text(), QStringLiteral("7,250"));
}

// A changed text erases its old area with the brush and writes the new one there; nothing else.
TEST(DisplayTest, ChangedTextRedrawsOnlyItsTextArea)
{
    ShapeTestScene scene;
    TNwDisplay display;
    display.SetVid(1);
    display.SetParam(3);
    display.SetFormat(QStringLiteral("0"));
    display.Rect()->SetPosition(20, 20);
    display.Rect()->SetSize(120, 40);
    display.Attach(&scene.canvas(), nullptr, false);
    display.Paint();
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 88888;
    display.UpdateValue();
    // The area of the wide five-digit text, taken before the value shrinks to one digit.
    const QRect wide = display.TextRect(display.Text());
    scene.canvas().Flush();
    // Started after Flush, so only the next update's drawing is counted.
    QSignalSpy drawn(&scene.canvas(), &TNwCanvas::Updated);
    scene.view(1)->Live.Productivity = 1;
    display.UpdateValue();
    scene.canvas().Flush();
    ASSERT_EQ(drawn.count(), 1);
    // Updated's first argument is the list of updated rectangles; their union must equal the old
    // wide area.
    const auto areas = drawn.at(0).at(0).value<QVector<QRect>>();
    QRect all;
    for (const QRect &r : areas)
        all |= r;
    EXPECT_EQ(all, wide); // the old, wider text's area holds the new one
    // The old digits are gone: the area right of the new text is the brush colour.
    const QRect narrow = display.TextRect(display.Text());
    const QColor brush(207, 231, 245);
    // From two pixels right of the new text to the old edge, only brush colour remains.
    for (int x = narrow.right() + 2; x < wide.right(); ++x)
        EXPECT_EQ(scene.pixel(x, wide.center().y()), brush) << x;
    // The same value again draws nothing.
    display.UpdateValue();
    scene.canvas().Flush();
    EXPECT_EQ(drawn.count(), 1);
}

TEST(LabelTest, BoundLabelTakesTheViewsTitleOrProductAtAttach)
{
    ShapeTestScene scene;
    scene.view(2)->SetTitle(QStringLiteral("Дробилка"));
    scene.view(2)->SetProduct(QStringLiteral("Щебень"));
    TNwLabel label;
    // The default text before any binding.
    EXPECT_EQ(label.Text(), QStringLiteral("Текст"));
    label.SetVid(2);
    label.SetParam(1);
    label.Attach(&scene.canvas(), nullptr, false);
    EXPECT_EQ(label.Text(), QStringLiteral("Дробилка"));
    label.SetParam(2);
    label.Attach(&scene.canvas(), nullptr, false);
    EXPECT_EQ(label.Text(), QStringLiteral("Щебень"));
    label.SetParam(3);
    label.Attach(&scene.canvas(), nullptr, false);
    // Param 3 sets nothing at Attach, so the product text from the previous attach remains.
    EXPECT_EQ(label.Text(), QStringLiteral("Щебень"));
}
} // namespace
