#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmFrameGrid.h"
#include "TArmPageLayout.h"
#include "TArmTabCollection.h"
#include "TFrameGraph.h"
#include "TNwShapeCollection.h"
#include "TShapeRect.h"
#include "TWorkspace.h"

#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {
QStringList tabTexts(const QTabWidget &pages)
{
    QStringList texts;
    for (int i = 0; i < pages.count(); ++i)
        texts << pages.tabText(i);
    return texts;
}

TArmTabItem *addTab(TArmTabCollection &tabs, const QString &title, int tabIndex)
{
    TArmTabItem *tab = tabs.add();
    tab->SetTitle(title);
    tab->SetTabIndex(tabIndex);
    return tab;
}

// The workspace pages join the main window's own pages and move to their TabIndex in two passes; a
// TabIndex outside the tabs leaves the page where it was created.
TEST(WorkspaceTabsTest, PagesMoveToTheirTabIndexInTwoPasses)
{
    QTabWidget pages;
    pages.addTab(new QWidget, QStringLiteral("Отчеты"));
    pages.addTab(new QWidget, QStringLiteral("Графики"));
    TArmTabCollection tabs;
    addTab(tabs, QStringLiteral("A"), 0);
    addTab(tabs, QStringLiteral("B"), 0); // same TabIndex: the later tab holds the place
    addTab(tabs, QStringLiteral("C"), 9);
    tabs.BuildTabs(&pages);
    EXPECT_EQ(tabTexts(pages), (QStringList{"B", "A", "Отчеты", "Графики", "C"}));
    EXPECT_EQ(pages.currentIndex(), 0);
    // Every page is the one its tab knows.
    for (int t = 0; t < tabs.Count(); ++t)
        EXPECT_EQ(pages.tabText(pages.indexOf(tabs.item(t)->Page())), tabs.item(t)->Title());
}

// Each page shows the picture its ImageIndex names in the given list; -1 and an index beyond the list
// show none, and a rebuild follows a changed index.
TEST(WorkspaceTabsTest, PagesShowThePictureOfTheirImageIndex)
{
    QList<QIcon> images;
    for (const QColor &c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QPixmap pixmap(8, 8);
        pixmap.fill(c);
        images << QIcon(pixmap);
    }
    QTabWidget pages;
    TArmTabCollection tabs;
    const int indexes[] = {2, -1, 3, 0};
    for (int i : indexes)
        addTab(tabs, QString::number(i), -1)->SetImageIndex(i);
    tabs.BuildTabs(&pages, images);
    auto iconOf = [&](int t) { return pages.tabIcon(pages.indexOf(tabs.item(t)->Page())); };
    EXPECT_EQ(iconOf(0).cacheKey(), images[2].cacheKey());
    EXPECT_TRUE(iconOf(1).isNull());
    EXPECT_TRUE(iconOf(2).isNull()) << "beyond the list";
    EXPECT_EQ(iconOf(3).cacheKey(), images[0].cacheKey());

    tabs.item(0)->SetImageIndex(-1);
    tabs.item(1)->SetImageIndex(1);
    tabs.BuildTabs(&pages, images);
    EXPECT_EQ(pages.count(), 4);
    EXPECT_TRUE(iconOf(0).isNull());
    EXPECT_EQ(iconOf(1).cacheKey(), images[1].cacheKey());
}

TEST(WorkspaceTabsTest, ASecondBuildCreatesNoSecondWindowButPlacesAgain)
{
    QTabWidget pages;
    pages.resize(600, 400);
    TArmTabCollection tabs;
    TArmTabItem *tab = addTab(tabs, QStringLiteral("Схема"), 0);
    auto *graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
    graph->SetBounds(QRect(10, 20, 300, 150));
    tab->Frames()->AddObjectItem(QStringLiteral("grid")); // builds nothing yet
    tab->Frames()->AddObjectItem(QStringLiteral("unknown"));
    const int before = TArmFrameGraph::WindowCounter;
    tabs.BuildTabs(&pages);
    ASSERT_NE(graph->Window(), nullptr);
    EXPECT_EQ(TArmFrameGraph::WindowCounter, before + 1);
    EXPECT_EQ(graph->Window()->objectName(), QStringLiteral("FrameGraph%1").arg(before + 1));
    EXPECT_EQ(graph->Window()->parentWidget(), tab->Page());
    EXPECT_EQ(graph->Window()->geometry(), QRect(10, 20, 300, 150));

    TFrameGraph *window = graph->Window();
    graph->SetBounds(QRect(30, 40, 100, 90));
    tab->SetTitle(QStringLiteral("Схема 2"));
    tabs.BuildTabs(&pages);
    EXPECT_EQ(graph->Window(), window);
    EXPECT_EQ(TArmFrameGraph::WindowCounter, before + 1);
    EXPECT_EQ(tab->Page()->findChildren<TFrameGraph *>().size(), 1);
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.tabText(0), QStringLiteral("Схема 2"));
    EXPECT_EQ(window->geometry(), QRect(30, 40, 100, 90));
}

