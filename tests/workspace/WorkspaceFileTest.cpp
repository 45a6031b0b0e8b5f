/*
 * Tests that the workspace file Project/arm.xml survives a save and load through
 * TArmTabCollection, and checks the font-family and colour conversions the loaded shapes use. Each
 * fixture test runs inside a fresh temporary directory that is made the current directory and
 * holds an empty Project folder. Tests either build objects and call SaveTabs, or write the XML by
 * hand, then call LoadTabs. They check that LastError is empty before inspecting the saved text or
 * the loaded objects.
 */
#include "SrColor.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmFrameGrid.h"
#include "TArmTabCollection.h"
#include "TButton1.h"
#include "TColList.h"
#include "TNwButton.h"
#include "TNwDisplay.h"
#include "TNwImageAni.h"
#include "TNwLabel.h"
#include "TNwLed.h"
#include "TNwOscill.h"
#include "TNwShape.h"
#include "TNwShapeCollection.h"
#include "TShapeRect.h"
#include "TSrBrush.h"
#include "TSrConfigPaths.h"
#include "TSrFont.h"
#include "TSrPen.h"

#include "TestUtil.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// SetUp and TearDown must stay paired: the previous directory is captured before switching, and
// the config root is reset on both sides of the switch so no test sees another test's paths.
class WorkspaceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        // The Project folder must exist before any save, because armPath, and the file the tests
        // expect SaveTabs to write, live inside it.
        QDir().mkpath(QStringLiteral("Project"));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }
    // Built from the temporary directory rather than the current one, so it stays valid even after
    // TearDown has restored the old directory.
    QString armPath() const { return dir.filePath(QStringLiteral("Project/arm.xml")); }
    QByteArray armText() const { return TestUtil::readFile(armPath()); }

    QTemporaryDir dir;
    QString previous;
};

// Saving leaves defaults out; loading gives the fresh object's initial values back.
TEST_F(WorkspaceFileTest, DefaultsLeftOutComeBackAsInitialValues)
{
    {
        // The saving collection lives in its own block, so it is destroyed before loading; the
        // loaded values can then come only from the file or from the constructors.
        TArmTabCollection tabs;
        TArmTabItem *tab = tabs.add();
        tab->SetTitle(QString()); // emptied by the user
        auto *graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
        // Each setter here stores a value that the save treats as a default and leaves out; for
        // example, the graph width 0 is not written, and the fresh graph on load keeps its initial
        // 200.
        graph->SetWidth(0);
        graph->SetHeight(0);
        graph->SetColor(SrColors::Black);
        auto *label = static_cast<TNwLabel *>(graph->Shapes()->AddObjectItem(QStringLiteral("label")));
        label->SetText(QString());
        label->SetPadding(0);
        auto *display = static_cast<TNwDisplay *>(graph->Shapes()->AddObjectItem(QStringLiteral("display")));
        display->Pen()->SetColor(SrColors::Black);
        display->Brush()->SetColor(SrColors::White);
        auto *oscill = static_cast<TNwOscill *>(graph->Shapes()->AddObjectItem(QStringLiteral("oscill")));
        oscill->LinePen()->SetWidth(1);
        oscill->SetParam(0);
        oscill->SetScale(0);
        oscill->SetLineFill(SrColors::Black);
        auto *ani = static_cast<TNwImageAni *>(graph->Shapes()->AddObjectItem(QStringLiteral("imageani")));
        ani->SetMask(0);
        auto *grid = static_cast<TArmFrameGrid *>(tab->Frames()->AddObjectItem(QStringLiteral("grid")));
        TColItem *col = grid->Cols()->add();
        col->SetVid(0);
        col->SetParam(0);
        col->SetColor(SrColors::Black);
        col->SetWidth(0);
        // SaveTabs takes no path; it writes arm.xml under the Project folder of the current
        // directory.
        tabs.SaveTabs();
        ASSERT_EQ(tabs.LastError().toStdString(), "");
    }
    const QByteArray text = armText();
    // This one text check covers both the graph frame and the grid column set to width 0, since
    // neither may produce a Width="0" attribute.
    EXPECT_FALSE(text.contains("Width=\"0\"")) << text.constData();

    TArmTabCollection tabs;
    tabs.LoadTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    ASSERT_EQ(tabs.Count(), 1);
    TArmTabItem *tab = tabs.item(0);
    // The emptied title is left out of the file, so the loaded tab shows the fresh tab's initial
    // title instead of an empty one.
    EXPECT_EQ(tab->Title(), QStringLiteral("Вкладка"));
    ASSERT_EQ(tab->Frames()->Count(), 2);
    auto *graph = dynamic_cast<TArmFrameGraph *>(tab->Frames()->FrameAt(0));
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->Width(), 200);
    EXPECT_EQ(graph->Height(), 200);
    EXPECT_EQ(graph->Color(), SrColors::BtnFace);
    ASSERT_EQ(graph->Shapes()->Count(), 4);
    auto *label = dynamic_cast<TNwLabel *>(graph->Shapes()->ShapeAt(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), QStringLiteral("Текст"));
    EXPECT_EQ(label->Padding(), 2);
    auto *display = dynamic_cast<TNwDisplay *>(graph->Shapes()->ShapeAt(1));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->Pen()->Color(), SrColors::Gray);
    EXPECT_EQ(display->Brush()->Color(), SrColors::rgb(207, 231, 245));
    auto *oscill = dynamic_cast<TNwOscill *>(graph->Shapes()->ShapeAt(2));
    ASSERT_NE(oscill, nullptr);
    EXPECT_EQ(oscill->LinePen()->Width(), 2);
    EXPECT_EQ(oscill->Param(), 3);
    EXPECT_EQ(oscill->Scale(), 5);
    EXPECT_EQ(oscill->LineFill(), SrColors::Lime);
    auto *ani = dynamic_cast<TNwImageAni *>(graph->Shapes()->ShapeAt(3));
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->Mask(), 1);
    auto *grid = dynamic_cast<TArmFrameGrid *>(tab->Frames()->FrameAt(1));
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Cols()->Count(), 1);
    const TColItem *col = grid->Cols()->item(0);
    // The column zeros likewise come back as initial values: vid 0 becomes 1, param 0 becomes 1
    // and width 0 becomes 100.
    EXPECT_EQ(col->Vid(), 1);
    EXPECT_EQ(col->Param(), 1);
    EXPECT_EQ(col->Color(), SrColors::White);
    EXPECT_EQ(col->Width(), 100);
}

