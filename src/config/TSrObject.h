#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TSrObject;
class TSrCollection;
class TSrPlainCollection;

// Kinds of configuration properties. Integer, Char, WideChar, Enumeration, Boolean and Set are the
// ordinal kinds: they are written as decimal integers and may carry a declared default.
enum class TPropKind { Integer, Char, WideChar, Enumeration, Boolean, Set, Float, String, Object, Other };

bool IsOrdinalKind(TPropKind kind);

// One entry of a class's property list. Readers, writers and the editor know a class only through
// these entries, so everything they need (range, members, default, stored predicate) lives here.
struct TPropInfo
{
    QString name;
    TPropKind kind = TPropKind::Integer;
    // Name of the property's type as the editor sees it: "TColor" marks colour values, enumerations
    // and sets share one pick list per type name.
    QString typeName;
    qint64 minValue = 0;
    qint64 maxValue = 0;
    std::optional<qint64> defaultValue; // declared default of an ordinal property
    QStringList members;                // enumeration and set members, in ordinal order

    std::function<qint64(const TSrObject &)> getOrdinal;
    std::function<void(TSrObject &, qint64)> setOrdinal;
    std::function<double(const TSrObject &)> getFloat;
    std::function<void(TSrObject &, double)> setFloat;
    std::function<QString(const TSrObject &)> getString;
    std::function<void(TSrObject &, const QString &)> setString;
    std::function<TSrObject *(const TSrObject &)> getObject;
    bool objectWritable = true; // object properties: whether the owner publishes write access
    std::function<bool(const TSrObject &)> stored;

    bool isOrdinal() const { return IsOrdinalKind(kind); }
    bool isColor() const { return typeName == QLatin1String("TColor"); }
    bool isWritable() const;
    bool isStored(const TSrObject &object) const { return !stored || stored(object); }
    // Range check used by readers: a value outside it leaves the property unchanged.
    bool inRange(qint64 value) const { return value >= minValue && value <= maxValue; }
};

// Ordered property list of a class: the ancestor's entries first, then the class's own in declaration
// order. Redeclaring a name replaces the entry in place, so it keeps the ancestor's position.
class TPropList
{
public:
    TPropList() = default;
    TPropList(const TPropList &ancestor) = default; // starts a derived class's list

    TPropList &add(TPropInfo info);
    TPropList &remove(const QString &name);

    const std::vector<TPropInfo> &items() const { return m_items; }
    const TPropInfo *find(const QString &name) const; // exact name
    int count() const { return static_cast<int>(m_items.size()); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Typed helpers. Getter and setter are anything std::invoke accepts with the object: member
    // function pointers or lambdas taking (const C&) / (C&, value). A null setter makes the property
    // read-only.
    template<class C, class G, class S>
    TPropList &integer(const QString &name, G get, S set, std::optional<qint64> def = std::nullopt,
                       qint64 min = INT32_MIN, qint64 max = INT32_MAX, const QString &typeName = "Integer");
    template<class C, class G, class S>
    TPropList &color(const QString &name, G get, S set, std::optional<qint64> def = std::nullopt);
    template<class C, class G, class S>
    TPropList &boolean(const QString &name, G get, S set, std::optional<bool> def = std::nullopt);
    template<class C, class G, class S>
    TPropList &enumeration(const QString &name, const QString &typeName, const QStringList &members, G get,
                           S set, std::optional<qint64> def = std::nullopt);
    template<class C, class G, class S>
    TPropList &set(const QString &name, const QString &typeName, const QStringList &members, G get, S set,
                   std::optional<qint64> def = std::nullopt);
    template<class C, class G, class S>
    TPropList &real(const QString &name, G get, S set, const QString &typeName = "Double");
    template<class C, class G, class S>
    TPropList &string(const QString &name, G get, S set);
    template<class C, class G>
    TPropList &object(const QString &name, G get, bool writable = true);

    // Applies a stored predicate to the entry added last.
    template<class C, class P>
    TPropList &storedIf(P predicate);
    TPropList &notStored();

private:
    template<class C, class G, class S>
    TPropList &ordinal(const QString &name, TPropKind kind, const QString &typeName, G get, S set,
                       std::optional<qint64> def, qint64 min, qint64 max, const QStringList &members);

    std::vector<TPropInfo> m_items;
};

// Base of every configuration object. A class publishes its property list through properties();
// plain and typed collections announce themselves so that walkers can treat their items.
class TSrObject
{
public:
    TSrObject() = default;
    TSrObject(const TSrObject &) = delete;
    TSrObject &operator=(const TSrObject &) = delete;
    virtual ~TSrObject();

    virtual QString className() const { return QStringLiteral("TSrObject"); }
    virtual const TPropList &properties() const;

