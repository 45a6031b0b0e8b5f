/*
 * Converts configuration property values to and from text. Floats go through SrFloatToStr and
 * SrStrToFloat, whose separator is the system locale's unless a test has set one. Ordinals go
 * through SrStrToOrdinal and the property's range check. String properties named password pass
 * through SrEncryptString and SrDecryptString only when forFile is set. The TPropInfo getters and
 * setters are optional: a missing getter gives empty text and a missing setter makes the write
 * fail. SrScalarIsWritten and SrWrittenObject decide which properties a file writer emits.
 */
#include "SrPropText.h"

#include "SrEncrypt.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
// The override lives in a function-local static, and a null QChar means no override is set.
QChar &testSeparator()
{
    static QChar sep;
    return sep;
}
} // namespace

QChar SrDecimalSeparator()
{
    if (!testSeparator().isNull())
        return testSeparator();
    const QString sep = QLocale::system().decimalPoint();
    // An empty locale separator falls back to '.'.
    return sep.isEmpty() ? QChar('.') : sep.front();
}

void SrSetDecimalSeparatorForTests(QChar separator)
{
    testSeparator() = separator;
}

QString SrFloatToStr(double value, QChar sep)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits, rounded once by the C library.
    char buf[40];
    // %.14e gives one digit before the point and 14 after, 15 significant digits in all. For
    // 1234.5, buf is "1.23450000000000e+03", digits becomes "12345" once the zeros are trimmed,
    // and exp is 3, which gives "1234", the separator and "5".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    QString digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.append(QLatin1Char(*p));
    // p stops at 'e', so atoi reads the signed exponent after it.
    const int exp = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out = value < 0 ? QStringLiteral("-") : QString();
    // Scientific notation is used for exp of 15 or more and below -4. 1e20 gives digits "1" and
    // the output "1E20"; 1.5e-7 gives "1", the separator and "5E-7".
    if (exp >= 15 || exp < -4) {
        out += digits.front();
        if (digits.size() > 1)
            out += sep + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exp);
    } else if (exp >= 0) {
        if (digits.size() <= exp + 1) {
            // An integer with fewer significant digits than places: 1200 has digits "12" and exp
            // 3, so two zeros are appended.
            out += digits + QString(exp + 1 - digits.size(), QLatin1Char('0'));
        } else {
            out += digits.left(exp + 1) + sep + digits.mid(exp + 1);
        }
    } else {
        // 0.00125 has exp -3 and digits "125", which gives "0", the separator, "00" and "125".
        out += QLatin1Char('0') + sep + QString(-exp - 1, QLatin1Char('0')) + digits;
    }
    return out;
}

QString SrFloatToStr(double value)
{
    return SrFloatToStr(value, SrDecimalSeparator());
}

bool SrStrToFloat(const QString &text, double *value, QChar sep)
{
    // The accepted text is rebuilt in C-locale form in ascii, so QLocale::c parses it whatever
    // separator it had.
    const QString t = text.trimmed();
    QByteArray ascii;
    ascii.reserve(t.size());
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ascii.append(static_cast<char>(t[i++].unicode()));
    int mantissaDigits = 0;
    while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
        ascii.append(static_cast<char>(t[i++].unicode()));
        ++mantissaDigits;
    }
    // Stored floats carry no digit grouping, so either separator can only be the decimal one: a file
    // written under a desktop with the other separator reads the same.
    if (i < n && (t[i] == sep || t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        ascii.append('.');
        ++i;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            ascii.append(static_cast<char>(t[i++].unicode()));
            ++mantissaDigits;
        }
    }
    // At least one digit before or after the separator is required. "." or "-" alone fails, while
    // ".5" and "5." pass.
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        ascii.append('e');
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii.append(static_cast<char>(t[i++].unicode()));
        int expDigits = 0;
        while (i < n && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9')) {
            ascii.append(static_cast<char>(t[i++].unicode()));
            ++expDigits;
        }
        // An 'E' without digits fails, as in "1E" or "1E+".
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(QString::fromLatin1(ascii), &ok);
    // Values outside the double range, such as 1E400, are rejected here, and *value stays
    // untouched.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool SrStrToFloat(const QString &text, double *value)
{
    return SrStrToFloat(text, value, SrDecimalSeparator());
}

bool SrStrToOrdinal(const QString &text, qint64 *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only an optional leading sign and digits pass. toLongLong then rejects a bare sign and
    // values outside the qint64 range.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    return true;
}

bool SrIsScalarKind(TPropKind kind)
{
    return IsOrdinalKind(kind) || kind == TPropKind::Float || kind == TPropKind::String;
}

QString SrGetPropText(const TSrObject &object, const TPropInfo &prop, bool forFile)
{
    if (prop.isOrdinal())
        return prop.getOrdinal ? QString::number(prop.getOrdinal(object)) : QString();
    if (prop.kind == TPropKind::Float)
        return prop.getFloat ? SrFloatToStr(prop.getFloat(object)) : QString();
    if (prop.kind == TPropKind::String) {
        if (!prop.getString)
            return QString();
        const QString s = prop.getString(object);
        // Encryption applies only when writing a file; with forFile false, as the editor calls it,
        // the plain text is returned.
        return forFile && IsEncryptedString(&object, prop.name) ? SrEncryptString(s) : s;
    }
    return QString();
}

bool SrSetPropText(TSrObject &object, const TPropInfo &prop, const QString &text, bool forFile)
{
    try {
        if (prop.isOrdinal()) {
            qint64 v = 0;
            // The range check runs before the setter, so an out-of-range value never reaches the
            // object.
            if (!prop.setOrdinal || !SrStrToOrdinal(text, &v) || !prop.inRange(v))
                return false;
            prop.setOrdinal(object, v);
            return true;
        }
        if (prop.kind == TPropKind::Float) {
            double v = 0;
            if (!prop.setFloat || !SrStrToFloat(text, &v))
                return false;
            prop.setFloat(object, v);
            return true;
        }
        if (prop.kind == TPropKind::String) {
            if (!prop.setString)
                return false;
            prop.setString(object,
                           forFile && IsEncryptedString(&object, prop.name) ? SrDecryptString(text) : text);
            return true;
        }
    } catch (...) {
        // A setter that refuses a value leaves the property as it was; the rest of the file still loads.
    }
    return false;
}

bool SrScalarIsWritten(const TSrObject &object, const TPropInfo &prop, bool noDefaults)
{
    if (prop.isOrdinal()) {
        if (!prop.getOrdinal || !prop.isStored(object))
            return false;
        // With noDefaults, an ordinal equal to its declared default is skipped. One without a
        // declared default is written whenever it is stored.
        return !(noDefaults && prop.defaultValue && *prop.defaultValue == prop.getOrdinal(object));
    }
    if (prop.kind == TPropKind::Float)
        return static_cast<bool>(prop.getFloat);
    if (prop.kind == TPropKind::String)
        return static_cast<bool>(prop.getString);
    return false;
}

TSrObject *SrWrittenObject(const TSrObject &object, const TPropInfo &prop)
{
    // Returns null for non-object kinds and for properties that are unreadable, not writable or
    // not stored. Otherwise it returns what the getter gives, which may itself be null.
    if (prop.kind != TPropKind::Object || !prop.getObject || !prop.objectWritable || !prop.isStored(object))
        return nullptr;
    return prop.getObject(object);
}