// Labels in any letter case create their classes; labels nobody claims load plain frames and shapes,
// which are written back without a frame label and as "shape".
TEST_F(WorkspaceFileTest, LabelsIgnoreCaseAndUnknownLabelsLoadPlainObjects)
{
    // The hand-written file mixes letter cases (GRAPH, Led, OSCILL), uses two labels nothing
    // claims (hopper for a shape, chart for a frame), and has one shape item with no class at all.
    ASSERT_TRUE(TestUtil::writeFile(armPath(), R"(<?xml version="1.0" encoding="WINDOWS-1251"?>
<Tabs app="RodaRureze" ver="2.5">
  <Items>
    <Item>
      <Frames>
        <Items>
          <Item class="GRAPH" Left="5">
            <Shapes>
              <Items>
                <Item class="DISPLAY" Vid="2" Param="3"/>
                <Item class="Led" Mask="4"/>
                <Item class="ImageLed"/>
                <Item class="OSCILL"/>
                <Item class="hopper" Shape="5"/>
                <Item Shape="2"/>
              </Items>
            </Shapes>
          </Item>
          <Item class="Grid"/>
          <Item class="chart" Left="7"/>
        </Items>
      </Frames>
    </Item>
  </Items>
</Tabs>
)"));
    TArmTabCollection tabs;
    tabs.LoadTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    ASSERT_EQ(tabs.Count(), 1);
    TArmFrameCollection *frames = tabs.item(0)->Frames();
    ASSERT_EQ(frames->Count(), 3);
    EXPECT_EQ(frames->FrameAt(0)->className(), QStringLiteral("TArmFrameGraph"));
    EXPECT_EQ(frames->FrameAt(1)->className(), QStringLiteral("TArmFrameGrid"));
    // The unclaimed chart label still yields a frame, of the base class, and that frame keeps its
    // Left attribute.
    EXPECT_EQ(frames->FrameAt(2)->className(), QStringLiteral("TArmFrame"));
    EXPECT_EQ(frames->FrameAt(2)->Left(), 7);
    auto *shapes = static_cast<TArmFrameGraph *>(frames->FrameAt(0))->Shapes();
    // Six shapes load: both the unclaimed hopper and the item without a class become plain
    // TNwShape.
    ASSERT_EQ(shapes->Count(), 6);
    const QStringList classes = {"TNwDisplay", "TNwLed", "TNwImageLed", "TNwOscill", "TNwShape", "TNwShape"};
    for (int i = 0; i < shapes->Count(); ++i)
        EXPECT_EQ(shapes->ShapeAt(i)->className(), classes[i]) << i;
    EXPECT_EQ(shapes->ShapeAt(0)->Vid(), 2);
    EXPECT_EQ(static_cast<TNwLed *>(shapes->ShapeAt(1))->Mask(), 4);
    // The Shape attribute on the unclaimed hopper item is still read by the plain shape, which
    // gives skEllipse.
    EXPECT_EQ(shapes->ShapeAt(4)->Shape(), TNwCustomShape::skEllipse);

    tabs.SaveTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    const QString text = QString::fromUtf8(armText());
    // On save, each label is written in lower case, whatever case the file used.
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"graph\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"display\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"imageled\"")));
    // Unclaimed labels are not written back; the two plain shapes are saved as "shape", so "shape"
    // appears exactly twice.
    EXPECT_FALSE(text.contains(QStringLiteral("hopper")));
    EXPECT_FALSE(text.contains(QStringLiteral("chart")));
    EXPECT_EQ(text.count(QStringLiteral("class=\"shape\"")), 2);
    // The plain frame keeps its position but no label.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<Item id=\"3\" Left=\"7\" "))))
        << text.toStdString();
}

