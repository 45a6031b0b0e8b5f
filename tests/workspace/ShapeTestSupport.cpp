/*
 * Sets up a workspace for shape tests: the constructor builds a plant with the given number of
 * views, installs it as the workspace plant, sets the scheme colour to White and fills the canvas
 * with the background. The destructor clears the plant and sets the scheme colour to BtnFace.
 */
#include "ShapeTestSupport.h"

#include "SrColor.h"
#include "TNwCustomShape.h"
#include "TPlantView.h"
#include "TPlantViewCollection.h"
#include "TWorkspace.h"

ShapeTestScene::ShapeTestScene(int views, QSize canvasSize) : m_plant(std::make_unique<TConvPlant>())
{
    for (int i = 0; i < views; ++i)
        m_plant->Conveyers()->AddObjectItem(QStringLiteral("view"));
    TWorkspace::SetPlant(m_plant.get());
    TNwCustomShape::SetSchemeColor(SrColors::White);
    m_canvas.Resize(canvasSize, QColor(kBackground));
}

ShapeTestScene::~ShapeTestScene()
{
    TWorkspace::SetPlant(nullptr);
    TNwCustomShape::SetSchemeColor(SrColors::BtnFace);
}

TPlantView *ShapeTestScene::view(int vid) const
{
    return TWorkspace::ViewByVid(vid);
}

void ShapeTestScene::setLive(int vid, bool valid)
{
    view(vid)->Live.CounterLo = valid ? 1000 : 0;
}

void ShapeTestScene::clear()
{
    m_canvas.Fill(QColor(kBackground));
}

int ShapeTestScene::inkIn(const QRect &r)
{
    const QImage &img = image();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && img.pixel(x, y) != kBackground)
                ++n;
    return n;
}
