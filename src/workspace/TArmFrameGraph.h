#pragma once

#include "TArmFrame.h"
#include "TFrameGraph.h"

#include <QPointer>

#include <memory>

class TNwShapeCollection;

// A scheme: its background colour and its shapes, shown by a scheme window.
class TArmFrameGraph : public TArmFrame
{
    SR_CLASS(TArmFrameGraph)
public:
    TArmFrameGraph();
    ~TArmFrameGraph() override;

    qint32 Color() const { return m_color; }
    void SetColor(qint32 v) { m_color = v; }
    TNwShapeCollection *Shapes() const { return m_shapes.get(); }
    TFrameGraph *Window() const { return m_window; }

    // Creates the scheme window (FrameGraph1, FrameGraph2, ...) on first use, places it and applies
    // the settings.
    void Build(QWidget *page) override;
    // Buttons follow operator right 0, edit mode right 4; then the window rebuilds: every shape is
    // attached again and the drawing area sized to the shapes.
    void ApplySettings() override;
    // Every shape takes its new value.
    void Refresh() override;

    // Number of scheme windows built in this process.
    static int WindowCounter;

private:
    qint32 m_color;
    std::unique_ptr<TNwShapeCollection> m_shapes;
    QPointer<TFrameGraph> m_window;
};
