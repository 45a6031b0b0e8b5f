/*
 * Keeps a scheme's shapes in drawing order and maps saved labels to shape classes. The window uses
 * it to attach every shape to a canvas, refresh live values, paint, find the shape under a point
 * and size the scheme. Each walk goes through ShapeAt, which gives null for any item that is not a
 * shape, and the walks skip those.
 */
#include "TNwShapeCollection.h"

#include "TNwCommandButton.h"
#include "TNwDisplay.h"
#include "TNwImage.h"
#include "TNwImageAni.h"
#include "TNwImageLed.h"
#include "TNwLabel.h"
#include "TNwLed.h"
#include "TNwOscill.h"
#include "TNwParamButton.h"
#include "TNwShape.h"
#include "TShapeRect.h"

#include <algorithm>

const TPropList &TNwShapeCollection::staticProperties()
{
    static const TPropList list(TSrCollection::staticProperties());
    return list;
}

const TSrClassTable &TNwShapeCollection::classTable() const
{
    // One table is built once and shared by all collections. An unknown label builds a TNwShape
    // through the fallback.
    static const TSrClassTable table = TSrClassTable()
                                           .add<TNwShape>(QStringLiteral("shape"))
                                           .add<TNwLabel>(QStringLiteral("label"))
                                           .add<TNwDisplay>(QStringLiteral("display"))
                                           .add<TNwLed>(QStringLiteral("led"))
                                           .add<TNwImage>(QStringLiteral("image"))
                                           .add<TNwImageLed>(QStringLiteral("imageled"))
                                           .add<TNwImageAni>(QStringLiteral("imageani"))
                                           .add<TNwOscill>(QStringLiteral("oscill"))
                                           .add<TNwCommandButton>(QStringLiteral("command_button"))
                                           .add<TNwParamButton>(QStringLiteral("param_button"))
                                           .fallback<TNwShape>(QStringLiteral("shape"));
    return table;
}

TNwCustomShape *TNwShapeCollection::ShapeAt(int index) const
{
    // An index out of range gives null, and the cast also gives null for an item that is not a
    // shape.
    if (index < 0 || index >= Count())
        return nullptr;
    return dynamic_cast<TNwCustomShape *>(GetObjectItem(index));
}

void TNwShapeCollection::PaintAll()
{
    // Shapes are painted in index order, so later shapes cover earlier ones.
    for (int i = 0; i < Count(); ++i)
        if (TNwCustomShape *shape = ShapeAt(i))
            shape->Paint();
}

void TNwShapeCollection::PaintAllMarked()
{
    for (int i = 0; i < Count(); ++i) {
        TNwCustomShape *shape = ShapeAt(i);
        if (!shape)
            continue;
        shape->Paint();
        // Each shape's selection marks come right after it, so a later shape can cover them.
        if (shape->Selected())
            shape->PaintSelection();
    }
}

void TNwShapeCollection::AttachAll(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    // Every shape gets the same canvas, owner and button flag.
    for (int i = 0; i < Count(); ++i)
        if (TNwCustomShape *shape = ShapeAt(i))
            shape->Attach(canvas, owner, buttonsEnabled);
}

void TNwShapeCollection::UpdateAll()
{
    // Whether a new value is painted is left to each shape's UpdateValue.
    for (int i = 0; i < Count(); ++i)
        if (TNwCustomShape *shape = ShapeAt(i))
            shape->UpdateValue();
}

TNwCustomShape *TNwShapeCollection::ShapeAt(const QPoint &point) const
{
    // The search runs backward, so among overlapping shapes the one drawn last wins.
    for (int i = Count() - 1; i >= 0; --i) {
        TNwCustomShape *shape = ShapeAt(i);
        if (shape && shape->Rect()->Contains(point.x(), point.y()))
            return shape;
    }
    return nullptr;
}

QPoint TNwShapeCollection::Extent() const
{
    // Starting at (0, 0) keeps the extent from going negative, and an empty list gives (0, 0).
    QPoint e(0, 0);
    for (int i = 0; i < Count(); ++i) {
        const TNwCustomShape *shape = ShapeAt(i);
        if (!shape)
            continue;
        const TShapeRect *r = shape->Rect();
        e.setX(std::max(e.x(), r->Right()));
        e.setY(std::max(e.y(), r->Bottom()));
    }
    return e;
}
