#include "TArmFrameGrid.h"

#include "TColList.h"
#include "TSrFont.h"

int TArmFrameGrid::WindowCounter = 0;

const TPropList &TArmFrameGrid::staticProperties()
{
    using C = TArmFrameGrid;
    static const TPropList list =
        TPropList(TArmFrame::staticProperties())
            .object<C>(QStringLiteral("Cols"), &C::Cols)
            .object<C>(QStringLiteral("Font"), &C::Font)
            .integer<C>(QStringLiteral("RowHeight"), &C::RowHeight, &C::SetRowHeight, 0)
            .string<C>(QStringLiteral("Title"), &C::Title, &C::SetTitle);
    return list;
}

TArmFrameGrid::TArmFrameGrid() : m_cols(std::make_unique<TColList>()), m_font(std::make_unique<TSrFont>()) {}

TArmFrameGrid::~TArmFrameGrid() = default;

void TArmFrameGrid::Build(QWidget *) {}
