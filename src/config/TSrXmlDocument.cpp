/*
 * Converts between bytes and the TXmlElement tree. parse decodes a Windows-1251 document itself
 * and otherwise leaves decoding to QXmlStreamReader. It then builds the tree with a stack of open
 * elements while limiting depth and element count. serialize writes the declaration and the tree
 * into one string, with escape handling markup characters. encode then turns that string into
 * bytes for the chosen codec, writing character references for characters the codec cannot hold.
 */
#include "TSrXmlDocument.h"

#include "SrTextCodec.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <vector>

namespace {
// The encoding named by the XML declaration, or an empty text.
QString declaredEncoding(const QByteArray &bytes)
{
    // Only the first 512 bytes are examined; a declaration reaching past them yields no encoding.
    QByteArray head = bytes.left(512);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    if (!head.startsWith("<?xml"))
        return QString();
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return QString();
    // The name must be quoted with either quote sign; a name with other characters does not match
    // and gives an empty text.
    static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const auto m = re.match(QString::fromLatin1(head.left(end)));
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isCp1251Name(const QString &name)
{
    // Example: "CP1251" lowers to "cp1251" and matches.
    const QString n = name.toLower();
    return n == QLatin1String("windows-1251") || n == QLatin1String("cp1251") ||
           n == QLatin1String("x-cp1251");
}

enum class OutCodec { Cp1251, Utf8, Utf16, Latin1, Ascii };

bool outCodecFor(const QString &name, OutCodec *codec)
{
    // Names are compared in lower case, so "UTF-8" and "utf-8" both choose Utf8; any unlisted name
    // returns false and makes serialize fail.
    const QString n = name.toLower();
    if (isCp1251Name(n))
        *codec = OutCodec::Cp1251;
    else if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        *codec = OutCodec::Utf8;
    else if (n == QLatin1String("utf-16"))
        *codec = OutCodec::Utf16;
    else if (n == QLatin1String("iso-8859-1") || n == QLatin1String("latin1") ||
             n == QLatin1String("latin-1"))
        *codec = OutCodec::Latin1;
    else if (n == QLatin1String("us-ascii") || n == QLatin1String("ascii"))
        *codec = OutCodec::Ascii;
    else
        return false;
    return true;
}

bool isXmlChar(char32_t c)
{
    // These are the XML 1.0 Char ranges: control characters other than tab, LF and CR, lone
    // surrogates, U+FFFE and U+FFFF are excluded.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Calls f for every code point; a lone surrogate is reported as U+FFFD.
template<class F> void forEachCodePoint(const QString &s, F f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        // A high surrogate followed by a low one becomes one code point, and the loop skips the
        // low half.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        f(c);
    }
}

void appendCodePoint(QString &out, char32_t c)
{
    // Code points above U+FFFF are written back as a surrogate pair.
    if (c > 0xFFFF) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(static_cast<char16_t>(c));
    }
}

QString escape(const QString &s, bool attribute)
{
    QString out;
    out.reserve(s.size());
    forEachCodePoint(s, [&](char32_t c) {
        // Characters that XML cannot carry are replaced before the switch, so U+FFFD goes through
        // the default case.
        if (!isXmlChar(c))
            c = 0xFFFD;
        switch (c) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            // Quotes, LF and tab are escaped only in attributes, where a quote would end the value
            // and parsers normalize whitespace to spaces. CR is escaped everywhere because parsers
            // turn CR LF into LF.
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            appendCodePoint(out, c);
        }
    });
    return out;
}

void writeElement(const TXmlElement &e, int level, QString &out)
{
    const QString indent(level, QLatin1Char('\t'));
    out += indent + QLatin1Char('<') + e.name();
    for (const auto &[name, value] : e.attributes())
        out += QLatin1Char(' ') + name + QLatin1String("=\"") + escape(value, true) + QLatin1Char('"');
    // An element with no children and no text is written as a self-closed tag.
    if (e.children().empty() && e.text().isEmpty()) {
        out += QLatin1String("/>\r\n");
        return;
    }
    // Text goes right after the start tag, before any children.
    out += QLatin1Char('>') + escape(e.text(), false);
    if (e.children().empty()) {
        out += QLatin1String("</") + e.name() + QLatin1String(">\r\n");
        return;
    }
    // Children go on their own lines, one tab deeper, and the end tag returns to this element's
    // indentation.
    out += QLatin1String("\r\n");
    for (const auto &child : e.children())
        writeElement(*child, level + 1, out);
    out += indent + QLatin1String("</") + e.name() + QLatin1String(">\r\n");
}

