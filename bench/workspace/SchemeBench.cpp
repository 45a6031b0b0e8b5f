// scheme_bench: the scheme window's share of a refresh tick and its start-up.
//
//   A scheme of 2 000 shapes bound to 200 conveyor views, ten shapes per view: the belt, its title, five
//   displays (load, speed, productivity, setpoint, counter), a run lamp, an alarm lamp and, for one view
//   in ten, an oscillogram of its productivity (a moving-belt picture for the others).
//
//   TickAllChanging: every value of every view changes (every display text, both lamps of every view).
//   TickNoneChanging: the same values again (only the oscillograms add their columns).
//   Each tick runs the frame's refresh (every shape takes its value and draws on the canvas) and then
//   the window's paint of what was drawn, as the event loop does after a tick.
//   EditDragStep: one step of a mouse drag in edit mode, with the whole picture painted again.
//   FirstPaint: arm.xml with the scheme is loaded, the tab and its window are built and shown, until
//   the drawing surface's first paint is done.

#include "SrColor.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmTabCollection.h"
#include "TConvPlant.h"
#include "TFrameGraph.h"
#include "TNwCanvas.h"
#include "TNwDisplay.h"
#include "TNwImageAni.h"
#include "TNwLabel.h"
#include "TNwLed.h"
#include "TNwOscill.h"
#include "TNwShape.h"
#include "TNwShapeCollection.h"
#include "TPlantView.h"
#include "TPlantViewCollection.h"
#include "TShapeRect.h"
#include "TWorkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr int kViews = 200;
constexpr int kShapesPerView = 10;

template<class T> T *add(TNwShapeCollection *shapes, const char *label, int vid, int param, QRect r)
{
    auto *shape = static_cast<T *>(shapes->AddObjectItem(QString::fromLatin1(label)));
    shape->SetVid(vid);
    shape->SetParam(param);
    shape->Rect()->SetPosition(r.left(), r.top());
    shape->Rect()->SetSize(r.width(), r.height());
    return shape;
}

// 20 columns of 10 blocks, each block 150 x 170 pixels.
void buildScheme(TArmTabCollection &tabs)
{
    TArmTabItem *tab = tabs.add();
    auto *graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
    graph->SetAlign(5);
    graph->SetColor(SrColors::rgb(234, 238, 242));
    TNwShapeCollection *s = graph->Shapes();
    for (int v = 1; v <= kViews; ++v) {
        const int x = 10 + ((v - 1) % 20) * 150, y = 10 + ((v - 1) / 20) * 170;
        add<TNwShape>(s, "shape", 0, 0, QRect(x, y + 24, 140, 14));
        add<TNwLabel>(s, "label", v, 1, QRect(x, y, 140, 20));
        for (int p = 1; p <= 4; ++p)
            add<TNwDisplay>(s, "display", v, p, QRect(x, y + 42 + (p - 1) * 22, 100, 20))
                ->SetFormat(QStringLiteral("0.00"));
        add<TNwDisplay>(s, "display", v, 6, QRect(x, y + 130, 140, 20))->SetFormat(QStringLiteral("#,##0.0"));
        add<TNwLed>(s, "led", v, 6, QRect(x + 110, y + 44, 14, 14))->SetMask(1);
        add<TNwLed>(s, "led", v, 2, QRect(x + 110, y + 66, 14, 14))->SetMask(0xFFFF);
        if (v % 10 == 0)
            add<TNwOscill>(s, "oscill", v, 3, QRect(x + 20, y + 152, 120, 16));
        else
            add<TNwImageAni>(s, "imageani", v, 1, QRect(x, y + 24, 140, 14));
    }
}

struct Scene
{
    Scene()
    {
        for (int v = 0; v < kViews; ++v)
            plant.Conveyers()->AddObjectItem(QStringLiteral("view"));
        TWorkspace::SetPlant(&plant);
        buildScheme(tabs);
        pages.resize(1400, 900);
        tabs.BuildTabs(&pages);
        pages.show();
        graph = static_cast<TArmFrameGraph *>(tabs.item(0)->Frames()->FrameAt(0));
        setValues(0);
        settle();
    }
    ~Scene() { TWorkspace::SetPlant(nullptr); }