// A button control keeps its glyph layout, margin, spacing, transparency and font through save and
// load, and shows them.
TEST_F(WorkspaceFileTest, ButtonControlsKeepLayoutMarginSpacingTransparencyAndFont)
{
    {
        TArmTabCollection tabs;
        auto *graph =
            static_cast<TArmFrameGraph *>(tabs.add()->Frames()->AddObjectItem(QStringLiteral("graph")));
        auto *button =
            static_cast<TNwButton *>(graph->Shapes()->AddObjectItem(QStringLiteral("command_button")));
        TButton1 *control = button->Button();
        // Each property is set away from its default, so it has to appear in the saved text rather
        // than being left out.
        control->SetLayout(TButton1::blGlyphTop);
        control->SetMargin(5);
        control->SetSpacing(7);
        control->SetTransparent(false);
        control->Font()->SetHeight(-20);
        control->Font()->SetName(QStringLiteral("DejaVu Serif"));
        control->Font()->SetColor(SrColors::Red);
        tabs.SaveTabs();
        ASSERT_EQ(tabs.LastError().toStdString(), "");
    }
    const QByteArray text = armText();
    // The test expects blGlyphTop to be stored as Layout="2" and Transparent=false to be stored as
    // "0".
    for (const char *stored :
         {"Layout=\"2\"", "Margin=\"5\"", "Spacing=\"7\"", "Transparent=\"0\"", "DejaVu Serif"})
        EXPECT_TRUE(text.contains(stored)) << stored << "\n" << text.constData();

    TArmTabCollection tabs;
    tabs.LoadTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    auto *graph = dynamic_cast<TArmFrameGraph *>(tabs.item(0)->Frames()->FrameAt(0));
    ASSERT_NE(graph, nullptr);
    auto *button = dynamic_cast<TNwButton *>(graph->Shapes()->ShapeAt(0));
    ASSERT_NE(button, nullptr);
    TButton1 *control = button->Button();
    EXPECT_EQ(control->Layout(), TButton1::blGlyphTop);
    EXPECT_EQ(control->Margin(), 5);
    EXPECT_EQ(control->Spacing(), 7);
    EXPECT_FALSE(control->Transparent());
    EXPECT_EQ(control->Font()->Height(), -20);
    EXPECT_EQ(control->Font()->Name(), QStringLiteral("DejaVu Serif"));
    // What the operator sees.
    QToolButton *shown = control->Control();
    ASSERT_NE(shown, nullptr);
    // A glyph-top layout is shown as text under the icon.
    EXPECT_EQ(shown->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The negative font height -20 is shown as a pixel size of 20.
    EXPECT_EQ(shown->font().pixelSize(), 20);
    EXPECT_EQ(shown->palette().color(QPalette::ButtonText), QColor(Qt::red));
    // A button that is not transparent fills its own background.
    EXPECT_TRUE(shown->autoFillBackground());
    // The margin of 5 reaches the style sheet as top padding, matching the glyph-top layout.
    EXPECT_TRUE(shown->styleSheet().contains(QStringLiteral("padding-top: 5px")));
}

// A font of another desktop keeps its stored face name and charset through load and save, while the
// painters get an installed family.
TEST_F(WorkspaceFileTest, FontNameAndCharsetSurviveWhileAnInstalledFamilyDraws)
{
    // The stored face name and charset 204 belong to a font that may not be installed. The file
    // must still load with both values kept.
    ASSERT_TRUE(TestUtil::writeFile(armPath(), R"(<?xml version="1.0" encoding="WINDOWS-1251"?>
<Tabs app="RodaRureze" ver="2.5"><Items><Item><Frames><Items><Item class="graph"><Shapes><Items>
  <Item class="shape"><Font Charset="204" Name="MS Sans Serif" Height="-11"/></Item>
</Items></Shapes></Item></Items></Frames></Item></Items></Tabs>
)"));
    TArmTabCollection tabs;
    tabs.LoadTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    auto *graph = static_cast<TArmFrameGraph *>(tabs.item(0)->Frames()->FrameAt(0));
    TSrFont *font = graph->Shapes()->ShapeAt(0)->Font();
    EXPECT_EQ(font->Name(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(font->Charset(), 204);
    // Drawing uses the family from toQFont, which must be one the font database lists, even when
    // the stored name is not installed.
    const QString family = font->toQFont().family();
    EXPECT_TRUE(QFontDatabase::families().contains(family)) << family.toStdString();
    tabs.SaveTabs();
    const QByteArray text = armText();
    // The save writes the original face name and charset, not the substituted family used for
    // drawing.
    EXPECT_TRUE(text.contains("Charset=\"204\"")) << text.constData();
    EXPECT_TRUE(text.contains("Name=\"MS Sans Serif\""));
}

TEST(FontFamilyTest, FacesOfOtherDesktopsMapToInstalledFamiliesOfTheirKind)
{
    const QStringList installed = QFontDatabase::families();
    // Every listed name, including the empty one, must map to some installed family.
    for (const char *name : {"MS Sans Serif", "Tahoma", "Arial", "Times New Roman", "Courier New", ""})
        EXPECT_TRUE(installed.contains(TSrFont::InstalledFamily(QString::fromLatin1(name)))) << name;
    // The exact monospace match is checked only where that family is installed, so the test passes
    // on systems without it.
    if (installed.contains(QStringLiteral("DejaVu Sans Mono"))) {
        EXPECT_EQ(TSrFont::InstalledFamily(QStringLiteral("Courier New")),
                  QStringLiteral("DejaVu Sans Mono"));
    }
    // An installed family is taken as it is, in its own spelling.
    const QString any = installed.value(0);
    // Upper-casing the first installed family checks that the lookup ignores case and answers in
    // the database's own spelling.
    EXPECT_EQ(TSrFont::InstalledFamily(any.toUpper()), any);
}

TEST(ColorTest, StoredValuesBecomeQtColoursAndPaletteRoles)
{
    EXPECT_EQ(ColorFromTColor(SrColors::rgb(207, 231, 245)), QColor(207, 231, 245));
    // Stored colours keep red in the low byte, so 0x0000FF is pure red and QColor(1, 2, 3) packs
    // to 0x030201.
    EXPECT_EQ(ColorFromTColor(0x0000FF), QColor(255, 0, 0)); // red in the low byte
    EXPECT_EQ(TColorFromColor(QColor(1, 2, 3)), 0x030201);
    // A system colour such as BtnFace has no fixed RGB value; it resolves through the application
    // palette, here the Button role.
    EXPECT_EQ(ColorFromTColor(SrColors::BtnFace), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(ColorRoleFromTColor(SrColors::BtnFace), QPalette::Button);
    EXPECT_EQ(ColorRoleFromTColor(SrColors::WindowText), QPalette::WindowText);
    // An ordinary colour like White maps to no palette role.
    EXPECT_EQ(ColorRoleFromTColor(SrColors::White), std::nullopt);
    EXPECT_TRUE(IsSystemTColor(SrColors::BtnFace));
    // Gray is an ordinary colour, not a system colour.
    EXPECT_FALSE(IsSystemTColor(SrColors::Gray));
}
} // namespace
