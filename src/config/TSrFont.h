#pragma once

#include "TSrCollection.h" // SR_CLASS

#include <QFont>

#include <functional>
#include <optional>

// Font as the configuration files keep it: Charset, Color, Height, Name, Orientation, Pitch, Size
// (not stored; derived from Height at 96 pixels per inch), Style, Quality. A negative Height is the
// character height in pixels, a positive one the cell height.
class TSrFont : public TSrObject
{
    SR_CLASS(TSrFont)
public:
    enum TFontPitch { fpDefault, fpVariable, fpFixed };
    enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
    enum TFontQuality {
        fqDefault,
        fqDraft,
        fqProof,
        fqNonAntialiased,
        fqAntialiased,
        fqClearType,
        fqClearTypeNatural
    };

    static constexpr int kPixelsPerInch = 96;
    // Defaults of a font nobody configured: the desktop font of the installation.
    static constexpr int kDefaultCharset = 1;          // DEFAULT_CHARSET
    static constexpr qint32 kDefaultColor = -16777208; // system colour "window text"
    static constexpr int kDefaultHeight = -12;         // 9 points
    static QString defaultName() { return QStringLiteral("DejaVu Sans"); }

    TSrFont();

    int Charset() const { return m_charset; }
    void SetCharset(int v);
    qint32 Color() const { return m_color; }
    void SetColor(qint32 v);
    int Height() const { return m_height; }
    void SetHeight(int v);
    QString Name() const { return m_name; }
    void SetName(const QString &v);
    int Orientation() const { return m_orientation; }
    void SetOrientation(int v);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch v);
    int Size() const;
    void SetSize(int points);
    quint32 Style() const { return m_style; } // bit n: TFontStyle n
    void SetStyle(quint32 v);
    bool HasStyle(TFontStyle s) const { return (m_style >> s) & 1u; }
    TFontQuality Quality() const { return m_quality; }
    void SetQuality(TFontQuality v);

    void Assign(const TSrFont &other);
    bool operator==(const TSrFont &other) const;

    // The font for Qt's widgets and painters (face, pixel height, style, pitch, antialiasing). A face
    // that is not installed here maps to an installed family of its kind (InstalledFamily); the stored
    // Name and Charset stay as they were, so the file keeps them when it is written back.
    QFont toQFont() const;
    // Same, computed once per change of the font: for painters that set the font on every draw.
    const QFont &cachedQFont() const;

    // An installed family for a face name of files written on other desktops ("MS Sans Serif",
    // "Times New Roman", "Courier New", ...): the name itself when installed, else a family of the same
    // kind (sans, serif, monospace), else the desktop's general font.
    static QString InstalledFamily(const QString &name);

    // Called after any change, so that an owner can repaint.
    std::function<void()> OnChange;

private:
    void changed();

    int m_charset = kDefaultCharset;
    qint32 m_color = kDefaultColor;
    int m_height = kDefaultHeight;
    QString m_name = defaultName();
    int m_orientation = 0;
    TFontPitch m_pitch = fpDefault;
    quint32 m_style = 0;
    TFontQuality m_quality = fqDefault;
    mutable std::optional<QFont> m_cached;
};