QByteArray encode(const QString &text, OutCodec codec)
{
    if (codec == OutCodec::Utf8)
        return text.toUtf8();
    if (codec == OutCodec::Utf16)
        return SrEncodeText(text, TTextEncoding::Utf16LE);
    QByteArray out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        // b stays -1 when the single-byte codec has no byte for the code point; any negative
        // result of SrCp1251Byte is treated the same way.
        int b = -1;
        if (codec == OutCodec::Cp1251)
            b = SrCp1251Byte(c);
        else if (c < (codec == OutCodec::Latin1 ? 0x100u : 0x80u))
            b = static_cast<int>(c);
        if (b >= 0)
            out.append(static_cast<char>(b));
        else
            out += "&#" + QByteArray::number(static_cast<quint32>(c)) + ';';
    });
    return out;
}
} // namespace

std::unique_ptr<TXmlElement> TSrXmlDocument::parse(const QByteArray &bytes, QString *error)
{
    // Windows-1251 is decoded here so that reading it does not depend on the codecs the platform ships.
    QXmlStreamReader reader;
    // Windows-1251 text is decoded to a QString here; every other document goes to the reader as
    // raw bytes.
    if (isCp1251Name(declaredEncoding(bytes)))
        reader.addData(SrFromCp1251(bytes));
    else
        reader.addData(bytes);
    // Names keep any prefix as written, because qualifiedName is used throughout.
    reader.setNamespaceProcessing(false);

    std::unique_ptr<TXmlElement> root;
    std::vector<TXmlElement *> stack;
    qint64 elements = 0;
    QString failure;
    while (!reader.atEnd() && failure.isEmpty()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Depth is checked before an element is created: with 256 elements open, the 257th is
            // refused.
            if (static_cast<int>(stack.size()) >= kMaxDepth) {
                failure = QStringLiteral("Слишком глубокая вложенность элементов");
                break;
            }
            // The count includes the root, so element number 1000001 fails.
            if (++elements > kMaxElements) {
                failure = QStringLiteral("Слишком много элементов");
                break;
            }
            auto element = std::make_unique<TXmlElement>(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                element->setAttribute(a.qualifiedName().toString(), a.value().toString());
            TXmlElement *raw = element.get();
            if (stack.empty())
                root = std::move(element);
            else
                stack.back()->addChild(std::move(element));
            // The raw pointers on the stack stay valid because moving the unique_ptr into root or
            // a child list does not move the element itself.
            stack.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!stack.empty())
                stack.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Character data outside any element is dropped. Text split over several tokens,
            // including whitespace between children, is concatenated into the open element's text.
            if (!stack.empty())
                stack.back()->appendText(reader.text());
            break;
        default:
            break;
        }
    }
    // A limit failure takes precedence over the reader's own error.
    if (failure.isEmpty() && reader.hasError()) {
        // The reader's own texts are English and name the markup's grammar: the operator gets what
        // went wrong and where.
        switch (reader.error()) {
        case QXmlStreamReader::PrematureEndOfDocumentError:
            failure = QStringLiteral("Файл обрывается до конца разметки");
            break;
        case QXmlStreamReader::UnexpectedElementError:
            failure = QStringLiteral("Неожиданный элемент разметки");
            break;
        default:
            failure = QStringLiteral("Нарушена разметка");
            break;
        }
    }
    // This covers input that the reader finished without an error yet without any element.
    if (failure.isEmpty() && !root)
        failure = QStringLiteral("Нет корневого элемента");
    if (!failure.isEmpty()) {
        // The position is where the reader stopped; for a limit failure, that is at the refused
        // start tag.
        if (error)
            *error = failure + QStringLiteral(" (строка %1, позиция %2)")
                                   .arg(reader.lineNumber())
                                   .arg(reader.columnNumber());
        return nullptr;
    }
    return root;
}

bool TSrXmlDocument::serialize(const TXmlElement &root, const QString &encoding, QByteArray *bytes,
                               QString *error)
{
    OutCodec codec;
    if (!outCodecFor(encoding, &codec)) {
        if (error)
            *error = QStringLiteral("Кодировка не поддерживается: ") + encoding;
        return false;
    }
    // The declaration repeats the encoding name exactly as passed, not in its lower-case form.
    QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"") + encoding + QStringLiteral("\"?>\r\n");
    writeElement(root, 0, text);
    *bytes = encode(text, codec);
    return true;
}
