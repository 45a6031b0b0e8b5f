/*
 * Adds Password as a string property on top of the base properties, reading and writing the field
 * directly.
 */
#include "TConvDbParams.h"

const TPropList &TConvDbParams::staticProperties()
{
    using P = TConvDbParams;
    static const TPropList list = TPropList(TSrObject::staticProperties())
                                      .string<P>(
                                          "Password", [](const P &p) { return p.Password; },
                                          [](P &p, const QString &v) { p.Password = v; });
    return list;
}
