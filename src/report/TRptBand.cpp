/*
 * Declares the property lists that the generic property code uses to read, write and describe
 * report bands and band collections. Each list starts from the base class's list, so a band also
 * exposes everything a collection item has.
 */
#include "TRptBand.h"

#include "TRptObjectCollection.h"

const TPropList &TRptBand::staticProperties()
{
    // The enumeration's names must stay in TBandType order, because the setter casts the stored
    // index straight to the enum. Height's 60 and 0 match the header's default and the floor that
    // SetHeight applies.
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .string<TRptBand>(QStringLiteral("Name"), &TRptBand::Name, &TRptBand::SetName)
            .enumeration<TRptBand>(
                QStringLiteral("BandType"), QStringLiteral("TRptBandType"),
                {QStringLiteral("btReportTitle"), QStringLiteral("btPageHeader"),
                 QStringLiteral("btMasterData"), QStringLiteral("btReportSummary"),
                 QStringLiteral("btPageFooter")},
                &TRptBand::BandType, [](TRptBand &o, qint64 v) { o.SetBandType(static_cast<TBandType>(v)); },
                2)
            .integer<TRptBand>(QStringLiteral("Height"), &TRptBand::Height, &TRptBand::SetHeight, 60, 0)
            .string<TRptBand>(QStringLiteral("DataSet"), &TRptBand::DataSet, &TRptBand::SetDataSet)
            .object<TRptBand>(QStringLiteral("Objects"), &TRptBand::Objects);
    return list;
}

// A band collection adds no properties of its own; it only reuses the plain collection's list.
const TPropList &TRptBandCollection::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

// The band owns its object collection from construction on, so Objects() never returns null.
TRptBand::TRptBand() : m_objects(std::make_unique<TRptObjectCollection>()) {}

TRptBand::~TRptBand() = default;
