/*
 * Describes the placement every workspace frame stores (alignment and bounds), both as saved
 * properties and as a QRect. It hands a built window to its page's TArmPageLayout. The four frame
 * operations do nothing at this level, so a frame loaded from an unknown label shows nothing.
 */
#include "TArmFrame.h"

#include "TArmPageLayout.h"

#include <QWidget>

#include <algorithm>

const TPropList &TArmFrame::staticProperties()
{
    using C = TArmFrame;
    // Built once and shared. The Align names are stored in the same order as
    // TArmPageLayout::TAlign, so a stored index maps directly to an alignment.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .enumeration<C>(QStringLiteral("Align"), QStringLiteral("TAlign"),
                            {QStringLiteral("alNone"), QStringLiteral("alTop"), QStringLiteral("alBottom"),
                             QStringLiteral("alLeft"), QStringLiteral("alRight"), QStringLiteral("alClient"),
                             QStringLiteral("alCustom")},
                            &C::Align, &C::SetAlign, 0)
            .integer<C>(QStringLiteral("Left"), &C::Left, &C::SetLeft, 0)
            .integer<C>(QStringLiteral("Top"), &C::Top, &C::SetTop, 0)
            .integer<C>(QStringLiteral("Width"), &C::Width, &C::SetWidth, 0)
            .integer<C>(QStringLiteral("Height"), &C::Height, &C::SetHeight, 0);
    return list;
}

QRect TArmFrame::Bounds() const
{
    // Clamps each value to the range of 2^20. A stored width of -5 gives 0, and a left of 5000000
    // gives 1048576.
    constexpr int kLimit = 1 << 20;
    return QRect(std::clamp(m_left, -kLimit, kLimit), std::clamp(m_top, -kLimit, kLimit),
                 std::clamp(m_width, 0, kLimit), std::clamp(m_height, 0, kLimit));
}

void TArmFrame::SetBounds(const QRect &r)
{
    m_left = r.left();
    m_top = r.top();
    m_width = r.width();
    m_height = r.height();
}

void TArmFrame::Build(QWidget *) {}

void TArmFrame::ApplySettings() {}

void TArmFrame::Refresh() {}

void TArmFrame::ShiftChanged() {}

void TArmFrame::PlaceWindow(QWidget *window, QWidget *page) const
{
    if (!window || !page)
        return;
    // Installs the layout on the page the first time it is needed. After that, the same layout
    // keeps this window's alignment and bounds.
    TArmPageLayout::of(page)->place(window, m_align, Bounds());
}
