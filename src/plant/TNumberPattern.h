#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Number patterns of the kind "0.00" used for hour values and display shapes: "0" is a digit that is
// always shown, "#" a digit shown only when significant, "." marks the decimal separator, "," asks
// for thousands grouping; text in single or double quotes and any other character is copied as it
// stands (literals met before the first digit placeholder in front of the number, all others
// behind it). Up to three sections separated by ";" serve positive, negative and zero values. Texts use
// the fixed Russian locale (decimal comma, non-breaking space between groups); ties round away from
// zero on the 15 significant digits of a double. A NaN or infinity gives "---".
namespace TNumberPattern {
// The text of one value; the pattern is taken apart for this call (see Compiled for many values).
QString format(const QString &pattern, double value);

// What a pattern's section asks for, for formatters of their own that must agree with format().
struct Layout
{
    int intZeros = 0;   // "0" before the decimal point
    int fracZeros = 0;  // up to the last "0" after it
    int fracDigits = 0; // "0" and "#" after it
    bool grouping = false;
    bool hasPoint = false;
    bool hasDigits = false;
    QString prefix, suffix; // literals before the first digit placeholder, and all others
};
// The pattern's sections: split at ";" outside quotes.
QStringList sections(const QString &pattern);
Layout analyse(const QString &section);

// A pattern taken apart once. format() renders through it, and the reports, which print a view's
// pattern in tens of thousands of cells, keep one per pattern: both give the same text because there is
// one renderer.
class Compiled
{
public:
    explicit Compiled(const QString &pattern = QString());

    const QString &Pattern() const { return m_pattern; }
    QString Format(double value) const;

private:
    struct Section
    {
        bool empty = true; // the general number form
        Layout layout;
    };
    QString render(const Section &s, double value, bool withSign) const;

    QString m_pattern;
    std::vector<Section> m_sections;
    QString m_point, m_group;
};
} // namespace TNumberPattern
