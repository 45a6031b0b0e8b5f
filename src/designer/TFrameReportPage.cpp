/*
 * Draws one report page as an editable sheet: its bands stacked top to bottom, each under a
 * caption strip, with their objects painted to scale and a selection held inside one band. Model
 * coordinates are tenths of a millimetre. The geometry helpers turn them into pixels by
 * multiplying by m_scale and offsetting from kOrigin and the page margins, and toTenths turns
 * pixels back. A mouse press picks a drag mode and records where the selected objects started;
 * moves rewrite their bounds from those origins, and the release settles the band and emits
 * changed with the step's name. Palette and data-tree drops, a palette choice followed by a click,
 * and arrow keys also add or move objects and emit changed.
 */
#include "TFrameReportPage.h"

#include "SrColor.h"
#include "TRptBand.h"
#include "TRptLine.h"
#include "TRptObject.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptText.h"
#include "TSrFont.h"
#include "TTreeReportData.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {
constexpr int kHandle = 7;   // the resize handle's side, pixels
constexpr int kBandGap = 2;  // pixels between a band and the next caption
constexpr int kEdgeGrip = 3; // pixels either side of a band's lower edge

// Indexes the names array by the band type's integer value, so its order has to match the type's
// values; anything outside 0..4 gets a generic word. Master data bands also show their data set,
// or a note that they have none.
QString bandCaption(const TRptBand *band)
{
    static const char *const kinds[] = {"Заголовок отчета", "Верхний колонтитул", "Данные", "Итог отчета",
                                        "Нижний колонтитул"};
    const int kind = static_cast<int>(band->BandType());
    QString text = QString::fromUtf8(kind >= 0 && kind < 5 ? kinds[kind] : "Бэнд");
    text += QStringLiteral(": ") + band->Name();
    if (band->BandType() == TRptBand::btMasterData)
        text += QStringLiteral(" [") +
                (band->DataSet().isEmpty() ? QStringLiteral("нет данных") : band->DataSet()) +
                QStringLiteral("]");
    return text;
}
} // namespace

// The gray background frames the white sheet. Mouse tracking lets hovering change the cursor over
// handles and band edges with no button held, and strong focus lets arrow keys reach
// keyPressEvent.
TFrameReportPage::TFrameReportPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagePanel"));
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    setPalette(pal);
}

// Only the part of the selection that still exists on the new page survives. The band index is
// dropped when it is past the page's band count, and object indices not below that band's object
// count are removed. For example, objects 0, 3 and 5 in a band that now holds 4 objects leave 0
// and 3. A null page leaves no bands and no selection, and any drag in progress is abandoned.
void TFrameReportPage::SetPage(TRptPage *page)
{
    m_page = page;
    m_mode = dmNone;
    if (m_band >= BandCount())
        m_band = -1;
    const int count = m_band >= 0 ? Band(m_band)->Objects()->Count() : 0;
    m_objects.erase(std::remove_if(m_objects.begin(), m_objects.end(), [count](int i) { return i >= count; }),
                    m_objects.end());
    updateSize();
    update();
    Q_EMIT selectionChanged();
}

void TFrameReportPage::SetScale(double scale)
{
    // The scale is pixels per tenth of a millimetre. The lower bound keeps toTenths from dividing
    // by zero.
    m_scale = std::clamp(scale, 0.05, 6.0);
    updateSize();
    update();
}

void TFrameReportPage::SetGridStep(int step)
{
    // Snap divides by the step and the grid loop in paintEvent advances by it, so the step is
    // never below 1.
    m_gridStep = std::max(step, 1);
    update();
}

int TFrameReportPage::Snap(int value) const
{
    if (!m_snap)
        return value;
    // Rounds to the nearest multiple, with halves going away from zero. With a step of 50: 74
    // gives 1.48, which rounds to 1 and yields 50; 75 gives 1.5, so 100; -30 gives -0.6, so -50.
    return static_cast<int>(std::lround(static_cast<double>(value) / m_gridStep)) * m_gridStep;
}

