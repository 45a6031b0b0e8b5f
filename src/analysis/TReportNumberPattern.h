#pragma once

#include <QString>

#include <vector>

// A view's number pattern taken apart once, for reports that print it in tens of thousands of cells.
// Format gives exactly the text of TNumberPattern::format(pattern, value): the same sections, digit
// placeholders, literals, grouping and rounding (half away from zero on the 15 significant digits of
// the double), without splitting the pattern and building digit strings anew for every value. The
// rare cases it does not take on itself (a section with the general number form, magnitudes far
// beyond what a plant weighs) are handed to TNumberPattern::format.
class TReportNumberPattern
{
public:
    explicit TReportNumberPattern(const QString &pattern = QString());

    const QString &Pattern() const { return m_pattern; }
    QString Format(double value) const;

private:
    struct Section
    {
        bool empty = true;
        bool hasDigits = false;
        bool grouping = false;
        int intZeros = 0;   // "0" before the decimal point
        int fracZeros = 0;  // up to the last "0" after it
        int fracDigits = 0; // "0" and "#" after it
        QString prefix, suffix;
    };
    static Section compile(const QString &section);
    QString render(const Section &s, double value, bool withSign) const;

    QString m_pattern;
    std::vector<Section> m_sections;
    QString m_point, m_group;
};
