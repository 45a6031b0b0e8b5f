/*
 * Writes a laid-out report as an RTF file in which every item is a frame at a fixed place on its
 * page. Each page becomes a section with zero margins, so a position in millimetres from the page
 * corner becomes twips from the page edge. The font and colour numbers are handed out while the
 * body is written, and the table header is built only afterwards. A Tables object is shared by all
 * pages for this reason. A SharedEdges object is built per page and decides which frame sides each
 * text box draws itself.
 */
#include "TRptExport.h"
#include "TRptText.h"

#include <QBuffer>
#include <QHash>
#include <QSaveFile>

#include <cmath>

namespace {
// There are 1440 twips to an inch and 25.4 mm to an inch. For example, 10 mm is 566.93 twips,
// which rounds to 567.
constexpr double kTwipsPerMm = 1440.0 / 25.4;

int tw(double mm)
{
    return static_cast<int>(std::lround(mm * kTwipsPerMm));
}

// RTF is 7-bit: everything else goes as \uN? with a question mark for readers without Unicode.
QByteArray escape(const QString &text)
{
    QByteArray out;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<short>(u)) + '?';
        }
    }
    return out;
}

class Tables
{
public:
    // A font's number is the order of its first use. ToRtf registers its default family first, so
    // it becomes \f0, which matches \deff0.
    int font(const QString &family)
    {
        auto it = m_fonts.constFind(family);
        if (it != m_fonts.constEnd())
            return *it;
        const int n = static_cast<int>(m_fontOrder.size());
        m_fonts.insert(family, n);
        m_fontOrder.push_back(family);
        return n;
    }
    int color(const QColor &c)
    {
        const QRgb key = c.rgb();
        auto it = m_colors.constFind(key);
        if (it != m_colors.constEnd())
            return *it;
        // The colour table starts with an empty entry, so a colour's index is its position in
        // m_colorOrder plus one. The first colour used becomes \cf1.
        const int n = static_cast<int>(m_colorOrder.size()) + 1; // 0 is the automatic colour
        m_colors.insert(key, n);
        m_colorOrder.push_back(c);
        return n;
    }
    // Fonts and colours are written in the order they were numbered, so each index points to its
    // entry.
    QByteArray header() const
    {
        QByteArray out = "{\\fonttbl";
        for (std::size_t i = 0; i < m_fontOrder.size(); ++i)
            out += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fswiss\\fcharset204 " +
                   escape(m_fontOrder[i]) + ";}";
        out += "}\n{\\colortbl;";
        for (const QColor &c : m_colorOrder)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                   "\\blue" + QByteArray::number(c.blue()) + ';';
        out += "}\n";
        return out;
    }

private:
    QHash<QString, int> m_fonts;
    std::vector<QString> m_fontOrder;
    QHash<QRgb, int> m_colors;
    std::vector<QColor> m_colorOrder;
};

// Two framed boxes side by side both draw the edge they share, and a word processor draws the two
// lines apart. Every shared edge is drawn once: by the box to its left, or the box above it.
class SharedEdges
{
public:
    // Only text boxes are indexed. A right edge is stored by its x and top, and a bottom edge by
    // its y and left, because the box to the right of or below it starts at that same point.
    explicit SharedEdges(const TRptPreparedPage &page)
    {
        for (const TRptItem &item : page.items) {
            if (item.kind != TRptItem::Text)
                continue;
            const QRectF r = item.rect;
            if (item.look->frame & (1u << TRptText::ftRight))
                m_rightEdges.insert(key(r.right(), r.top()), r.bottom());
            if (item.look->frame & (1u << TRptText::ftBottom))
                m_bottomEdges.insert(key(r.bottom(), r.left()), r.right());
        }
    }
    // The sides of item's frame that no neighbour draws already.
    quint32 ownSides(const TRptItem &item) const
    {
        quint32 frame = item.look->frame;
        const QRectF r = item.rect;
        // A left side is dropped only when a box ends exactly at this left edge, starts at the
        // same top, and reaches down to this box's bottom, less 0.1 mm.
        if ((frame & (1u << TRptText::ftLeft)) && covers(m_rightEdges, key(r.left(), r.top()), r.bottom()))
            frame &= ~(1u << TRptText::ftLeft);
        if ((frame & (1u << TRptText::ftTop)) && covers(m_bottomEdges, key(r.top(), r.left()), r.right()))
            frame &= ~(1u << TRptText::ftTop);
        return frame;
    }

private:
    // Positions to a tenth of a millimetre: boxes of one table meet exactly, up to rounding.
    static quint64 key(double along, double from)
    {
        // For example, along 50.0 and from 20.0 give (500 << 32) | 200. Both values are rounded to
        // tenths, so 50.04 and 49.96 give the same key.
        return (static_cast<quint64>(static_cast<quint32>(std::lround(along * 10))) << 32) |
               static_cast<quint32>(std::lround(from * 10));
    }
    static bool covers(const QHash<quint64, double> &edges, quint64 at, double to)
    {
        const auto it = edges.constFind(at);
        // A neighbour shorter than this box by more than 0.1 mm does not cover it, so the box
        // still draws that side in full.
        return it != edges.constEnd() && *it >= to - 0.1;
    }
    QHash<quint64, double> m_rightEdges;  // (x, top) -> bottom
    QHash<quint64, double> m_bottomEdges; // (y, left) -> right
};

