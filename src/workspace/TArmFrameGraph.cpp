#include "TArmFrameGraph.h"

#include "SrColor.h"
#include "TFrameGraph.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TWorkspace.h"

int TArmFrameGraph::WindowCounter = 0;

const TPropList &TArmFrameGraph::staticProperties()
{
    using C = TArmFrameGraph;
    static const TPropList list = TPropList(TArmFrame::staticProperties())
                                      .color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor, 0)
                                      .object<C>(QStringLiteral("Shapes"), &C::Shapes);
    return list;
}

TArmFrameGraph::TArmFrameGraph()
    : m_color(SrColors::BtnFace), m_shapes(std::make_unique<TNwShapeCollection>())
{
}

TArmFrameGraph::~TArmFrameGraph()
{
    // The window stays on its page, empty.
    if (m_window)
        m_window->SetShapes(nullptr);
    m_shapes->AttachAll(nullptr, nullptr, false);
}

void TArmFrameGraph::Build(QWidget *page)
{
    if (!page)
        return;
    if (!m_window) {
        ++WindowCounter;
        m_window = new TFrameGraph(page);
        m_window->setObjectName(QStringLiteral("FrameGraph%1").arg(WindowCounter));
        m_window->SetShapes(m_shapes.get());
    }
    PlaceWindow(m_window, page);
    ApplySettings();
}

void TArmFrameGraph::ApplySettings()
{
    if (!m_window)
        return;
    m_window->SetButtonsEnabled(TWorkspace::HasRight(TWorkspace::kRightButtons));
    m_window->SetEditMode(TWorkspace::HasRight(TWorkspace::kRightEditWorkspace));
    m_window->SetColor(m_color);
    // The shapes may have been changed in the workspace editor: steps recorded before would name
    // shapes that are gone.
    m_window->ClearHistory();
    m_window->Rebuild();
}

void TArmFrameGraph::Refresh()
{
    // Texts erased during the tick take this scheme's background, whichever scheme painted last.
    TNwCustomShape::SetSchemeColor(m_color);
    m_shapes->UpdateAll();
}