int TFrameReportPage::BandCount() const
{
    return m_page ? m_page->Bands()->Count() : 0;
}

TRptBand *TFrameReportPage::Band(int index) const
{
    return index >= 0 && index < BandCount() ? m_page->Bands()->item(index) : nullptr;
}

int TFrameReportPage::sheetLeft() const
{
    return kOrigin;
}

// Returns the pixel top of a band's caption by adding the scaled top margin and then, for every
// band above it, its caption, scaled height and kBandGap. At scale 0.5 with a top margin of 100
// and band 0 at 200 tenths, band 1 starts at kOrigin + 50 + kCaptionHeight + 100 + 2. It needs a
// page; band == BandCount() gives the position just below the last band.
int TFrameReportPage::bandTop(int band) const
{
    int y = kOrigin + static_cast<int>(std::lround(m_page->TopMargin() * m_scale));
    for (int i = 0; i < band; ++i)
        y += kCaptionHeight + static_cast<int>(std::lround(Band(i)->Height() * m_scale)) + kBandGap;
    return y;
}

// The body lies under its caption, starts at the left margin and is as wide as the page content;
// an invalid index gives an empty rect.
QRect TFrameReportPage::BandRect(int band) const
{
    const TRptBand *b = Band(band);
    if (!b)
        return QRect();
    const int left = sheetLeft() + static_cast<int>(std::lround(m_page->LeftMargin() * m_scale));
    const int width = static_cast<int>(std::lround(m_page->ContentWidth() * m_scale));
    return QRect(left, bandTop(band) + kCaptionHeight, width,
                 static_cast<int>(std::lround(b->Height() * m_scale)));
}

// Object coordinates are relative to the band body. Width and height are at least one pixel, so
// objects with zero width or height, such as a new line whose height starts at 0, can still be hit
// and outlined.
QRect TFrameReportPage::ObjectRect(int band, int object) const
{
    const TRptBand *b = Band(band);
    const TRptObject *o = b ? b->Objects()->ObjectAt(object) : nullptr;
    if (!o)
        return QRect();
    const QRect body = BandRect(band);
    return QRect(body.left() + static_cast<int>(std::lround(o->Left() * m_scale)),
                 body.top() + static_cast<int>(std::lround(o->Top() * m_scale)),
                 std::max(1, static_cast<int>(std::lround(o->Width() * m_scale))),
                 std::max(1, static_cast<int>(std::lround(o->Height() * m_scale))));
}

QRect TFrameReportPage::handleRect(int band, int object) const
{
    const QRect r = ObjectRect(band, object);
    // Centres the square handle on the object's bottom-right corner.
    return QRect(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle);
}

// The hit area includes the band's caption, so a click on a caption selects that band.
int TFrameReportPage::BandAt(const QPoint &pos) const
{
    for (int i = 0; i < BandCount(); ++i) {
        const QRect body = BandRect(i);
        const QRect whole(body.left(), body.top() - kCaptionHeight, body.width(),
                          body.height() + kCaptionHeight);
        if (whole.contains(pos))
            return i;
    }
    return -1;
}

QString TFrameReportPage::MillimetreText(int tenths)
{
    // The Russian locale gives a decimal comma. Whole millimetres show no fraction: 150 becomes
    // "15 мм" and 155 becomes "15,5 мм".
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    return russian.toString(tenths / 10.0, 'f', tenths % 10 == 0 ? 0 : 1) + QStringLiteral(" мм");
}

QString TFrameReportPage::BandHeightText(int band) const
{
    const TRptBand *b = Band(band);
    return b ? MillimetreText(b->Height()) : QString();
}

