/*
 * Builds one tab holding a graph frame with a display (vid 1, param 3), an LED and a plain shape,
 * then turns it into pages of a QTabWidget. The tests count the PaintBox's paint events and read
 * its last paint region and the canvas image. These show the drawing area's size, which areas a
 * refresh repaints and what a full paint draws. Rights come from the fixture's rights field
 * through a lambda, so a test changes rights and then calls ApplySettings.
 */
#include "ShapeTestSupport.h"

#include "SrColor.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmTabCollection.h"
#include "TFrameGraph.h"
#include "TNwDisplay.h"
#include "TNwLed.h"
#include "TNwShapeCollection.h"
#include "TPlantView.h"
#include "TShapeRect.h"
#include "TWorkspace.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {
class SchemeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capturing this lets later changes to rights be seen; TearDown clears the source so it
        // does not outlive the fixture.
        TWorkspace::SetRightsSource([this] { return rights; });
        pages.resize(500, 400);
        TArmTabItem *tab = tabs.add();
        graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
        graph->SetAlign(5); // client
        graph->SetColor(SrColors::White);
        display = static_cast<TNwDisplay *>(graph->Shapes()->AddObjectItem(QStringLiteral("display")));
        display->SetVid(1);
        display->SetParam(3);
        display->SetFormat(QStringLiteral("0.0"));
        display->Rect()->SetPosition(20, 20);
        display->Rect()->SetSize(100, 30);
        led = static_cast<TNwLed *>(graph->Shapes()->AddObjectItem(QStringLiteral("led")));
        led->SetVid(1);
        led->SetParam(1);
        led->SetMask(1);
        led->Rect()->SetPosition(140, 20);
        led->Rect()->SetSize(20, 20);
        // This shape's far corner at (300, 300) lies furthest out, which sets the drawing area the
        // first test expects as 302×302.
        auto *belt = graph->Shapes()->AddObjectItem(QStringLiteral("shape"));
        static_cast<TNwCustomShape *>(belt)->Rect()->SetPosition(20, 200);
        static_cast<TNwCustomShape *>(belt)->Rect()->SetSize(280, 100);
    }
    void TearDown() override { TWorkspace::SetRightsSource({}); }

    void build()
    {
        tabs.BuildTabs(&pages);
        pages.show();
        // Fails unless the window has painted at least once within 5 s.
        ASSERT_TRUE(TestUtil::waitFor([this] { return window()->PaintBox->PaintEvents() > 0; }, 5000));
    }
    TFrameGraph *window() const { return graph->Window(); }
    // Pumps events three times and returns the paint count so far.
    int settle()
    {
        // Two passes: the canvas announces its areas, then the window paints them.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return window()->PaintBox->PaintEvents();
    }

    ShapeTestScene scene{1};
    // No rights at start, so the window opens outside edit mode.
    quint32 rights = 0;
    QTabWidget pages;
    TArmTabCollection tabs;
    TArmFrameGraph *graph = nullptr;
    TNwDisplay *display = nullptr;
    TNwLed *led = nullptr;
};

// The surface is sized to the shapes; twice as large in edit mode.
TEST_F(SchemeWindowTest, DrawingAreaFollowsTheShapes)
{
    build();
    EXPECT_EQ(window()->PaintBox->size(), QSize(302, 302));
    EXPECT_FALSE(window()->EditMode());
    // Granting the edit right and calling ApplySettings switches the window into edit mode and
    // enlarges the surface.
    rights = 1u << TWorkspace::kRightEditWorkspace;
    tabs.ApplySettings();
    EXPECT_TRUE(window()->EditMode());
    EXPECT_EQ(window()->PaintBox->size(), QSize(602, 602));
    EXPECT_EQ(window()->ScrollBox->viewport()->palette().color(QPalette::Window), QColor(Qt::white));
}

// A tick repaints the display's text area alone, and an unchanged value repaints nothing.
TEST_F(SchemeWindowTest, OnlyChangedValuesCausePaintEvents)
{
    build();
    scene.setLive(1, true);
    scene.view(1)->Live.Productivity = 42.0f;
    graph->Refresh();
    // The baseline count after the first live value; later refreshes are measured against it.
    int paints = settle();
    const QImage first = window()->Canvas()->Image().copy();
    EXPECT_EQ(display->Text(), QStringLiteral("42,0"));
    // The LED switched on together: both areas were painted, nothing else.
    const QRegion painted = window()->PaintBox->LastPaintRegion();
    // The painted region must lie wholly inside the display and LED bounds combined.
    EXPECT_EQ(QRegion(display->Bounds()).united(led->Bounds()).intersected(painted), painted);

    graph->Refresh();
    // Refreshing with unchanged values adds no paint event, checked twice.
    EXPECT_EQ(settle(), paints);
    graph->Refresh();
    EXPECT_EQ(settle(), paints);

    scene.view(1)->Live.Productivity = 43.0f;
    graph->Refresh();
    // A changed value adds exactly one paint event, bounded by the new text's rectangle.
    EXPECT_EQ(settle(), paints + 1);
    const QRect text = display->TextRect(display->Text());
    EXPECT_EQ(window()->PaintBox->LastPaintRegion().boundingRect(), text);
    EXPECT_NE(window()->Canvas()->Image(), first);
}

TEST_F(SchemeWindowTest, FullPaintShowsEveryShape)
{
    build();
    const QImage &img = window()->Canvas()->Image();
    // A point inside the display's rectangle (20..120, 20..50).
    EXPECT_EQ(img.pixelColor(70, 35), QColor(207, 231, 245));  // display brush
    EXPECT_EQ(img.pixelColor(150, 30), QColor(192, 192, 192)); // LED without data
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));        // the scheme's background
    // What the window shows is the canvas.
    const QImage shown = window()->PaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.pixelColor(70, 35), QColor(207, 231, 245));
}
} // namespace