// A deleted frame leaves its window on the page, empty; its shapes no longer draw there.
TEST(WorkspaceTabsTest, DeletedFrameLeavesAnEmptyWindow)
{
    QTabWidget pages;
    TArmTabCollection tabs;
    TArmTabItem *tab = addTab(tabs, QStringLiteral("Схема"), 0);
    auto *graph = static_cast<TArmFrameGraph *>(tab->Frames()->AddObjectItem(QStringLiteral("graph")));
    graph->Shapes()->AddObjectItem(QStringLiteral("shape"));
    tabs.BuildTabs(&pages);
    QPointer<TFrameGraph> window = graph->Window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Shapes(), graph->Shapes());
    tab->Frames()->Delete(0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Shapes(), nullptr);
}

// Aligned frames take strips of the page as the classic toolkit placed them: top, bottom, left, right,
// then the client frame fills the rest; unaligned and custom frames keep their bounds.
TEST(WorkspaceTabsTest, AlignedFramesShareThePage)
{
    QWidget page;
    page.resize(800, 600);
    struct Case
    {
        int align;
        QRect bounds;
        QRect expected;
    };
    const Case cases[] = {
        {TArmPageLayout::alClient, {0, 0, 10, 10}, {100, 50, 620, 470}},
        {TArmPageLayout::alTop, {0, 0, 200, 50}, {0, 0, 800, 50}},
        {TArmPageLayout::alBottom, {0, 0, 200, 80}, {0, 520, 800, 80}},
        {TArmPageLayout::alLeft, {0, 0, 100, 10}, {0, 50, 100, 470}},
        {TArmPageLayout::alRight, {0, 0, 80, 10}, {720, 50, 80, 470}},
        {TArmPageLayout::alNone, {300, 310, 40, 30}, {300, 310, 40, 30}},
        {TArmPageLayout::alCustom, {5, 6, 70, 80}, {5, 6, 70, 80}},
    };
    std::vector<QWidget *> windows;
    TArmPageLayout *layout = TArmPageLayout::of(&page);
    for (const Case &c : cases) {
        windows.push_back(new QWidget(&page));
        layout->place(windows.back(), c.align, c.bounds);
    }
    EXPECT_EQ(TArmPageLayout::of(&page), layout);
    for (size_t i = 0; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->geometry(), cases[i].expected) << i;
    // The page grows: the client frame follows.
    page.resize(1000, 700);
    layout->setGeometry(page.rect());
    EXPECT_EQ(windows[0]->geometry(), QRect(100, 50, 820, 570));
    EXPECT_EQ(windows[4]->geometry(), QRect(920, 50, 80, 570));
    // Strips larger than the page leave the client frame empty, never inverted.
    layout->place(windows[1], TArmPageLayout::alTop, QRect(0, 0, 10, 5000));
    EXPECT_TRUE(windows[0]->geometry().height() <= 0 || windows[0]->geometry().isEmpty());
    // A window that goes leaves the layout.
    delete windows[6];
    EXPECT_EQ(layout->count(), 6);
}

TEST(WorkspaceTabsTest, OperationsReachEveryFrameInOrder)
{
    TArmTabCollection tabs;
    for (int t = 0; t < 2; ++t) {
        TArmTabItem *tab = addTab(tabs, QString::number(t), t);
        tab->Frames()->AddObjectItem(QStringLiteral("graph"));
        tab->Frames()->AddObjectItem(QStringLiteral("grid"));
    }
    QStringList seen;
    tabs.ForEachFrame([&seen](TArmFrame *f) { seen << f->className(); });
    EXPECT_EQ(seen, (QStringList{"TArmFrameGraph", "TArmFrameGrid", "TArmFrameGraph", "TArmFrameGrid"}));
    // Frames without windows ignore every operation.
    tabs.ApplySettings();
    tabs.Refresh();
    tabs.ShiftChanged();
    tabs.RefreshWorkspace(nullptr);
}
} // namespace
