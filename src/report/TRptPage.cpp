/*
 * Builds the property list through which a page template's paper, orientation, margins and bands
 * are read and set, and derives the printed sheet and its printable area from those fields.
 * Lengths are tenths of a millimetre; in landscape every derived measure swaps the paper's width
 * and height.
 */
#include "TRptPage.h"

#include "TRptBand.h"

const TPropList &TRptPage::staticProperties()
{
    // Built once on first use, on top of the base item's properties; each integer's default,
    // minimum and maximum match the member defaults and the setters' clamps. Orientation is stored
    // as its index in the name list and cast back in the setter lambda.
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .integer<TRptPage>(QStringLiteral("PaperWidth"), &TRptPage::PaperWidth, &TRptPage::SetPaperWidth,
                               2100, 100, 20000)
            .integer<TRptPage>(QStringLiteral("PaperHeight"), &TRptPage::PaperHeight,
                               &TRptPage::SetPaperHeight, 2970, 100, 20000)
            .enumeration<TRptPage>(
                QStringLiteral("Orientation"), QStringLiteral("TRptOrientation"),
                {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, &TRptPage::Orientation,
                [](TRptPage &o, qint64 v) { o.SetOrientation(static_cast<TOrientation>(v)); }, 0)
            .integer<TRptPage>(QStringLiteral("LeftMargin"), &TRptPage::LeftMargin, &TRptPage::SetLeftMargin,
                               200, 0, 5000)
            .integer<TRptPage>(QStringLiteral("TopMargin"), &TRptPage::TopMargin, &TRptPage::SetTopMargin,
                               100, 0, 5000)
            .integer<TRptPage>(QStringLiteral("RightMargin"), &TRptPage::RightMargin,
                               &TRptPage::SetRightMargin, 100, 0, 5000)
            .integer<TRptPage>(QStringLiteral("BottomMargin"), &TRptPage::BottomMargin,
                               &TRptPage::SetBottomMargin, 100, 0, 5000)
            .object<TRptPage>(QStringLiteral("Bands"), &TRptPage::Bands);
    return list;
}

const TPropList &TRptPageCollection::staticProperties()
{
    // The page collection adds no properties of its own.
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

// Each page owns its band collection from construction, so Bands() is not null.
TRptPage::TRptPage() : m_bands(std::make_unique<TRptBandCollection>()) {}

// Defined here, where TRptBandCollection is complete, because the unique_ptr must see the full
// type to delete it.
TRptPage::~TRptPage() = default;

QSizeF TRptPage::SheetSizeMm() const
{
    // The default 2100 by 2970 gives 210 by 297 mm; in landscape the result is 297 by 210.
    const QSizeF paper(m_paperWidth / 10.0, m_paperHeight / 10.0);
    return m_orientation == poLandscape ? paper.transposed() : paper;
}

int TRptPage::ContentWidth() const
{
    const int sheet = m_orientation == poLandscape ? m_paperHeight : m_paperWidth;
    // Default portrait A4: 2100 - 200 - 100 = 1800. The floor of 10 (one millimetre) keeps the
    // width positive when the margins eat the whole sheet.
    return std::max(sheet - m_leftMargin - m_rightMargin, 10);
}

int TRptPage::ContentHeight() const
{
    // Landscape A4 with default margins: 2100 - 100 - 100 = 1900.
    const int sheet = m_orientation == poLandscape ? m_paperWidth : m_paperHeight;
    return std::max(sheet - m_topMargin - m_bottomMargin, 10);
}