int TFrameReportPage::objectAt(int band, const QPoint &pos) const
{
    const TRptBand *b = Band(band);
    if (!b)
        return -1;
    // Searches from last to first because later objects are painted over earlier ones, so the
    // topmost object wins. The two-pixel margin makes thin lines easier to hit.
    for (int i = b->Objects()->Count() - 1; i >= 0; --i) {
        if (ObjectRect(band, i).adjusted(-2, -2, 2, 2).contains(pos))
            return i;
    }
    return -1;
}

int TFrameReportPage::bandEdgeAt(const QPoint &pos) const
{
    for (int i = 0; i < BandCount(); ++i) {
        const QRect body = BandRect(i);
        // QRect::bottom() is the last pixel row, so bottom() + 1 is the body's lower edge. The
        // grip spans kEdgeGrip pixels on either side of it, within the body's width.
        if (pos.x() >= body.left() && pos.x() <= body.right() &&
            std::abs(pos.y() - (body.bottom() + 1)) <= kEdgeGrip)
            return i;
    }
    return -1;
}

int TFrameReportPage::toTenths(int pixels) const
{
    // Converts pixels to tenths of a millimetre: a 10-pixel drag at scale 0.5 is 20 tenths, or 2
    // mm.
    return static_cast<int>(std::lround(pixels / m_scale));
}

QList<TRptObject *> TFrameReportPage::SelectedItems() const
{
    QList<TRptObject *> list;
    if (const TRptBand *b = Band(m_band)) {
        for (int i : m_objects) {
            // Indices that no longer resolve to an object are skipped rather than returned as
            // null.
            if (TRptObject *o = b->Objects()->ObjectAt(i))
                list.append(o);
        }
    }
    return list;
}

void TFrameReportPage::Select(int band, const QList<int> &objects)
{
    // An invalid band leaves nothing selected. Object indices that are out of range or repeated
    // are dropped, and the rest keep their order. The widget always repaints and emits
    // selectionChanged, even when nothing changed.
    m_band = Band(band) ? band : -1;
    m_objects.clear();
    if (m_band >= 0) {
        for (int i : objects) {
            if (i >= 0 && i < Band(m_band)->Objects()->Count() && !m_objects.contains(i))
                m_objects.append(i);
        }
    }
    update();
    Q_EMIT selectionChanged();
}

void TFrameReportPage::ClearSelection()
{
    // Also cancels any drag, so a later mouse move does not resume it.
    m_mode = dmNone;
    Select(-1);
}

QString TFrameReportPage::UniqueName(const QString &prefix) const
{
    // Counts from 1 and returns the first name that no object or band on this page uses: with
    // Text1 and Text3 present, the result is Text2.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        bool used = false;
        for (int b = 0; b < BandCount() && !used; ++b) {
            const TRptObjectCollection *objects = Band(b)->Objects();
            for (int i = 0; i < objects->Count() && !used; ++i)
                used = objects->ObjectAt(i) && objects->ObjectAt(i)->Name() == name;
            used = used || Band(b)->Name() == name;
        }
        if (!used)
            return name;
    }
}

TRptObject *TFrameReportPage::AddText(int band, const QPoint &pos, const QString &expression)
{
    TRptBand *b = Band(band);
    if (!b)
        return nullptr;
    const QRect body = BandRect(band);
    auto text = std::make_unique<TRptText>();
    text->SetName(UniqueName(QStringLiteral("Text")));
    text->SetText(expression);
    // Height is the band's height capped at 50 tenths but not below the grid step: a 120-tenth
    // band with a 25-tenth grid gives 50, and a 20-tenth band gives 25.
    const int height = std::min(50, std::max(b->Height(), m_gridStep));
    // Left is snapped and kept so that at least 100 tenths of content width remain to its right.
    const int left =
        std::clamp(Snap(toTenths(pos.x() - body.left())), 0, std::max(0, m_page->ContentWidth() - 100));
    // Top is kept so the new text fits in the band's height, or is 0 when the band is lower than
    // the text.
    const int top = std::clamp(Snap(toTenths(pos.y() - body.top())), 0, std::max(0, b->Height() - height));
    text->SetBounds(left, top, 300, height);
    // The pointer is taken before the collection takes ownership through the move.
    TRptObject *added = text.get();
    b->Objects()->Add(std::move(text));
    Select(band, {b->Objects()->Count() - 1});
    updateSize();
    return added;
}

