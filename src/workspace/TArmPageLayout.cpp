/*
 * Installs itself as a page's layout and keeps one entry per window: item, alignment and stored
 * bounds. place() registers or updates a window and lays the page out at once. setGeometry takes
 * strips off the free area in a fixed order: top, bottom, left, right. Client windows then fill
 * what is left. Unaligned and custom windows keep their stored bounds, offset by the page origin.
 * The layout owns its items but not their widgets.
 */
#include "TArmPageLayout.h"

#include <QWidget>

#include <algorithm>

// Passing the page to QLayout installs this layout on it.
TArmPageLayout::TArmPageLayout(QWidget *page) : QLayout(page)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // The page must never be forced larger than the window gives it: frames are clipped, as before.
    setSizeConstraint(QLayout::SetNoConstraint);
}

TArmPageLayout::~TArmPageLayout()
{
    // Deleting a QWidgetItem leaves its widget alive; the page still owns the windows.
    while (!m_entries.isEmpty())
        delete m_entries.takeLast().item;
}

TArmPageLayout *TArmPageLayout::of(QWidget *page)
{
    // qobject_cast gives null both when the page has no layout and when it has another kind, and a
    // new layout is created in either case.
    if (auto *own = qobject_cast<TArmPageLayout *>(page->layout()))
        return own;
    return new TArmPageLayout(page);
}

int TArmPageLayout::indexOf(const QWidget *window) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].item->widget() == window)
            return i;
    return -1;
}

void TArmPageLayout::place(QWidget *window, int align, const QRect &bounds)
{
    // The window is reparented before addChildWidget, so it joins this page.
    if (window->parentWidget() != parentWidget())
        window->setParent(parentWidget());
    int i = indexOf(window);
    if (i < 0) {
        addChildWidget(window);
        m_entries.append({new QWidgetItem(window), alNone, bounds});
        i = int(m_entries.size()) - 1;
    }
    // Values outside the enum are treated as alNone. An Align of 9, for example, keeps the window
    // at its stored bounds.
    m_entries[i].align = (align >= alNone && align <= alCustom) ? align : alNone;
    m_entries[i].bounds = bounds;
    window->show();
    invalidate();
    // Lays out immediately instead of waiting for the next layout pass, so the window shows at its
    // place right away.
    if (QWidget *page = parentWidget())
        setGeometry(page->rect());
}

int TArmPageLayout::alignOf(const QWidget *window) const
{
    const int i = indexOf(window);
    return i < 0 ? -1 : m_entries[i].align;
}

void TArmPageLayout::addItem(QLayoutItem *item)
{
    // Items added through the QLayout interface are unaligned and keep their current geometry as
    // stored bounds.
    QRect bounds = item->widget() ? item->widget()->geometry() : item->geometry();
    m_entries.append({item, alNone, bounds});
}

QLayoutItem *TArmPageLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem *TArmPageLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // Removes the entry; the caller then owns the item.
    return m_entries.takeAt(index).item;
}

int TArmPageLayout::count() const
{
    return int(m_entries.size());
}

QSize TArmPageLayout::sizeHint() const
{
    // Unites the stored bounds. Frames at (0,0,200,200) and (300,0,100,50) give a hint of 400x200;
    // with no entries the hint is 0x0.
    QRect united;
    for (const Entry &e : m_entries)
        united |= e.bounds;
    return united.size().expandedTo(QSize(0, 0));
}

QSize TArmPageLayout::minimumSize() const
{
    // Zero, so the page is never held larger than the window gives it.
    return QSize(0, 0);
}

void TArmPageLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect free = rect;

    // Each aligned group takes its strips in the order of its stored position, nearest to its edge first.
    auto group = [this](int align) {
        QList<const Entry *> list;
        for (const Entry &e : m_entries)
            if (e.align == align && !e.item->isEmpty())
                list.append(&e);
        // stable_sort keeps file order for ties. Bottom and right groups sort by far edge
        // descending, so the strip nearest that edge comes first.
        std::stable_sort(list.begin(), list.end(), [align](const Entry *a, const Entry *b) {
            switch (align) {
            case alTop:
                return a->bounds.top() < b->bounds.top();
            case alBottom:
                return a->bounds.top() + a->bounds.height() > b->bounds.top() + b->bounds.height();
            case alLeft:
                return a->bounds.left() < b->bounds.left();
            case alRight:
                return a->bounds.left() + a->bounds.width() > b->bounds.left() + b->bounds.width();
            default:
                return false;
            }
        });
        return list;
    };

    // The free area as edges, so that strips larger than the page leave it empty instead of inverted.
    int l = free.left(), t = free.top(), r = l + free.width(), b = t + free.height();
    auto freeWidth = [&] { return std::max(0, r - l); };
    auto freeHeight = [&] { return std::max(0, b - t); };
    for (const Entry *e : group(alTop)) {
        const int h = std::clamp(e->bounds.height(), 0, freeHeight());
        e->item->setGeometry(QRect(l, t, freeWidth(), h));
        t += h;
    }
    for (const Entry *e : group(alBottom)) {
        const int h = std::clamp(e->bounds.height(), 0, freeHeight());
        e->item->setGeometry(QRect(l, b - h, freeWidth(), h));
        b -= h;
    }
    for (const Entry *e : group(alLeft)) {
        const int w = std::clamp(e->bounds.width(), 0, freeWidth());
        e->item->setGeometry(QRect(l, t, w, freeHeight()));
        l += w;
    }
    for (const Entry *e : group(alRight)) {
        const int w = std::clamp(e->bounds.width(), 0, freeWidth());
        e->item->setGeometry(QRect(r - w, t, w, freeHeight()));
        r -= w;
    }
    // Every client window gets the same remaining rectangle.
    for (const Entry *e : group(alClient))
        e->item->setGeometry(QRect(l, t, freeWidth(), freeHeight()));
    // These are not clipped to the free area and may overlap aligned strips.
    for (const Entry &e : m_entries)
        if ((e.align == alNone || e.align == alCustom) && !e.item->isEmpty())
            e.item->setGeometry(e.bounds.translated(rect.topLeft()));
}
