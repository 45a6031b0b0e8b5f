/*
 * Holds a font in the form the configuration files keep it (height, style bits, pitch, quality)
 * and turns it into a QFont. Every setter and Assign go through changed, which drops the cached
 * QFont before calling OnChange, so cachedQFont rebuilds lazily after any real change. Size is a
 * second view of Height, converted to points. InstalledFamily maps the stored family name to one
 * installed on this system and remembers each answer.
 */
#include "TSrFont.h"

#include "SrColor.h"

#include <QFontDatabase>
#include <QHash>

#include <cmath>

namespace {
// Multiplies and divides with rounding to the nearest, halves away from zero.
int mulDiv(int a, int b, int c)
{
    // For example, mulDiv(5, 3, 2) is lround(7.5) = 8, and mulDiv(-5, 3, 2) is -8.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}
} // namespace

const TPropList &TSrFont::staticProperties()
{
    using C = TSrFont;
    // Charset is limited to 0..255. Orientation, Pitch and Quality declare defaults, while Height,
    // Size and Color declare none.
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .integer<C>(
                "Charset", &C::Charset, [](C &c, qint64 v) { c.SetCharset(int(v)); }, std::nullopt, 0, 255,
                "TFontCharset")
            .color<C>("Color", &C::Color, [](C &c, qint64 v) { c.SetColor(qint32(v)); })
            .integer<C>("Height", &C::Height, [](C &c, qint64 v) { c.SetHeight(int(v)); })
            .string<C>("Name", &C::Name, [](C &c, const QString &v) { c.SetName(v); })
            .integer<C>(
                "Orientation", &C::Orientation, [](C &c, qint64 v) { c.SetOrientation(int(v)); }, 0)
            .enumeration<C>(
                "Pitch", "TFontPitch", {"fpDefault", "fpVariable", "fpFixed"},
                [](const C &c) { return int(c.Pitch()); }, [](C &c, qint64 v) { c.SetPitch(TFontPitch(v)); },
                fpDefault)
            .integer<C>("Size", &C::Size, [](C &c, qint64 v) { c.SetSize(int(v)); })
            .notStored()
            .set<C>("Style", "TFontStyles", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &C::Style,
                    [](C &c, qint64 v) { c.SetStyle(quint32(v)); })
            .enumeration<C>(
                "Quality", "TFontQuality",
                {"fqDefault", "fqDraft", "fqProof", "fqNonAntialiased", "fqAntialiased", "fqClearType",
                 "fqClearTypeNatural"},
                [](const C &c) { return int(c.Quality()); },
                [](C &c, qint64 v) { c.SetQuality(TFontQuality(v)); }, fqDefault);
    return list;
}

TSrFont::TSrFont() = default;

void TSrFont::changed()
{
    // The cache is cleared before OnChange, so a handler that asks cachedQFont gets the new font.
    m_cached.reset();
    if (OnChange)
        OnChange();
}

void TSrFont::SetCharset(int v)
{
    if (v != m_charset) {
        m_charset = v;
        changed();
    }
}

void TSrFont::SetColor(qint32 v)
{
    if (v != m_color) {
        m_color = v;
        changed();
    }
}

void TSrFont::SetHeight(int v)
{
    if (v != m_height) {
        m_height = v;
        changed();
    }
}

void TSrFont::SetName(const QString &v)
{
    if (v != m_name) {
        m_name = v;
        changed();
    }
}

void TSrFont::SetOrientation(int v)
{
    if (v != m_orientation) {
        m_orientation = v;
        changed();
    }
}

void TSrFont::SetPitch(TFontPitch v)
{
    if (v != m_pitch) {
        m_pitch = v;
        changed();
    }
}

int TSrFont::Size() const
{
    // The sign is flipped: a negative Height gives a positive Size, and a positive Height gives a
    // negative one.
    return -mulDiv(m_height, 72, kPixelsPerInch);
}

void TSrFont::SetSize(int points)
{
    // Goes through SetHeight, so a point size that rounds to the current height notifies nothing.
    SetHeight(-mulDiv(points, kPixelsPerInch, 72));
}

void TSrFont::SetStyle(quint32 v)
{
    if (v != m_style) {
        m_style = v;
        changed();
    }
}

void TSrFont::SetQuality(TFontQuality v)
{
    if (v != m_quality) {
        m_quality = v;
        changed();
    }
}

void TSrFont::Assign(const TSrFont &o)
{
    // Equal fonts cause no notification; otherwise all eight fields are copied before the single
    // changed call.
    if (*this == o)
        return;
    m_charset = o.m_charset;
    m_color = o.m_color;
    m_height = o.m_height;
    m_name = o.m_name;
    m_orientation = o.m_orientation;
    m_pitch = o.m_pitch;
    m_style = o.m_style;
    m_quality = o.m_quality;
    changed();
}

bool TSrFont::operator==(const TSrFont &o) const
{
    return m_charset == o.m_charset && m_color == o.m_color && m_height == o.m_height && m_name == o.m_name &&
           m_orientation == o.m_orientation && m_pitch == o.m_pitch && m_style == o.m_style &&
           m_quality == o.m_quality;
}

QFont TSrFont::toQFont() const
{
    QFont f;
    f.setFamily(InstalledFamily(m_name));
    // A Height of 0 keeps QFont's default size; otherwise the magnitude is used as the pixel size,
    // so -16 and 16 both give 16 pixels.
    if (m_height != 0)
        f.setPixelSize(std::abs(m_height));
    f.setBold(HasStyle(fsBold));
    f.setItalic(HasStyle(fsItalic));
    f.setUnderline(HasStyle(fsUnderline));
    f.setStrikeOut(HasStyle(fsStrikeOut));
    // Only fpFixed changes the QFont; fpDefault and fpVariable leave Qt's choice.
    if (m_pitch == fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    }
    // fqDefault and fqProof fall to the default case and keep Qt's default antialiasing strategy.
    switch (m_quality) {
    case fqNonAntialiased:
    case fqDraft:
        f.setStyleStrategy(QFont::NoAntialias);
        break;
    case fqAntialiased:
    case fqClearType:
    case fqClearTypeNatural:
        f.setStyleStrategy(QFont::PreferAntialias);
        break;
    default:
        break;
    }
    return f;
}

const QFont &TSrFont::cachedQFont() const
{
    // The returned reference stays valid only until the next change, which resets the cached
    // value.
    if (!m_cached)
        m_cached = toQFont();
    return *m_cached;
}

QString TSrFont::InstalledFamily(const QString &name)
{
    static QHash<QString, QString> known;
    // Names are cached trimmed and in lower case, so " Arial" and "arial" share one entry, kept
    // for the life of the process.
    const QString key = name.trimmed().toLower();
    const auto hit = known.constFind(key);
    if (hit != known.constEnd())
        return *hit;

    const QStringList installed = QFontDatabase::families();
    auto installedName = [&installed](const QString &family) {
        for (const QString &f : installed)
            if (f.compare(family, Qt::CaseInsensitive) == 0)
                return f;
        return QString();
    };
    // An exact installed match, ignoring case, wins; an empty name goes straight to the
    // substitutes.
    QString family = key.isEmpty() ? QString() : installedName(name.trimmed());
    if (family.isEmpty()) {
        static const QStringList mono = {QStringLiteral("courier"),        QStringLiteral("consolas"),
                                         QStringLiteral("lucida console"), QStringLiteral("fixedsys"),
                                         QStringLiteral("terminal"),       QStringLiteral("mono")};
        static const QStringList serif = {QStringLiteral("times"),   QStringLiteral("georgia"),
                                          QStringLiteral("serif"),   QStringLiteral("garamond"),
                                          QStringLiteral("cambria"), QStringLiteral("book antiqua")};
        auto any = [&key](const QStringList &words) {
            for (const QString &w : words)
                if (key.contains(w) && !(w == QLatin1String("serif") && key.contains(QLatin1String("sans"))))
                    return true;
            return false;
        };
        QStringList candidates;
        // Mono is tested before serif, so a name holding words from both lists gets a monospaced
        // substitute.
        if (any(mono))
            candidates = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                          QStringLiteral("Noto Mono"), QStringLiteral("FreeMono")};
        else if (any(serif))
            candidates = {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"),
                          QStringLiteral("Noto Serif"), QStringLiteral("FreeSerif")};
        else if (key.contains(QLatin1String("arial")) || key.contains(QLatin1String("helvetica")))
            candidates = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")};
        else
            candidates = {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")};
        // The first installed candidate wins; for example, "Courier New" takes DejaVu Sans Mono
        // when that is installed, else Liberation Mono.
        for (const QString &c : candidates) {
            family = installedName(c);
            if (!family.isEmpty())
                break;
        }
        // With no candidate installed, the system's general font family is used.
        if (family.isEmpty())
            family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    // Substituted answers are cached too, so the font database is searched once per distinct key.
    known.insert(key, family);
    return family;
}