TRptObject *TFrameReportPage::AddObject(int band, const QPoint &pos, const QString &label)
{
    TRptBand *b = Band(band);
    if (!b)
        return nullptr;
    // The "text" label goes through AddText with a default caption. Other labels are created by
    // the collection, and the result is null when the label is unknown or the item is not a
    // TRptObject.
    if (label == QLatin1String("text"))
        return AddText(band, pos, QStringLiteral("Текст"));
    auto *object = dynamic_cast<TRptObject *>(b->Objects()->AddObjectItem(label));
    if (!object)
        return nullptr;
    // The name prefix is the class name without its first four characters, numbered by UniqueName.
    object->SetName(UniqueName(object->className().mid(4)));
    const QRect body = BandRect(band);
    const int left =
        std::clamp(Snap(toTenths(pos.x() - body.left())), 0, std::max(0, m_page->ContentWidth() - 100));
    // By default an object is 300 wide and 0 high. A picture is 200 by 200. A cross runs from its
    // left edge to the content's right edge, at least 100 wide: content 1900 and left 400 give
    // 1500. Its height is the band's height capped at 200 but not below the grid step.
    int width = 300, height = 0;
    if (label == QLatin1String("picture")) {
        width = 200;
        height = 200;
    } else if (label == QLatin1String("cross")) {
        width = std::max(100, m_page->ContentWidth() - left);
        height = std::max(m_gridStep, std::min(200, b->Height()));
    }
    const int top = std::clamp(Snap(toTenths(pos.y() - body.top())), 0, std::max(0, b->Height() - height));
    object->SetBounds(left, top, width, height);
    Select(band, {b->Objects()->Count() - 1});
    updateSize();
    return object;
}

void TFrameReportPage::SetPendingObject(const QString &label)
{
    // An empty label leaves placement mode and restores the normal cursor.
    m_pending = label;
    if (m_pending.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::CrossCursor);
}

void TFrameReportPage::moveSelectionToBand(int target)
{
    TRptBand *from = Band(m_band);
    TRptBand *to = Band(target);
    if (!from || !to || target == m_band)
        return;
    // The objects keep their place on the page: their top is counted from the new band's top.
    const int shift = toTenths(BandRect(m_band).top() - BandRect(target).top());
    QList<int> objects = m_objects;
    // Extracting the highest index first keeps the lower indices valid while the objects are
    // removed.
    std::sort(objects.begin(), objects.end(), std::greater<int>());
    std::vector<std::unique_ptr<TSrObject>> moved;
    for (int i : objects)
        if (auto item = from->Objects()->Extract(i))
            moved.push_back(std::move(item));
    QList<int> selected;
    // The moved list holds the objects highest first, so iterating it in reverse appends them to
    // the target in their original order. The new indices become the selection.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        if (auto *o = dynamic_cast<TRptObject *>(it->get())) {
            // Tops are snapped and then kept inside the target band; lefts that a drag left
            // negative become 0.
            o->SetTop(std::clamp(Snap(o->Top() + shift), 0, std::max(0, to->Height() - o->Height())));
            o->SetLeft(std::max(0, o->Left()));
        }
        to->Objects()->Insert(to->Objects()->Count(), std::move(*it));
        selected.append(to->Objects()->Count() - 1);
    }
    Select(target, selected);
}

