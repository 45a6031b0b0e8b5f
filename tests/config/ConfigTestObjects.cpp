/*
 * Property lists for the configuration test classes. Each class starts from a copy of its base
 * class's list and chains builder calls that add named properties with a getter and a setter
 * lambda. Each list is a function-local static, built on the first call and returned by the same
 * reference afterwards. TTestConvs adds a class table that maps item class names to types when a
 * collection is read.
 */
#include "ConfigTestObjects.h"

// Adds Begin and Hours to the collection item's properties; the setters narrow the qint64 value to
// int.
const TPropList &TTestShift::staticProperties()
{
    using C = TTestShift;
    static const TPropList list =
        TPropList(TSrCollectionItem::staticProperties())
            .integer<C>("Begin", &C::Begin, [](C &c, qint64 v) { c.Begin = int(v); })
            .integer<C>("Hours", &C::Hours, [](C &c, qint64 v) { c.Hours = int(v); });
    return list;
}

// Adds nothing of its own: the list is a copy of the plain collection's.
const TPropList &TTestShifts::staticProperties()
{
    static const TPropList list(TSrPlainCollection::staticProperties());
    return list;
}

const TPropList &TTestConv::staticProperties()
{
    using C = TTestConv;
    static const TPropList list =
        TPropList(TSrObject::staticProperties()).integer<C>("ConvId", &C::ConvId, [](C &c, qint64 v) {
            c.ConvId = int(v);
        });
    return list;
}

// Built from TTestConv's list rather than TSrObject's, so a summator carries ConvId as well as
// Members.
const TPropList &TTestSumm::staticProperties()
{
    using C = TTestSumm;
    static const TPropList list =
        TPropList(TTestConv::staticProperties())
            .string<C>("Members", &C::Members, [](C &c, const QString &v) { c.Members = v; });
    return list;
}

const TPropList &TTestConvs::staticProperties()
{
    static const TPropList list(TSrCollection::staticProperties());
    return list;
}

// Item class "conveyer" makes a TTestConv and "summator" a TTestSumm, with TTestConv also given
// through fallback<>(); the table is static and shared by every instance.
const TSrClassTable &TTestConvs::classTable() const
{
    static const TSrClassTable table =
        TSrClassTable().add<TTestConv>("conveyer").add<TTestSumm>("summator").fallback<TTestConv>();
    return table;
}

TTestPlant::TTestPlant() = default;

// Conveyers and Sheduler are object properties: each has only a getter lambda that returns the
// child object from its accessor, and no setter.
const TPropList &TTestPlant::staticProperties()
{
    using C = TTestPlant;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>("Title", &C::Title, [](C &c, const QString &v) { c.Title = v; })
            .object<C>("Conveyers", [](C &c) -> TSrObject * { return c.Conveyers(); })
            .object<C>("Sheduler", [](C &c) -> TSrObject * { return c.Sheduler(); });
    return list;
}

const TPropList &TTestLimits::staticProperties()
{
    using C = TTestLimits;
    static const TPropList list = TPropList(TSrObject::staticProperties())
                                      .integer<C>("Low", &C::Low, [](C &c, qint64 v) { c.Low = int(v); })
                                      .integer<C>("High", &C::High, [](C &c, qint64 v) { c.High = int(v); });
    return list;
}

// Covers each builder kind once or more: integer, boolean, enumeration, set, real, string and
// object. Mode is read and written through an int cast, Flags through quint32, and Letter through
// a getter lambda with char16_t. notStored() is chained right after Hidden, and ReadOnly is given
// a null setter.
const TPropList &TTestKinds::staticProperties()
{
    using C = TTestKinds;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>(
                "Count", &C::Count, [](C &c, qint64 v) { c.Count = int(v); }, 3)
            .integer<C>(
                "Small", &C::Small, [](C &c, qint64 v) { c.Small = int(v); }, std::nullopt, 0, 255, "Byte")
            .boolean<C>(
                "Enabled", &C::Enabled, [](C &c, qint64 v) { c.Enabled = v != 0; }, false)
            .enumeration<C>(
                "Mode", "TTestMode", {"tmOff", "tmSlow", "tmFast"}, [](const C &c) { return int(c.Mode); },
                [](C &c, qint64 v) { c.Mode = TTestMode(v); })
            .set<C>("Flags", "TTestFlags", {"tfA", "tfB", "tfC"}, &C::Flags,
                    [](C &c, qint64 v) { c.Flags = quint32(v); })
            .integer<C>(
                "Letter", [](const C &c) { return int(c.Letter); },
                [](C &c, qint64 v) { c.Letter = char16_t(v); }, std::nullopt, 0, 0xFFFF, "WideChar")
            .real<C>("Ratio", &C::Ratio, [](C &c, double v) { c.Ratio = v; })
            .string<C>("Name", &C::Name, [](C &c, const QString &v) { c.Name = v; })
            .string<C>("Password", &C::Password, [](C &c, const QString &v) { c.Password = v; })
            .string<C>("Passwords", &C::Passwords, [](C &c, const QString &v) { c.Passwords = v; })
            .integer<C>("Checked", &C::Checked,
                        [](C &c, qint64 v) {
                            // A setter that throws on the value 13, so tests can drive the failure
                            // path of applying a property; any other value is stored.
                            if (v == 13)
                                throw std::invalid_argument("unlucky");
                            c.Checked = int(v);
                        })
            .integer<C>("Hidden", &C::Hidden, [](C &c, qint64 v) { c.Hidden = int(v); })
            .notStored()
            .integer<C>("ReadOnly", &C::ReadOnly, nullptr)
            .object<C>("Limits", [](C &c) -> TSrObject * { return c.Limits(); })
            .object<C>("Spare", [](C &c) -> TSrObject * { return c.Spare(); });
    return list;
}

// Extends TTestKinds's full list, declares Count again with 4 as its last argument where the base
// list has 3, and adds Extra.
const TPropList &TTestKindsEx::staticProperties()
{
    using C = TTestKindsEx;
    static const TPropList list =
        TPropList(TTestKinds::staticProperties())
            .integer<C>(
                "Count", &C::Count, [](C &c, qint64 v) { c.Count = int(v); }, 4)
            .integer<C>("Extra", &C::Extra, [](C &c, qint64 v) { c.Extra = int(v); });
    return list;
}

// A class with nothing beyond TSrObject's own properties.
const TPropList &TTestEmpty::staticProperties()
{
    static const TPropList list(TSrObject::staticProperties());
    return list;
}