// Every item is a frame placed on its page, so the document looks like the printed form.
QByteArray frame(const TRptItem &item, Tables &tables, const QByteArray &content, bool keepEmpty,
                 quint32 sides)
{
    // \absh with a minus sign gives the frame an exact height. A width or height that rounds to 0
    // twips is raised to 1.
    QByteArray out = "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(tw(item.rect.left())) +
                     "\\posy" + QByteArray::number(tw(item.rect.top())) + "\\absw" +
                     QByteArray::number(std::max(tw(item.rect.width()), 1)) + "\\absh-" +
                     QByteArray::number(std::max(tw(item.rect.height()), 1)) + "\\nowrap";
    const QByteArray border = "\\brdrs\\brdrw" + QByteArray::number(std::max(tw(item.look->frameWidth), 1)) +
                              "\\brdrcf" + QByteArray::number(tables.color(item.look->frameColor));
    if (sides & (1u << TRptText::ftLeft))
        out += "\\brdrl" + border;
    if (sides & (1u << TRptText::ftRight))
        out += "\\brdrr" + border;
    if (sides & (1u << TRptText::ftTop))
        out += "\\brdrt" + border;
    if (sides & (1u << TRptText::ftBottom))
        out += "\\brdrb" + border;
    if (item.look->fill)
        out += "\\cbpat" + QByteArray::number(tables.color(*item.look->fill));
    out += item.look->hAlign == TRptText::haRight    ? "\\qr"
           : item.look->hAlign == TRptText::haCenter ? "\\qc"
                                                     : "\\ql";
    // Nothing is emitted for an item with no content unless the caller asks to keep it. In that
    // case an empty text box with no frame and no fill leaves no trace in the file.
    if (content.isEmpty() && !keepEmpty)
        return QByteArray();
    out += ' ' + content + "\\par}\n";
    return out;
}
} // namespace

namespace TRptExport {

QString ToRtf(const TRptPrepared &report, const QString &path)
{
    Tables tables;
    tables.font(QStringLiteral("DejaVu Sans"));
    QByteArray body;
    for (std::size_t p = 0; p < report.pages.size(); ++p) {
        const TRptPreparedPage &page = report.pages[p];
        // Each page after the first starts a new section on a new page, and each section carries
        // its own page size.
        body += p == 0 ? "\\sectd" : "\\sect\\sectd\\sbkpage";
        body += "\\pgwsxn" + QByteArray::number(tw(page.sizeMm.width())) + "\\pghsxn" +
                QByteArray::number(tw(page.sizeMm.height())) +
                (page.sizeMm.width() > page.sizeMm.height() ? "\\lndscpsxn" : "") +
                "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n";
        const SharedEdges shared(page);
        for (const TRptItem &item : page.items) {
            switch (item.kind) {
            case TRptItem::Text: {
                // RTF font sizes are in half points, so 10.5 pt becomes \fs21.
                QByteArray run =
                    "\\f" + QByteArray::number(tables.font(item.look->fontFamily)) + "\\fs" +
                    QByteArray::number(static_cast<int>(std::lround(item.look->fontPoints * 2))) + "\\cf" +
                    QByteArray::number(tables.color(item.look->textColor));
                if (item.look->bold)
                    run += "\\b";
                if (item.look->italic)
                    run += "\\i";
                if (item.look->underline)
                    run += "\\ul";
                const QByteArray content =
                    item.text.isEmpty() ? QByteArray() : "{" + run + ' ' + escape(item.text) + '}';
                // An empty text box is still written when it has a frame or a fill, so an empty
                // table cell keeps its borders and background.
                body += frame(item, tables, content, item.look->frame != 0 || item.look->fill.has_value(),
                              shared.ownSides(item));
                break;
            }
            case TRptItem::Line: {
                // A rule drawn as the edge of an empty frame.
                TRptItem edge = item;
                edge.rect = item.rect.normalized();
                // A rule narrower than it is tall is vertical and drawn as a left border. Any
                // other rule, including a square one, is drawn as a top border. Its frame is made
                // at least 0.5 mm thick so that it has a size.
                const bool vertical = edge.rect.width() < edge.rect.height();
                edge.EditLook().frame = 1u << (vertical ? TRptText::ftLeft : TRptText::ftTop);
                if (vertical)
                    edge.rect.setWidth(std::max(edge.rect.width(), 0.5));
                else
                    edge.rect.setHeight(std::max(edge.rect.height(), 0.5));
                // The frame needs a paragraph to exist, and the 1-point font keeps that paragraph
                // from adding height.
                body += frame(edge, tables, QByteArray("{\\fs2 }"), true, edge.look->frame);
                break;
            }
            case TRptItem::Picture: {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // An image that cannot be encoded as PNG is left out, with no error.
                if (!item.look->image.save(&buffer, "PNG"))
                    break;
                // \picw and \pich take the image size in pixels, while the goal sizes give the
                // printed size in twips. The PNG bytes are written as hex.
                const QByteArray pict = "{\\pict\\pngblip\\picw" +
                                        QByteArray::number(item.look->image.width()) + "\\pich" +
                                        QByteArray::number(item.look->image.height()) + "\\picwgoal" +
                                        QByteArray::number(tw(item.rect.width())) + "\\pichgoal" +
                                        QByteArray::number(tw(item.rect.height())) + ' ' + png.toHex() + '}';
                body += frame(item, tables, pict, true, item.look->frame);
                break;
            }
            }
        }
    }
    // The header is built after the body on purpose, because writing the body is what fills the
    // font and colour tables.
    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n" + tables.header() + body + "}\n";
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(doc) != doc.size() || !file.commit())
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    return QString();
}

} // namespace TRptExport
