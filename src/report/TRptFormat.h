#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Display formats of report texts, in the notation report templates have always used.
namespace TRptFormat {
// Date-time pattern: d, dd (day), m, mm (month; minutes right after h or hh), mmm (short month name),
// mmmm (month name as after a day number: "марта"), yy, yyyy, h, hh, n, nn (minutes), s, ss; text in
// quotes and other characters are copied.
QString FormatDateTime(const QString &pattern, const QDateTime &value);
// Number pattern "0", "0.00", "#,##0.0": the digits after the point give the decimals, "," asks for
// groups of thousands. Decimal comma and a non-breaking space between groups, as Russian writes them.
// An empty pattern gives the shortest form with up to 15 significant digits.
QString FormatNumber(const QString &pattern, double value);
// A value as a text takes it: numbers and date-times through the pattern when there is one.
QString FormatValue(const QString &pattern, const QVariant &value);
// Reads back a text that shows a plain number ("12,50", "-1 234.5", "0"): true with the value and the
// number of decimals shown. Texts with anything else (units, colons, letters) are not numbers.
bool ParseNumber(const QString &text, double *value, int *decimals);
// Reads back a duration as the hour values print it: "1д 2:03:04", "2:03:04" or "03:04" (minutes and
// seconds). True with the whole number of seconds; any other text is not a duration.
bool ParseDuration(const QString &text, quint32 *seconds);
} // namespace TRptFormat
