/*
 * Gives the declared properties of an hour-table column and works out its three header lines from
 * its stored titles and the plant view found for its Vid. Each header line keeps its own stored
 * title when that title is set; otherwise it falls back to text from the view and Param.
 */
#include "TColItem.h"

#include "TPlantView.h"
#include "TWorkspace.h"

// The base item's properties come first, then the column's own, each with a declared default of 0.
const TPropList &TColItem::staticProperties()
{
    using C = TColItem;
    static const TPropList list = TPropList(TSrCollectionItem::staticProperties())
                                      .integer<C>(QStringLiteral("Vid"), &C::Vid, &C::SetVid, 0)
                                      .integer<C>(QStringLiteral("Param"), &C::Param, &C::SetParam, 0)
                                      .color<C>(QStringLiteral("Color"), &C::Color, &C::SetColor, 0)
                                      .integer<C>(QStringLiteral("Width"), &C::Width, &C::SetWidth, 0)
                                      .string<C>(QStringLiteral("Title1"), &C::Title1, &C::SetTitle1)
                                      .string<C>(QStringLiteral("Title2"), &C::Title2, &C::SetTitle2)
                                      .string<C>(QStringLiteral("Title3"), &C::Title3, &C::SetTitle3);
    return list;
}

void TColItem::ResolveView()
{
    // Holds whatever TWorkspace::ViewByVid gives, and that may be none. The HeaderTitle methods
    // read this result.
    m_view = TWorkspace::ViewByVid(m_vid);
}

QString TColItem::HeaderTitle1() const
{
    // A stored title wins even when no view was found; with neither, the line stays empty.
    if (!m_title1.isEmpty() || !m_view)
        return m_title1;
    return m_view->Title();
}

QString TColItem::HeaderTitle2() const
{
    if (!m_title2.isEmpty() || !m_view)
        return m_title2;
    // Example: Param 2, Title2 empty, view found: the line reads "Простой". Any Param other than
    // 1, 2 or 3 gives an empty line.
    switch (m_param) {
    case 1:
        return m_view->Product();
    case 2:
        return QStringLiteral("Простой");
    case 3:
        return QStringLiteral("Активность");
    default:
        return QString();
    }
}

QString TColItem::HeaderTitle3() const
{
    if (!m_title3.isEmpty() || !m_view)
        return m_title3;
    // Params 2 and 3 share the same unit, so both show "мин:сек".
    switch (m_param) {
    case 1:
        return m_view->Dim();
    case 2:
    case 3:
        return QStringLiteral("мин:сек");
    default:
        return QString();
    }
}