    void setValues(int step)
    {
        for (int v = 1; v <= kViews; ++v) {
            TLiveRecord &l = TWorkspace::ViewByVid(v)->Live;
            l.CounterLo = 1000;
            l.Load = 40.0f + float(step % 7) + v * 0.01f;
            l.Speed = (step % 2) ? 1.5f + v * 0.001f : 0.0f;
            l.Productivity = 200.0f + float(step % 13) + v * 0.1f;
            l.Setpoint = 230.0f + float(step % 5);
            l.Accumulated = 12345.0f + float(step) + v;
            l.Alarms = (step % 2) ? 4 : 0;
        }
    }
    void settle()
    {
        graph->Window()->Canvas()->Flush();
        QCoreApplication::processEvents();
    }
    void tick()
    {
        graph->Refresh();
        settle();
    }

    TConvPlant plant;
    TArmTabCollection tabs;
    QTabWidget pages;
    TArmFrameGraph *graph = nullptr;
};

// Made on first use and freed before the application object.
std::unique_ptr<Scene> g_scene;
Scene &scene()
{
    if (!g_scene)
        g_scene = std::make_unique<Scene>();
    return *g_scene;
}

void TickAllChanging(benchmark::State &state)
{
    Scene &s = scene();
    int step = 0;
    for (auto _ : state) {
        s.setValues(++step);
        s.tick();
    }
    state.SetItemsProcessed(state.iterations() * kViews * kShapesPerView);
}
BENCHMARK(TickAllChanging)->Unit(benchmark::kMillisecond);

void TickNoneChanging(benchmark::State &state)
{
    Scene &s = scene();
    s.setValues(1);
    s.tick();
    for (auto _ : state)
        s.tick();
    state.SetItemsProcessed(state.iterations() * kViews * kShapesPerView);
}
BENCHMARK(TickNoneChanging)->Unit(benchmark::kMicrosecond);

// The shapes' own share: values taken and drawn on the canvas, without the window's paint.
void TickAllChangingCanvasOnly(benchmark::State &state)
{
    Scene &s = scene();
    TNwCanvas *canvas = s.graph->Window()->Canvas();
    QObject::disconnect(canvas, &TNwCanvas::Updated, nullptr, nullptr);
    int step = 0;
    for (auto _ : state) {
        s.setValues(++step);
        s.graph->Refresh();
        canvas->Flush();
    }
}
BENCHMARK(TickAllChangingCanvasOnly)->Unit(benchmark::kMillisecond);

void FirstPaint(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("arm.xml"));
    {
        TArmTabCollection tabs;
        buildScheme(tabs);
        tabs.SaveToFile(file);
    }
    TConvPlant plant;
    for (int v = 0; v < kViews; ++v)
        plant.Conveyers()->AddObjectItem(QStringLiteral("view"));
    TWorkspace::SetPlant(&plant);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto tabs = std::make_unique<TArmTabCollection>();
        tabs->LoadFromFile(file);
        auto pages = std::make_unique<QTabWidget>();
        pages->resize(1400, 900);
        tabs->BuildTabs(pages.get());
        pages->show();
        auto *graph = static_cast<TArmFrameGraph *>(tabs->item(0)->Frames()->FrameAt(0));
        while (graph->Window()->PaintBox->PaintEvents() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        tabs.reset();
        pages.reset();
    }
    TWorkspace::SetPlant(nullptr);
}
BENCHMARK(FirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// EditDragStep: the same scheme in edit mode (drawing area twice the shapes' extent, dot grid), one step
// of dragging a selected shape by the mouse: the shapes move ten pixels and the window paints the whole
// picture again (grid, every shape, the selection marks).
void EditDragStep(benchmark::State &state)
{
    Scene &s = scene();
    TWorkspace::SetRightsSource([] { return 1u << TWorkspace::kRightEditWorkspace; });
    s.tabs.ApplySettings();
    TFrameGraph *window = s.graph->Window();
    s.settle();
    auto mouse = [window](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(p), QPointF(window->PaintBox->mapToGlobal(p)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window->PaintBox, &event);
    };
    // The title of the first block, grabbed in its middle.
    QPoint at(80, 20);
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        at += QPoint((++step % 2) ? 10 : -10, 0);
        const int paints = window->PaintBox->PaintEvents();
        mouse(QEvent::MouseMove, at, Qt::LeftButton);
        while (window->PaintBox->PaintEvents() == paints)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    state.counters["surface_w"] = window->PaintBox->width();
    state.counters["surface_h"] = window->PaintBox->height();
    TWorkspace::SetRightsSource({});
    s.tabs.ApplySettings();
    s.settle();
}
BENCHMARK(EditDragStep)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_scene.reset();
    benchmark::Shutdown();
    return 0;
}
