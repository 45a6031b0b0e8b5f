/*
 * Publishes a summator term's ConvId (default 0), Koeff and SkipInvalid (default false) as
 * properties; the Link pointer is not among them.
 */
#include "TSummQuant.h"

const TPropList &TSummQuant::staticProperties()
{
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .integer<TSummQuant>(QStringLiteral("ConvId"), &TSummQuant::ConvId, &TSummQuant::SetConvId, 0)
            .real<TSummQuant>(QStringLiteral("Koeff"), &TSummQuant::Koeff, &TSummQuant::SetKoeff)
            .boolean<TSummQuant>(QStringLiteral("SkipInvalid"), &TSummQuant::SkipInvalid,
                                 &TSummQuant::SetSkipInvalid, false);
    return list;
}
