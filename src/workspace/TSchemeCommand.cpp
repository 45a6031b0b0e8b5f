/*
 * Undo steps for editing a scheme window: moving and resizing, setting the view id, inserting,
 * deleting and reordering shapes. Each step holds the window and reaches its shape list through
 * it. A shape taken out of the list is owned by the step that removed it, released from the window
 * and detached. Putting it back gives ownership to the list and attaches the shape through the
 * window.
 */
#include "TSchemeCommand.h"

#include "TFrameGraph.h"
#include "TNwCustomShape.h"
#include "TNwShapeCollection.h"
#include "TShapeRect.h"

#include <algorithm>

namespace {
// Shapes outside a window's list draw nowhere and carry no control.
void detach(TSrObject *item)
{
    // Items that are not shapes are left as they are.
    if (auto *shape = dynamic_cast<TNwCustomShape *>(item)) {
        shape->Attach(nullptr, nullptr, false);
        shape->SetSelected(false);
    }
}
} // namespace

TSchemeCommand::TSchemeCommand(TFrameGraph *window, const QString &text) : m_window(window)
{
    setText(text);
}

TNwShapeCollection *TSchemeCommand::shapes() const
{
    // The list is fetched from the window on each call rather than kept.
    return m_window->Shapes();
}

TSchemeGeometryCommand::TSchemeGeometryCommand(TFrameGraph *window, std::vector<Change> changes)
    : TSchemeCommand(window, QStringLiteral("Перемещение")), m_changes(std::move(changes))
{
}

void TSchemeGeometryCommand::undo()
{
    apply(false);
}

void TSchemeGeometryCommand::redo()
{
    // The drag itself did the first time.
    if (m_done) {
        // The flag is cleared, so every later redo, after an undo, applies the after rectangles.
        m_done = false;
        return;
    }
    apply(true);
}

void TSchemeGeometryCommand::apply(bool after)
{
    for (const Change &c : m_changes) {
        // Position and size come from the stored rectangle for the chosen side, and the window
        // repaints once after all changes.
        const QRect &r = after ? c.after : c.before;
        c.shape->Rect()->SetPosition(r.left(), r.top());
        c.shape->Rect()->SetSize(r.width(), r.height());
    }
    m_window->Repaint();
}

TSchemeVidCommand::TSchemeVidCommand(TFrameGraph *window, const std::vector<TNwCustomShape *> &shapes,
                                     int vid)
    : TSchemeCommand(window, QStringLiteral("Задать объект")), m_vid(vid)
{
    // Old ids are taken at construction, so undo restores each shape's own id even when the shapes
    // had different ones.
    for (TNwCustomShape *shape : shapes)
        m_old.emplace_back(shape, shape->Vid());
}

void TSchemeVidCommand::undo()
{
    for (const auto &[shape, vid] : m_old) {
        shape->SetVid(vid);
        // Each shape is attached again through the window after its id changes, so its attach runs
        // with the id it now has.
        m_window->AttachShape(shape);
    }
    m_window->Repaint();
}

void TSchemeVidCommand::redo()
{
    for (const auto &entry : m_old) {
        entry.first->SetVid(m_vid);
        m_window->AttachShape(entry.first);
    }
    m_window->Repaint();
}

TSchemeInsertCommand::TSchemeInsertCommand(TFrameGraph *window, const QString &text,
                                           std::vector<std::unique_ptr<TSrObject>> added,
                                           std::vector<TNwCustomShape *> selectedBefore,
                                           std::vector<TNwCustomShape *> selectedAfter)
    : TSchemeCommand(window, text), m_kept(std::move(added)), m_selectedBefore(std::move(selectedBefore)),
      m_selectedAfter(std::move(selectedAfter))
{
    // Raw pointers are kept apart from ownership so undo can find the items in the list; m_kept
    // owns them only while they are out of it.
    for (const auto &item : m_kept)
        m_shapes.push_back(item.get());
}

