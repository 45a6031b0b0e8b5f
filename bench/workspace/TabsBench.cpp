// tabs_bench: building the workspace tabs of arm.xml into the main window's shown page control.
//
//   BuildTabs/<n>: n tabs, each with its title, picture and wanted place (TabIndex), added to a shown
//   tab widget that already holds two pages (reports and charts), as the start-up does. The time should
//   grow with n, not with n squared.

#include "TArmTabCollection.h"
#include "TArmTabItem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QTabWidget>

#include <benchmark/benchmark.h>

namespace {
void BuildTabs(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QPixmap picture(32, 32);
    picture.fill(Qt::darkGreen);
    const QList<QIcon> images{QIcon(picture)};
    for (auto _ : state) {
        QTabWidget pages;
        pages.addTab(new QWidget, QStringLiteral("Отчеты"));
        pages.addTab(new QWidget, QStringLiteral("Графики"));
        pages.resize(1200, 700);
        pages.show();
        QApplication::processEvents();
        TArmTabCollection tabs;
        for (int t = 0; t < n; ++t) {
            TArmTabItem *tab = tabs.add();
            tab->SetTitle(QStringLiteral("Участок %1").arg(t + 1));
            tab->SetImageIndex(0);
            tab->SetTabIndex(t + 2);
        }
        QElapsedTimer timer;
        timer.start();
        tabs.BuildTabs(&pages, images);
        QApplication::processEvents();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BuildTabs)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(3000)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
