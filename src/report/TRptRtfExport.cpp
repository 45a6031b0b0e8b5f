#include "TRptExport.h"
#include "TRptText.h"

#include <QBuffer>
#include <QHash>
#include <QSaveFile>

#include <cmath>

namespace {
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
        const int n = static_cast<int>(m_colorOrder.size()) + 1; // 0 is the automatic colour
        m_colors.insert(key, n);
        m_colorOrder.push_back(c);
        return n;
    }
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

// Every item is a frame placed on its page, so the document looks like the printed form.
QByteArray frame(const TRptItem &item, Tables &tables, const QByteArray &content, bool keepEmpty)
{
    QByteArray out = "{\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(tw(item.rect.left())) +
                     "\\posy" + QByteArray::number(tw(item.rect.top())) + "\\absw" +
                     QByteArray::number(std::max(tw(item.rect.width()), 1)) + "\\absh-" +
                     QByteArray::number(std::max(tw(item.rect.height()), 1)) + "\\nowrap";
    const QByteArray border = "\\brdrs\\brdrw" + QByteArray::number(std::max(tw(item.look->frameWidth), 1)) +
                              "\\brdrcf" + QByteArray::number(tables.color(item.look->frameColor));
    if (item.look->frame & (1u << TRptText::ftLeft))
        out += "\\brdrl" + border;
    if (item.look->frame & (1u << TRptText::ftRight))
        out += "\\brdrr" + border;
    if (item.look->frame & (1u << TRptText::ftTop))
        out += "\\brdrt" + border;
    if (item.look->frame & (1u << TRptText::ftBottom))
        out += "\\brdrb" + border;
    if (item.look->fill)
        out += "\\cbpat" + QByteArray::number(tables.color(*item.look->fill));
    out += item.look->hAlign == TRptText::haRight    ? "\\qr"
           : item.look->hAlign == TRptText::haCenter ? "\\qc"
                                                     : "\\ql";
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
        body += p == 0 ? "\\sectd" : "\\sect\\sectd\\sbkpage";
        body += "\\pgwsxn" + QByteArray::number(tw(page.sizeMm.width())) + "\\pghsxn" +
                QByteArray::number(tw(page.sizeMm.height())) +
                (page.sizeMm.width() > page.sizeMm.height() ? "\\lndscpsxn" : "") +
                "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n";
        for (const TRptItem &item : page.items) {
            switch (item.kind) {
            case TRptItem::Text: {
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
                body += frame(item, tables, content, item.look->frame != 0 || item.look->fill.has_value());
                break;
            }
            case TRptItem::Line: {
                // A rule drawn as the edge of an empty frame.
                TRptItem edge = item;
                edge.rect = item.rect.normalized();
                const bool vertical = edge.rect.width() < edge.rect.height();
                edge.EditLook().frame = 1u << (vertical ? TRptText::ftLeft : TRptText::ftTop);
                if (vertical)
                    edge.rect.setWidth(std::max(edge.rect.width(), 0.5));
                else
                    edge.rect.setHeight(std::max(edge.rect.height(), 0.5));
                body += frame(edge, tables, QByteArray("{\\fs2 }"), true);
                break;
            }
            case TRptItem::Picture: {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!item.look->image.save(&buffer, "PNG"))
                    break;
                const QByteArray pict = "{\\pict\\pngblip\\picw" +
                                        QByteArray::number(item.look->image.width()) + "\\pich" +
                                        QByteArray::number(item.look->image.height()) + "\\picwgoal" +
                                        QByteArray::number(tw(item.rect.width())) + "\\pichgoal" +
                                        QByteArray::number(tw(item.rect.height())) + ' ' + png.toHex() + '}';
                body += frame(item, tables, pict, true);
                break;
            }
            }
        }
    }
    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n" + tables.header() + body + "}\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(doc) != doc.size() || !file.commit())
        return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString();
    return QString();
}

} // namespace TRptExport
