/*
 * Lists a tab's saved properties: title, wanted position (default 0), picture index (default -1,
 * no picture) and frames. The constructor creates the frame collection, so Frames() is never null.
 */
#include "TArmTabItem.h"

#include "TArmFrameCollection.h"

const TPropList &TArmTabItem::staticProperties()
{
    using C = TArmTabItem;
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .string<C>(QStringLiteral("Title"), &C::Title, &C::SetTitle)
            .integer<C>(QStringLiteral("TabIndex"), &C::TabIndex, &C::SetTabIndex, 0)
            .integer<C>(QStringLiteral("ImageIndex"), &C::ImageIndex, &C::SetImageIndex, -1)
            .object<C>(QStringLiteral("Frames"), &C::Frames);
    return list;
}

TArmTabItem::TArmTabItem() : m_frames(std::make_unique<TArmFrameCollection>()) {}

// Defined here, where TArmFrameCollection is a complete type, because unique_ptr needs that to
// delete it.
TArmTabItem::~TArmTabItem() = default;