TSchemeInsertCommand::~TSchemeInsertCommand() = default;

void TSchemeInsertCommand::undo()
{
    TNwShapeCollection *list = shapes();
    // After a redo m_kept is already empty.
    m_kept.clear();
    for (TSrObject *item : m_shapes) {
        const int at = list->IndexOf(item);
        // Items no longer in the list are skipped.
        if (at < 0)
            continue;
        if (auto *shape = dynamic_cast<TNwCustomShape *>(item))
            m_window->ReleaseShape(shape);
        // Ownership returns to the step before the detach, so the shape is detached while the step
        // holds it.
        m_kept.push_back(list->Extract(at));
        detach(item);
    }
    m_window->ApplySelection(m_selectedBefore);
    m_window->Repaint();
}

void TSchemeInsertCommand::redo()
{
    TNwShapeCollection *list = shapes();
    for (auto &item : m_kept) {
        // Items are appended at the end in their original order.
        TSrObject *raw = list->Insert(list->Count(), std::move(item));
        if (auto *shape = dynamic_cast<TNwCustomShape *>(raw))
            m_window->AttachShape(shape);
    }
    m_kept.clear();
    m_window->ApplySelection(m_selectedAfter);
    m_window->Repaint();
}

TSchemeDeleteCommand::TSchemeDeleteCommand(TFrameGraph *window, const std::vector<TNwCustomShape *> &shapes)
    : TSchemeCommand(window, QStringLiteral("Удаление")), m_selectedBefore(window->SelectedShapes())
{
    for (TNwCustomShape *shape : shapes)
        m_entries.push_back({window->Shapes()->IndexOf(shape), shape, nullptr});
    // Ascending order lets undo insert from the front and redo remove from the back.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry &a, const Entry &b) { return a.index < b.index; });
}

TSchemeDeleteCommand::~TSchemeDeleteCommand() = default;

void TSchemeDeleteCommand::undo()
{
    TNwShapeCollection *list = shapes();
    // Ascending: each shape goes back to the place it had among those before it.
    for (Entry &e : m_entries) {
        if (!e.kept)
            continue;
        // The index is clamped to the current count. For example, shapes removed from places 2 and
        // 5 go back to 2 and then 5, so each regains its place.
        TSrObject *raw = list->Insert(std::clamp(e.index, 0, list->Count()), std::move(e.kept));
        if (auto *shape = dynamic_cast<TNwCustomShape *>(raw))
            m_window->AttachShape(shape);
    }
    m_window->ApplySelection(m_selectedBefore);
    m_window->Repaint();
}

void TSchemeDeleteCommand::redo()
{
    TNwShapeCollection *list = shapes();
    // Removing from the highest index down means no removal shifts the index of a shape still to
    // be removed.
    for (auto e = m_entries.rbegin(); e != m_entries.rend(); ++e) {
        const int at = list->IndexOf(e->shape);
        if (at < 0)
            continue;
        if (auto *shape = dynamic_cast<TNwCustomShape *>(e->shape))
            m_window->ReleaseShape(shape);
        // The index at removal time is what undo inserts at.
        e->index = at;
        e->kept = list->Extract(at);
        detach(e->shape);
    }
    m_window->Repaint();
}

TSchemeOrderCommand::TSchemeOrderCommand(TFrameGraph *window, const QString &text, TNwCustomShape *shape,
                                         int from, int to)
    : TSchemeCommand(window, text), m_shape(shape), m_from(from), m_to(to)
{
}

void TSchemeOrderCommand::undo()
{
    move(m_from);
}

void TSchemeOrderCommand::redo()
{
    move(m_to);
}

void TSchemeOrderCommand::move(int to)
{
    TNwShapeCollection *list = shapes();
    const int at = list->IndexOf(m_shape);
    // A shape no longer in the list, or a target out of range, leaves the order unchanged; the
    // window repaints either way.
    if (at >= 0 && to >= 0 && to < list->Count())
        list->Move(at, to);
    m_window->Repaint();
}
