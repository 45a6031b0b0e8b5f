#pragma once

#include "TSrCollection.h"

#include <QPoint>

class QWidget;
class TNwCanvas;
class TNwCustomShape;

// The shapes of a scheme in drawing order (first drawn first, the last on top). Labels are matched
// without regard to letter case; an unknown label loads a plain shape, and a class without a label of
// its own is written as "shape".
class TNwShapeCollection : public TSrTypedCollection
{
    SR_CLASS(TNwShapeCollection)
public:
    TNwShapeCollection() : TSrTypedCollection(true) {}

    TNwCustomShape *ShapeAt(int index) const;

    void PaintAll();
    // Paints every shape and, right after each selected one, its selection marks.
    void PaintAllMarked();
    void AttachAll(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled);
    void UpdateAll();
    // The topmost shape whose rectangle contains the point, or none.
    TNwCustomShape *ShapeAt(const QPoint &point) const;
    // The largest right and bottom edges, from (0, 0).
    QPoint Extent() const;

protected:
    const TSrClassTable &classTable() const override;
};