QSize TFrameReportPage::sizeHint() const
{
    // With no page there is no sheet to measure, so a fixed size is returned.
    if (!m_page)
        return QSize(400, 300);
    const QSizeF sheet = m_page->SheetSizeMm();
    // The sheet size in millimetres times 10 gives tenths, which are scaled to pixels, with
    // kOrigin added on both sides.
    const int width = static_cast<int>(std::lround(sheet.width() * 10 * m_scale)) + 2 * kOrigin;
    int height = static_cast<int>(std::lround(sheet.height() * 10 * m_scale));
    // The sheet grows past its paper height when the bands plus the bottom margin reach further,
    // so every band stays drawable.
    height =
        std::max(height, bandTop(BandCount()) - kOrigin + static_cast<int>(m_page->BottomMargin() * m_scale));
    return QSize(width, height + 2 * kOrigin);
}

void TFrameReportPage::updateSize()
{
    const QSize size = sizeHint();
    // A minimum size as well as a resize keeps layouts from shrinking the widget below the sheet.
    setMinimumSize(size);
    resize(size);
}

void TFrameReportPage::paintObject(QPainter &painter, const TRptObject *object, const QRect &rect) const
{
    // A line is drawn from the top-left corner by its scaled width and height, so its direction is
    // the diagonal of its bounds. The pen is at least one pixel wide.
    if (const auto *line = dynamic_cast<const TRptLine *>(object)) {
        painter.setPen(QPen(ColorFromTColor(line->Color()), std::max(1.0, line->LineWidth() * m_scale)));
        painter.drawLine(rect.topLeft(), QPoint(rect.left() + static_cast<int>(object->Width() * m_scale),
                                                rect.top() + static_cast<int>(object->Height() * m_scale)));
        return;
    }
    const auto *text = dynamic_cast<const TRptText *>(object);
    // Objects other than text and lines show only a dashed box with their class name.
    if (!text) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.drawText(rect, Qt::AlignCenter, object->className());
        return;
    }
    if (text->Filled())
        painter.fillRect(rect, ColorFromTColor(text->FillColor()));
    // The faint dotted outline is always drawn so that borderless text can still be seen; the real
    // border edges follow, one for each bit set in Frame.
    painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DotLine));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    const quint32 frame = text->Frame();
    painter.setPen(QPen(ColorFromTColor(text->FrameColor()), std::max(1.0, text->FrameWidth() * m_scale)));
    if (frame & (1u << TRptText::ftLeft))
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame & (1u << TRptText::ftRight))
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame & (1u << TRptText::ftTop))
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame & (1u << TRptText::ftBottom))
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    QFont font = text->Font()->toQFont();
    // Points to tenths of a millimetre, then to the page's pixels.
    font.setPixelSize(
        std::max(4, static_cast<int>(std::lround(text->Font()->Size() * 254.0 / 72.0 * m_scale))));
    painter.setFont(font);
    painter.setPen(ColorFromTColor(text->Font()->Color()));
    int flags = text->WordWrap() ? Qt::TextWordWrap : 0;
    flags |= text->HAlign() == TRptText::haRight    ? Qt::AlignRight
             : text->HAlign() == TRptText::haCenter ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
    flags |= text->VAlign() == TRptText::vaTop      ? Qt::AlignTop
             : text->VAlign() == TRptText::vaBottom ? Qt::AlignBottom
                                                    : Qt::AlignVCenter;
    // The clip is saved and restored so that later objects are not clipped to this one; the text
    // keeps 2 px of inner padding on each side.
    painter.save();
    painter.setClipRect(rect);
    painter.drawText(rect.adjusted(2, 0, -2, 0), flags, text->Text());
    painter.restore();
}

void TFrameReportPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_page)
        return;
    const QSize size = sizeHint();
    // The sheet is the sizeHint area without the margins, with a darker copy offset by 3 px behind
    // it as a shadow.
    const QRect sheet(kOrigin, kOrigin, size.width() - 2 * kOrigin, size.height() - 2 * kOrigin);
    painter.fillRect(sheet.translated(3, 3), QColor(0x60, 0x60, 0x60));
    painter.fillRect(sheet, Qt::white);
    for (int b = 0; b < BandCount(); ++b) {
        const TRptBand *band = Band(b);
        const QRect body = BandRect(b);
        const QRect caption(body.left(), body.top() - kCaptionHeight, body.width(), kCaptionHeight);
        // The caption of the selected band is tinted.
        painter.fillRect(caption, b == m_band ? QColor(0xC8, 0xD8, 0xF0) : QColor(0xE4, 0xE4, 0xE4));
        painter.setPen(Qt::black);
        QFont captionFont = font();
        captionFont.setPixelSize(kCaptionHeight - 6);
        painter.setFont(captionFont);
        // The height follows a drag of the band's edge, so that it can be set to the millimetre.
        painter.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         bandCaption(band) + QStringLiteral(" — ") + BandHeightText(b));
        // Grid dots are drawn only when they are at least 4 px apart on screen.
        if (m_gridStep * m_scale >= 4) {
            painter.setPen(QColor(0xC8, 0xC8, 0xC8));
            for (int y = 0; y * m_scale < body.height(); y += m_gridStep)
                for (int x = 0; x * m_scale < body.width(); x += m_gridStep)
                    painter.drawPoint(body.left() + static_cast<int>(x * m_scale),
                                      body.top() + static_cast<int>(y * m_scale));
        }
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1, Qt::DashLine));
        painter.drawRect(body.adjusted(0, 0, -1, -1));
        const TRptObjectCollection *objects = band->Objects();
        for (int i = 0; i < objects->Count(); ++i) {
            if (const TRptObject *o = objects->ObjectAt(i))
                paintObject(painter, o, ObjectRect(b, i));
        }
    }
    if (m_band >= 0) {
        painter.setPen(QPen(QColor(0x20, 0x60, 0xE0), 1));
        for (int i : m_objects) {
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(ObjectRect(m_band, i).adjusted(-1, -1, 0, 0));
            // The handle is drawn only for a single selection, the same condition under which
            // mousePressEvent starts a resize.
            if (m_objects.size() == 1) {
                painter.setBrush(QColor(0x20, 0x60, 0xE0));
                painter.drawRect(handleRect(m_band, i));
            }
        }
    }
}

void TFrameReportPage::mousePressEvent(QMouseEvent *event)
{
    // Only the left button edits, and only when a page is shown; other presses go to the base
    // class.
    if (event->button() != Qt::LeftButton || !m_page) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    if (!m_pending.isEmpty()) {
        // The object chosen on the palette goes where the click is; outside every band it is given up.
        const QString label = m_pending;
        SetPendingObject(QString());
        // A click outside every band gives BandAt -1, so AddObject returns null. The choice is
        // still ended, but no change is reported.
        const bool placed = AddObject(BandAt(pos), pos, label) != nullptr;
        Q_EMIT pendingObjectDone();
        if (placed)
            Q_EMIT changed(QStringLiteral("Новый объект"));
        return;
    }
    m_pressPos = pos;
    m_moved = false;
    m_mode = dmNone;
    m_origins.clear();
    // The press is tested in a fixed order: the resize handle of a single selection (hit area one
    // pixel larger), then a band edge not covered by an object, then an object or empty space.
    if (m_band >= 0 && m_objects.size() == 1 &&
        handleRect(m_band, m_objects.first()).adjusted(-1, -1, 1, 1).contains(pos)) {
        m_mode = dmResize;
    } else if (const int edge = bandEdgeAt(pos); edge >= 0 && objectAt(edge, pos) < 0) {
        Select(edge);
        m_mode = dmBand;
        // The band's height at the press is kept so that mouseMoveEvent can add the whole drag to
        // it.
        m_bandOrigin = Band(edge)->Height();
        return;
    } else {
        const int band = BandAt(pos);
        const int object = objectAt(band, pos);
        if (object < 0) {
            Select(band);
            return;
        }
        // Shift or Ctrl toggles the object in the selection without dragging. A click in another
        // band starts a new list.
        if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            QList<int> list = band == m_band ? m_objects : QList<int>();
            if (list.contains(object))
                list.removeAll(object);
            else
                list.append(object);
            Select(band, list);
            return;
        }
        // A click on an object that is already selected keeps the whole selection, so several
        // objects can be dragged together.
        if (band != m_band || !m_objects.contains(object))
            Select(band, {object});
        m_mode = dmMove;
    }
    // Bounds at the press are kept for each selected object. Moves are computed from these
    // origins, so rounding does not build up over many events.
    for (int i : m_objects) {
        const TRptObject *o = Band(m_band)->Objects()->ObjectAt(i);
        m_origins.append({i, QRect(o->Left(), o->Top(), o->Width(), o->Height())});
    }
}

