#include "TArmTabCollection.h"

#include "TArmFrame.h"
#include "TArmFrameCollection.h"
#include "TConvPlant.h"
#include "TProjectConfigLoader.h"

#include <QHash>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {
const QString kArmFile = QStringLiteral("arm.xml");
const QString kArmRoot = QStringLiteral("Tabs");
} // namespace

const TPropList &TArmTabCollection::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

QString TArmTabCollection::load(const QString &path)
{
    TProjectConfigLoader loader(kArmFile);
    loader.SetRootNode(kArmRoot);
    if (path.isEmpty())
        loader.Load(this);
    else
        loader.LoadFromFile(path, this);
    return loader.LastError();
}

QString TArmTabCollection::save(const QString &path)
{
    TProjectConfigLoader loader(kArmFile);
    loader.SetRootNode(kArmRoot);
    loader.SetNoDefaults(true);
    if (path.isEmpty())
        loader.Save(this);
    else
        loader.SaveToFile(path, this);
    return loader.LastError();
}

void TArmTabCollection::LoadTabs()
{
    m_lastError = load(QString());
}

void TArmTabCollection::SaveTabs()
{
    m_lastError = save(QString());
}

QString TArmTabCollection::LoadFromFile(const QString &path)
{
    return load(path);
}

QString TArmTabCollection::SaveToFile(const QString &path)
{
    return save(path);
}

void TArmTabCollection::ForEachFrame(const std::function<void(TArmFrame *)> &visit) const
{
    for (int t = 0; t < Count(); ++t) {
        TArmFrameCollection *frames = item(t)->Frames();
        for (int f = 0; f < frames->Count(); ++f)
            if (TArmFrame *frame = frames->FrameAt(f))
                visit(frame);
    }
}

void TArmTabCollection::BuildTabs(QTabWidget *pages, const QList<QIcon> &images)
{
    if (!pages)
        return;
    // A visible tab bar lays out all its tabs again on every added tab, every text and every picture:
    // thousands of tabs would take quadratic time. Hidden, it only notes that its layout is due and
    // lays the tabs out once when it is shown again.
    QTabBar *bar = pages->tabBar();
    const bool barVisible = !bar->isHidden();
    bar->setVisible(false);
    // Where each page sits, kept up to date here instead of searching the tab widget per tab.
    QHash<QWidget *, int> position;
    for (int i = 0; i < pages->count(); ++i)
        position.insert(pages->widget(i), i);
    for (int t = 0; t < Count(); ++t) {
        TArmTabItem *tab = item(t);
        QWidget *page = tab->Page();
        if (!page) {
            page = new QWidget(pages);
            page->setObjectName(QStringLiteral("TabSheet%1").arg(t + 1));
            position.insert(page, pages->addTab(page, tab->Title()));
            tab->SetPage(page);
        }
        const int at = position.value(page, -1);
        pages->setTabText(at, tab->Title());
        pages->setTabIcon(at, images.value(tab->ImageIndex()));
        page->setProperty("ImageIndex", tab->ImageIndex());
        TArmFrameCollection *frames = tab->Frames();
        for (int f = 0; f < frames->Count(); ++f)
            if (TArmFrame *frame = frames->FrameAt(f))
                frame->Build(page);
    }
    // A second pass settles the pages that a move of the first one displaced. Tabs already at their
    // place (the usual case) cost nothing.
    for (int pass = 0; pass < 2; ++pass) {
        bool moved = false;
        for (int t = 0; t < Count(); ++t) {
            TArmTabItem *tab = item(t);
            const int wanted = tab->TabIndex();
            if (wanted < 0 || wanted >= Count() || !tab->Page())
                continue;
            const int at = position.value(tab->Page(), -1);
            if (at >= 0 && at != wanted && wanted < pages->count()) {
                bar->moveTab(at, wanted);
                // A move shifts the pages between its ends by one.
                const int lo = std::min(at, wanted), hi = std::max(at, wanted);
                for (int i = lo; i <= hi; ++i)
                    position.insert(pages->widget(i), i);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    bar->setVisible(barVisible);
    if (pages->count() > 0)
        pages->setCurrentIndex(0);
}

void TArmTabCollection::ApplySettings()
{
    ForEachFrame([](TArmFrame *frame) { frame->ApplySettings(); });
}

void TArmTabCollection::Refresh()
{
    ForEachFrame([](TArmFrame *frame) { frame->Refresh(); });
}

void TArmTabCollection::ShiftChanged()
{
    ForEachFrame([](TArmFrame *frame) { frame->ShiftChanged(); });
}

void TArmTabCollection::RefreshWorkspace(TConvPlant *plant)
{
    if (plant)
        plant->UpdateLive();
    Refresh();
}