    virtual TSrPlainCollection *asPlainCollection() { return nullptr; }
    virtual TSrCollection *asTypedCollection() { return nullptr; }

    static const TPropList &staticProperties();
};

// Declares className() and properties() for a configuration class whose list is built in
// `static const TPropList &staticProperties()`.
#define SR_OBJECT(ClassName)                                                                                 \
public:                                                                                                      \
    QString className() const override { return QStringLiteral(#ClassName); }                               \
    const TPropList &properties() const override { return staticProperties(); }                             \
    static const TPropList &staticProperties();                                                              \
                                                                                                             \
private:

// ---- template implementation ----

template<class C, class G, class S>
TPropList &TPropList::ordinal(const QString &name, TPropKind kind, const QString &typeName, G get, S set,
                              std::optional<qint64> def, qint64 min, qint64 max, const QStringList &members)
{
    TPropInfo info;
    info.name = name;
    info.kind = kind;
    info.typeName = typeName;
    info.minValue = min;
    info.maxValue = max;
    info.defaultValue = def;
    info.members = members;
    info.getOrdinal = [get](const TSrObject &o) {
        return static_cast<qint64>(std::invoke(get, static_cast<const C &>(o)));
    };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
        info.setOrdinal = [set](TSrObject &o, qint64 v) { std::invoke(set, static_cast<C &>(o), v); };
    }
    return add(std::move(info));
}

template<class C, class G, class S>
TPropList &TPropList::integer(const QString &name, G get, S set, std::optional<qint64> def, qint64 min,
                              qint64 max, const QString &typeName)
{
    return ordinal<C>(name, TPropKind::Integer, typeName, get, set, def, min, max, {});
}

template<class C, class G, class S>
TPropList &TPropList::color(const QString &name, G get, S set, std::optional<qint64> def)
{
    return ordinal<C>(name, TPropKind::Integer, QStringLiteral("TColor"), get, set, def, INT32_MIN, INT32_MAX,
                      {});
}

template<class C, class G, class S>
TPropList &TPropList::boolean(const QString &name, G get, S set, std::optional<bool> def)
{
    std::optional<qint64> d;
    if (def)
        d = *def ? 1 : 0;
    return ordinal<C>(name, TPropKind::Boolean, QStringLiteral("Boolean"), get, set, d, 0, 1,
                      {QStringLiteral("False"), QStringLiteral("True")});
}

template<class C, class G, class S>
TPropList &TPropList::enumeration(const QString &name, const QString &typeName, const QStringList &members,
                                  G get, S set, std::optional<qint64> def)
{
    return ordinal<C>(name, TPropKind::Enumeration, typeName, get, set, def, 0, members.size() - 1, members);
}

template<class C, class G, class S>
TPropList &TPropList::set(const QString &name, const QString &typeName, const QStringList &members, G get,
                          S set, std::optional<qint64> def)
{
    const qint64 max = members.size() >= 32 ? 0xFFFFFFFFLL : ((1LL << members.size()) - 1);
    return ordinal<C>(name, TPropKind::Set, typeName, get, set, def, 0, max, members);
}

template<class C, class G, class S>
TPropList &TPropList::real(const QString &name, G get, S set, const QString &typeName)
{
    TPropInfo info;
    info.name = name;
    info.kind = TPropKind::Float;
    info.typeName = typeName;
    info.getFloat = [get](const TSrObject &o) {
        return static_cast<double>(std::invoke(get, static_cast<const C &>(o)));
    };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
        info.setFloat = [set](TSrObject &o, double v) { std::invoke(set, static_cast<C &>(o), v); };
    }
    return add(std::move(info));
}

template<class C, class G, class S>
TPropList &TPropList::string(const QString &name, G get, S set)
{
    TPropInfo info;
    info.name = name;
    info.kind = TPropKind::String;
    info.typeName = QStringLiteral("String");
    info.getString = [get](const TSrObject &o) { return QString(std::invoke(get, static_cast<const C &>(o))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
        info.setString = [set](TSrObject &o, const QString &v) { std::invoke(set, static_cast<C &>(o), v); };
    }
    return add(std::move(info));
}

template<class C, class G>
TPropList &TPropList::object(const QString &name, G get, bool writable)
{
    TPropInfo info;
    info.name = name;
    info.kind = TPropKind::Object;
    info.typeName = QStringLiteral("Object");
    info.getObject = [get](const TSrObject &o) -> TSrObject * {
        return std::invoke(get, const_cast<C &>(static_cast<const C &>(o)));
    };
    info.objectWritable = writable;
    return add(std::move(info));
}

template<class C, class P>
TPropList &TPropList::storedIf(P predicate)
{
    if (!m_items.empty())
        m_items.back().stored = [predicate](const TSrObject &o) {
            return std::invoke(predicate, static_cast<const C &>(o));
        };
    return *this;
}
