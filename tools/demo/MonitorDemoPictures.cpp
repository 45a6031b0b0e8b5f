/*
 * Draws the demo scheme's pictures and writes them into a folder. Each icon is painted with
 * QPainter onto a transparent 56- or 32-pixel ARGB canvas and saved as PNG. The belt is built as
 * frames of palette indices and packed by a hand-written GIF89a encoder. Within this file,
 * writePictures is the only caller of the drawing helpers, and it passes beltFrame's output to gif
 * together with three colours that must match the indices 0, 1 and 2. pictureNames lists the eight
 * file names that writePictures creates.
 */
#include "MonitorDemoPlant.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

// The demo's pictures, drawn here so that the shipped files can be written anew like the rest of the
// demo: equipment icons as PNG and the moving belt as an animated GIF (Qt reads GIF but cannot write
// it, hence the small writer below).
namespace MonitorDemoPlant {
namespace {
QImage canvas(int w, int h)
{
    // ARGB32 with a transparent fill keeps every unpainted pixel transparent in the saved PNG.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

QImage feeder()
{
    QImage img = canvas(56, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(150, 120, 90));
    p.drawPolygon(QPolygon({{4, 8}, {52, 8}, {38, 36}, {18, 36}})); // the hopper
    p.setBrush(QColor(120, 90, 60));
    // The ore lumps are drawn after the hopper, so they cover its fill.
    for (QPoint c : {QPoint(20, 14), QPoint(30, 18), QPoint(38, 13), QPoint(26, 26)})
        p.drawEllipse(c, 4, 3);
    p.setBrush(QColor(90, 95, 100));
    p.drawRect(10, 40, 36, 8);
    return img;
}

QImage crusher()
{
    QImage img = canvas(56, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(200, 140, 40));
    p.drawRect(6, 6, 44, 44);
    p.setBrush(QColor(90, 95, 100));
    p.drawPolygon(QPolygon({{10, 10}, {26, 10}, {26, 44}})); // fixed jaw
    p.drawPolygon(QPolygon({{46, 10}, {30, 10}, {30, 44}})); // swing jaw
    return img;
}

QImage screen()
{
    QImage img = canvas(56, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(70, 130, 180));
    p.drawPolygon(QPolygon({{4, 14}, {52, 30}, {52, 40}, {4, 24}}));
    p.setPen(QPen(QColor(230, 230, 230), 1));
    // The slats follow the deck's slope of 16 / 48 = 1/3. At x = 10 a slat runs from y = 18 to 26,
    // between the deck edges at 16 and 26 for that x.
    for (int x = 10; x < 50; x += 6)
        p.drawLine(x, 16 + (x - 4) / 3, x, 24 + (x - 4) / 3);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // Two legs run from under the deck down to y = 50 and stand the screen on the canvas floor.
    p.drawLine(12, 24, 8, 50);
    p.drawLine(44, 38, 48, 50);
    return img;
}

QImage stockpile()
{
    QImage img = canvas(56, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(160, 160, 150));
    p.drawPolygon(QPolygon({{2, 50}, {28, 10}, {54, 50}}));
    p.setBrush(QColor(120, 120, 110));
    for (QPoint c : {QPoint(20, 40), QPoint(32, 44), QPoint(28, 30), QPoint(38, 38)})
        p.drawEllipse(c, 3, 2);
    return img;
}

QImage truck()
{
    QImage img = canvas(56, 56);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(200, 60, 50));
    p.drawRect(2, 18, 34, 20); // body
    p.setBrush(QColor(70, 110, 170));
    p.drawRect(38, 24, 14, 14); // cab
    p.setBrush(QColor(30, 30, 30));
    for (int x : {12, 28, 46})
        p.drawEllipse(QPoint(x, 42), 5, 5);
    return img;
}

QImage motor(bool on)
{
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // Only the fill colour differs between the two states; the outline and the letter are the
    // same.
    p.setBrush(on ? QColor(40, 180, 60) : QColor(150, 150, 150));
    p.drawEllipse(3, 3, 26, 26);
    QFont f;
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("M"));
    return img;
}

// One frame of the belt: a dark band with light chevrons pointing along the flow, moved by offset pixels.
std::vector<quint8> beltFrame(int w, int h, int offset)
{
    // There is one palette index per pixel, row after row, so pixel (x, y) sits at y * w + x. A 40
    // × 16 frame has 640 entries.
    std::vector<quint8> pixels(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Adding the distance from the middle row shifts each row's stripes, which bends the
            // light band into a chevron. Its tip, on the middle row, points toward larger x, and a
            // larger offset moves it that way.
            const int dy = std::abs(y - h / 2);
            // The double modulo keeps the phase in 0..9 when x - offset + dy is negative. For x =
            // 0, offset = 8, dy = 0: -8 % 10 = -8, then (-8 + 10) % 10 = 2, which is a chevron
            // pixel.
            const int phase = ((x - offset + dy) % 10 + 10) % 10;
            quint8 c = 0; // belt
            // The top and bottom rows take the edge index whatever their phase, because that test
            // comes before the chevron test.
            if (y == 0 || y == h - 1)
                c = 2; // edge
            else if (phase < 3)
                c = 1; // chevron
            pixels[size_t(y * w + x)] = c;
        }
    return pixels;
}

void put16(QByteArray &out, int v)
{
    // GIF stores every 16-bit field little-endian, low byte first.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

// GIF89a, looping, with one global palette. The picture data is LZW with a clear code before the
// table grows past eight-bit codes, which every reader accepts and is simple enough to write here.
QByteArray gif(int w, int h, const std::vector<std::vector<quint8>> &frames, const std::vector<QRgb> &palette,
               int delayCs)
{
    QByteArray out("GIF89a");
    put16(out, w);
    put16(out, h);
    // 0xF6 sets the global table flag, the colour resolution bits and size field 6. That gives
    // 2^(6+1) = 128 entries, matching the loop below.
    out.append(char(0xF0 | 0x06)); // global table of 128 entries
    // Background colour index 0 and no pixel aspect ratio.
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 128; ++i) {
        // Entries beyond the palette passed in are padded with black, so the table always holds
        // its declared 128 colours. Any palette entries past 128 are ignored.
        const QRgb c = i < int(palette.size()) ? palette[size_t(i)] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // This is the NETSCAPE2.0 application extension with a loop count of 0, which readers treat as
    // repeat forever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const auto &frame : frames) {
        // Each frame gets a graphic control extension. Packed byte 0 means no transparency and no
        // disposal method, and the delay that follows is in hundredths of a second.
        out.append("\x21\xF9\x04\x00", 4);
        put16(out, delayCs);
        out.append(char(0));
        out.append(char(0));
        // The image descriptor covers the whole canvas from (0, 0). Its packed byte 0 means no
        // local palette and no interlacing.
        out.append(char(0x2C));
        put16(out, 0);
        put16(out, 0);
        put16(out, w);
        put16(out, h);
        out.append(char(0));
        // Minimum code size 7 covers the 128-colour indices, so the clear code is 128 and
        // end-of-information is 129. Every code is written at a fixed 8 bits.
        constexpr int minCode = 7, clear = 1 << minCode, eoi = clear + 1, bits = minCode + 1;
        QByteArray data;
        quint32 acc = 0;
        int accBits = 0;
        // Codes are packed least significant bit first, as GIF's LZW stream requires, and whole
        // bytes are flushed at once. acc never holds more than 7 + 8 = 15 bits.
        auto put = [&](int code) {
            acc |= quint32(code) << accBits;
            accBits += bits;
            while (accBits >= 8) {
                data.append(char(acc & 0xFF));
                acc >>= 8;
                accBits -= 8;
            }
        };
        int sinceClear = 0;
        put(clear);
        for (quint8 px : frame) {
            // After a clear, each literal but the first adds one decoder table entry, starting at
            // 130. Clearing after 120 codes keeps the next entry at most 249, below the 256 at
            // which a decoder would widen codes to 9 bits.
            if (sinceClear == 120) {
                put(clear);
                sinceClear = 0;
            }
            put(px);
            ++sinceClear;
        }
        put(eoi);
        // This flushes the last partial byte, whose unused high bits are zero.
        if (accBits > 0)
            data.append(char(acc & 0xFF));
        out.append(char(minCode));
        // The data is split into sub-blocks of at most 255 bytes, each led by its length byte. The
        // zero byte after the loop ends the image.
        for (int i = 0; i < data.size(); i += 255) {
            const QByteArray block = data.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    // The trailer byte 0x3B ends the file.
    out.append(char(0x3B));
    return out;
}
} // namespace

bool writePictures(const QString &imgDir)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(imgDir))
        return false;
    const std::pair<const char *, QImage> pngs[] = {
        {"feeder.png", feeder()},        {"crusher.png", crusher()}, {"screen.png", screen()},
        {"stockpile.png", stockpile()},  {"truck.png", truck()},     {"motor_on.png", motor(true)},
        {"motor_off.png", motor(false)},
    };
    // The loop stops at the first PNG that cannot be saved; files written before it stay on disk.
    for (const auto &[name, image] : pngs)
        if (!image.save(QDir(imgDir).filePath(QString::fromLatin1(name)), "PNG"))
            return false;
    std::vector<std::vector<quint8>> frames;
    // Offsets 0, 2, 4, 6 and 8 give five frames that move the chevrons 2 pixels each. Together
    // they cover one full 10-pixel period, so the loop joins without a jump.
    for (int offset = 0; offset < 10; offset += 2)
        frames.push_back(beltFrame(40, 16, offset));
    QFile file(QDir(imgDir).filePath(QStringLiteral("belt.gif")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The palette order matches beltFrame's indices: 0 belt, 1 chevron, 2 edge. A delay of 8
    // hundredths gives 80 ms per frame and 0.4 s per cycle.
    const QByteArray bytes =
        gif(40, 16, frames, {qRgb(70, 74, 80), qRgb(200, 205, 210), qRgb(30, 30, 30)}, 8);
    // A short write counts as a failure.
    return file.write(bytes) == bytes.size();
}

QStringList pictureNames()
{
    // These are the eight names that writePictures produces, PNGs in the same order and belt.gif
    // last.
    return {QStringLiteral("feeder.png"),    QStringLiteral("crusher.png"), QStringLiteral("screen.png"),
            QStringLiteral("stockpile.png"), QStringLiteral("truck.png"),   QStringLiteral("motor_on.png"),
            QStringLiteral("motor_off.png"), QStringLiteral("belt.gif")};
}
} // namespace MonitorDemoPlant