void TFrameReportPage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Without a drag, the cursor only shows what a press here would do.
    if (m_mode == dmNone || !(event->buttons() & Qt::LeftButton)) {
        if (m_band >= 0 && m_objects.size() == 1 && handleRect(m_band, m_objects.first()).contains(pos))
            setCursor(Qt::SizeFDiagCursor);
        else if (bandEdgeAt(pos) >= 0)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    const int dx = toTenths(pos.x() - m_pressPos.x());
    const int dy = toTenths(pos.y() - m_pressPos.y());
    if (m_mode == dmBand) {
        TRptBand *band = Band(m_band);
        // The new height is the starting height plus the drag, snapped and never negative. Nothing
        // is redrawn until the snapped value changes.
        const int height = std::max(0, Snap(m_bandOrigin + dy));
        if (band && height != band->Height()) {
            band->SetHeight(height);
            m_moved = true;
            updateSize();
            update();
        }
        return;
    }
    TRptBand *band = Band(m_band);
    if (!band)
        return;
    for (const Origin &origin : m_origins) {
        TRptObject *o = band->Objects()->ObjectAt(origin.object);
        if (!o)
            continue;
        QRect target = origin.bounds;
        if (m_mode == dmMove) {
            // Above the band's top only on the way to another band; the release settles it.
            target.moveLeft(std::max(0, Snap(origin.bounds.left() + dx)));
            target.moveTop(Snap(origin.bounds.top() + dy));
        } else {
            // Resizing snaps the right and bottom edges, not the size. With left 100, width 300, a
            // drag of 37 and a grid of 50, right = Snap(437) = 450, so the width is 350. The
            // minimum is one grid step when snapping, otherwise 1.
            const int right = Snap(origin.bounds.left() + origin.bounds.width() + dx);
            const int bottom = Snap(origin.bounds.top() + origin.bounds.height() + dy);
            target.setWidth(std::max(m_snap ? m_gridStep : 1, right - origin.bounds.left()));
            target.setHeight(std::max(m_snap ? m_gridStep : 1, bottom - origin.bounds.top()));
        }
        if (target != QRect(o->Left(), o->Top(), o->Width(), o->Height())) {
            o->SetBounds(target.left(), target.top(), target.width(), target.height());
            m_moved = true;
        }
    }
    update();
}

void TFrameReportPage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TDragMode mode = m_mode;
    m_mode = dmNone;
    m_origins.clear();
    // A click without movement records no step.
    if (!m_moved)
        return;
    m_moved = false;
    if (mode == dmMove) {
        const int target = BandAt(event->position().toPoint());
        // A move released over another band transfers the selection there. Otherwise the negative
        // tops allowed during the drag are clamped to 0.
        if (target >= 0 && target != m_band) {
            moveSelectionToBand(target);
            Q_EMIT changed(QStringLiteral("Перенос в другой бэнд"));
            return;
        }
        for (TRptObject *o : SelectedItems())
            o->SetTop(std::max(0, o->Top()));
        update();
    }
    Q_EMIT changed(mode == dmBand     ? QStringLiteral("Высота бэнда")
                   : mode == dmResize ? QStringLiteral("Размер объекта")
                                      : QStringLiteral("Перемещение"));
}

