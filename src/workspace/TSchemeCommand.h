#pragma once

#include <QRect>
#include <QUndoCommand>

#include <memory>
#include <vector>

class TFrameGraph;
class TNwCustomShape;
class TNwShapeCollection;
class TSrObject;

// Editing steps of a scheme window, kept by the window's undo stack. A step refers to shapes of the
// window's list by address: every shape a step removes it keeps itself, detached (no canvas, no
// control, no refresh), until it puts the shape back or the step is dropped with the history. Each step
// undoes exactly what it did, so at its undo every shape it names is where it left it.
class TSchemeCommand : public QUndoCommand
{
public:
    TSchemeCommand(TFrameGraph *window, const QString &text);

protected:
    TNwShapeCollection *shapes() const;
    TFrameGraph *m_window;
};

// Moves and resizes of one drag, already done when the step is recorded.
class TSchemeGeometryCommand : public TSchemeCommand
{
public:
    struct Change
    {
        TNwCustomShape *shape;
        QRect before;
        QRect after;
    };
    TSchemeGeometryCommand(TFrameGraph *window, std::vector<Change> changes);
    void undo() override;
    void redo() override;

private:
    void apply(bool after);
    std::vector<Change> m_changes;
    bool m_done = true;
};

// "Задать объект": a new Vid for the shapes selected then.
class TSchemeVidCommand : public TSchemeCommand
{
public:
    TSchemeVidCommand(TFrameGraph *window, const std::vector<TNwCustomShape *> &shapes, int vid);
    void undo() override;
    void redo() override;

private:
    std::vector<std::pair<TNwCustomShape *, int>> m_old;
    int m_vid;
};

// New shapes appended at the end (duplicates, pasted shapes, a drop from the stencil), with the
// selection before and after.
class TSchemeInsertCommand : public TSchemeCommand
{
public:
    TSchemeInsertCommand(TFrameGraph *window, const QString &text,
                         std::vector<std::unique_ptr<TSrObject>> added,
                         std::vector<TNwCustomShape *> selectedBefore,
                         std::vector<TNwCustomShape *> selectedAfter);
    ~TSchemeInsertCommand() override;
    void undo() override;
    void redo() override;

private:
    std::vector<TSrObject *> m_shapes;              // in list order
    std::vector<std::unique_ptr<TSrObject>> m_kept; // while undone
    std::vector<TNwCustomShape *> m_selectedBefore;
    std::vector<TNwCustomShape *> m_selectedAfter;
};

// "Удалить выбранные": the shapes leave the list and come back at their places on undo.
class TSchemeDeleteCommand : public TSchemeCommand
{
public:
    TSchemeDeleteCommand(TFrameGraph *window, const std::vector<TNwCustomShape *> &shapes);
    ~TSchemeDeleteCommand() override;
    void undo() override;
    void redo() override;

private:
    struct Entry
    {
        int index;
        TSrObject *shape;
        std::unique_ptr<TSrObject> kept; // while deleted
    };
    std::vector<Entry> m_entries; // ascending indices
    std::vector<TNwCustomShape *> m_selectedBefore;
};

// "На передний план" and "На задний план".
class TSchemeOrderCommand : public TSchemeCommand
{
public:
    TSchemeOrderCommand(TFrameGraph *window, const QString &text, TNwCustomShape *shape, int from, int to);
    void undo() override;
    void redo() override;

private:
    void move(int to);
    TNwCustomShape *m_shape;
    int m_from;
    int m_to;
};
