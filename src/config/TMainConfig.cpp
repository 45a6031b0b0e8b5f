/*
 * Owns the main configuration and its four nested parameter objects, each created in the
 * constructor and released with it through unique_ptr. The property list exposes three scalar
 * settings and the nested objects by name. Reading or writing DbParams, Font, ConvDb or Web
 * therefore reaches into those objects.
 */
#include "TMainConfig.h"

#include <algorithm>

TMainConfig::TMainConfig()
    : m_dbParams(std::make_unique<TDbParams>()), m_font(std::make_unique<TSrFont>()),
      m_convDb(std::make_unique<TConvDbParams>()),
      m_web(std::make_unique<TWebParams>())
{
}

TMainConfig::~TMainConfig() = default;

const TPropList &TMainConfig::staticProperties()
{
    using C = TMainConfig;
    // A negative MinuteAge or ServerPort becomes 0, and CloseDenied is true for any non-zero
    // number.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .boolean<C>(
                "CloseDenied", [](const C &c) { return c.CloseDenied; },
                [](C &c, qint64 v) { c.CloseDenied = v != 0; })
            .integer<C>(
                "MinuteAge", [](const C &c) { return c.MinuteAge; },
                [](C &c, qint64 v) { c.MinuteAge = static_cast<int>(std::max<qint64>(0, v)); })
            .integer<C>(
                "ServerPort", [](const C &c) { return c.ServerPort; },
                [](C &c, qint64 v) { c.ServerPort = static_cast<int>(std::max<qint64>(0, v)); })
            .object<C>("DbParams", [](C &c) -> TSrObject * { return c.DbParams(); })
            .object<C>("Font", [](C &c) -> TSrObject * { return c.Font(); })
            .object<C>("ConvDb", [](C &c) -> TSrObject * { return c.ConvDb(); })
            .object<C>("Web", [](C &c) -> TSrObject * { return c.Web(); });
    return list;
}