void TFrameReportPage::keyPressEvent(QKeyEvent *event)
{
    // Escape cancels a palette choice that has not been placed yet.
    if (event->key() == Qt::Key_Escape && !m_pending.isEmpty()) {
        SetPendingObject(QString());
        Q_EMIT pendingObjectDone();
        event->accept();
        return;
    }
    QPoint direction;
    switch (event->key()) {
    case Qt::Key_Left:
        direction = QPoint(-1, 0);
        break;
    case Qt::Key_Right:
        direction = QPoint(1, 0);
        break;
    case Qt::Key_Up:
        direction = QPoint(0, -1);
        break;
    case Qt::Key_Down:
        direction = QPoint(0, 1);
        break;
    default:
        break;
    }
    // The keypad flag is masked out, so number-pad arrows act like the main arrows.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const QList<TRptObject *> items = SelectedItems();
    // Keys other than arrows, an empty selection, a drag in progress or modifiers other than Shift
    // all go to the base class.
    if (direction.isNull() || items.isEmpty() || m_mode != dmNone ||
        (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // The selection moves as one: at the band's left or top edge it stops as a whole, keeping its layout.
    int dx = direction.x() * (modifiers == Qt::ShiftModifier ? kFineStep : m_gridStep);
    int dy = direction.y() * (modifiers == Qt::ShiftModifier ? kFineStep : m_gridStep);
    for (const TRptObject *o : items) {
        // The step is cut to the smallest distance from any selected object to the left or top
        // edge. With lefts of 30 and 200, a grid of 50 and Left pressed, dx becomes -30 and both
        // objects move 30. Moves to the right and down are not limited.
        dx = std::max(dx, -std::max(0, o->Left()));
        dy = std::max(dy, -std::max(0, o->Top()));
    }
    // When the selection is already against the edge, no step is recorded.
    if (dx == 0 && dy == 0)
        return;
    for (TRptObject *o : items) {
        o->SetLeft(o->Left() + dx);
        o->SetTop(o->Top() + dy);
    }
    update();
    Q_EMIT changed(QStringLiteral("Перемещение"));
}

void TFrameReportPage::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags are accepted only when they carry a data-tree field or a palette object.
    if (event->mimeData()->hasFormat(TTreeReportData::MimeType()) ||
        event->mimeData()->hasFormat(PaletteMimeType()))
        event->acceptProposedAction();
}

void TFrameReportPage::dragMoveEvent(QDragMoveEvent *event)
{
    // Outside a band the drag is refused, so the cursor shows that a drop is not possible there.
    if ((event->mimeData()->hasFormat(TTreeReportData::MimeType()) ||
         event->mimeData()->hasFormat(PaletteMimeType())) &&
        BandAt(event->position().toPoint()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFrameReportPage::dropEvent(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int band = BandAt(pos);
    if (event->mimeData()->hasFormat(PaletteMimeType())) {
        // The palette payload is the object's label in UTF-8. A drop outside a band, or with an
        // unknown label, yields no object and is ignored.
        const QString label = QString::fromUtf8(event->mimeData()->data(PaletteMimeType()));
        if (!AddObject(band, pos, label)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        Q_EMIT changed(QStringLiteral("Новый объект"));
        return;
    }
    // A data-tree payload is the field's expression in UTF-8 and becomes the text of a new text
    // object.
    const QString expression = QString::fromUtf8(event->mimeData()->data(TTreeReportData::MimeType()));
    if (band < 0 || expression.isEmpty()) {
        event->ignore();
        return;
    }
    if (!AddText(band, pos, expression))
        return;
    event->acceptProposedAction();
    Q_EMIT changed(QStringLiteral("Поле из данных"));
}
