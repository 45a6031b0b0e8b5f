/*
 * Wraps a TChartPicture in a widget. The setters pass settings and data to the picture and repaint
 * the paint box. An event filter on the paint box turns its paint and mouse-release events into
 * drawing, a tool tip, a context menu or a clipboard copy. All drawing goes through Draw, so the
 * screen, the clipboard image and the PNG and SVG exports share one layout, based on the paint
 * box's size, font and palette. The last folder used for saving is kept at file scope, so every
 * chart frame in the program shares it.
 */
#include "TFrameChart.h"

#include "TChartReader.h"
#include "TDbError.h"
#include "TMsgBox.h"
#include "TNumberPattern.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Empty until the first save. saveAs then starts in the user's pictures folder, and afterwards in
// the folder of the file saved last.
QString lastFolder;
} // namespace

TFrameChart::TFrameChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameChart"));
    Panel = new QWidget(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setAutoFillBackground(true);
    QPalette white = Panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel->setPalette(white);
    PaintBox = new QWidget(Panel);
    PaintBox->setObjectName(QStringLiteral("PaintBox"));
    PaintBox->setCursor(Qt::CrossCursor);
    // The filter sends the paint box's paint and mouse-release events to this frame; see
    // eventFilter.
    PaintBox->installEventFilter(this);
    auto *panelLayout = new QVBoxLayout(Panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PaintBox);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel);

    // A right click on the chart opens this menu, unless Ctrl is held; Ctrl with any button copies
    // instead.
    PopupMenuChart = new QMenu(this);
    PopupMenuChart->setObjectName(QStringLiteral("PopupMenuChart"));
    PopupMenuChart->addAction(QStringLiteral("Копировать в буфер обмена"), this,
                              &TFrameChart::CopyToClipboard);
    PopupMenuChart->addSeparator();
    PopupMenuChart->addAction(QStringLiteral("Сохранить как PNG..."), this,
                              [this] { saveAs(QStringLiteral("png")); });
    PopupMenuChart->addAction(QStringLiteral("Сохранить как SVG..."), this,
                              [this] { saveAs(QStringLiteral("svg")); });
}

void TFrameChart::SetTitle(const QString &title)
{
    m_picture.SetTitle(title);
    PaintBox->update();
}

void TFrameChart::SetNominal(double nominal)
{
    // Unlike the other setters, this one does not repaint; the next LoadData or SetData repaints.
    m_picture.SetNominal(nominal);
}

void TFrameChart::SetShowValues(bool on)
{
    m_picture.SetShowValues(on);
    PaintBox->update();
}

void TFrameChart::SetShowNominalLine(bool on)
{
    m_picture.SetShowNominalLine(on);
    PaintBox->update();
}

void TFrameChart::LoadData(const QSqlDatabase &db, int convId, TDateTime start, TDateTime end)
{
    // On a failed read the paint box is repainted before the TDbError is rethrown, so the chart
    // shows the picture's state after the failed Load while the caller handles the error.
    try {
        m_picture.Load(db, convId, start, end);
    } catch (const TDbError &) {
        PaintBox->update();
        throw;
    }
    PaintBox->update();
}

void TFrameChart::SetData(TDateTime start, TDateTime end, std::vector<TConvProdData> bars)
{
    m_picture.SetData(start, end, std::move(bars));
    PaintBox->update();
}

void TFrameChart::SetLoadError(TDateTime start, TDateTime end, const QString &error)
{
    m_picture.SetLoadError(start, end, error);
    PaintBox->update();
}

TFrameChart::TLayout TFrameChart::PaintBoxLayout() const
{
    // Uses the paint box's own font metrics and size, so positions computed from this layout match
    // what is on screen.
    return m_picture.Layout(QFontMetrics(PaintBox->font(), PaintBox), PaintBox->size());
}

void TFrameChart::Draw(QPainter &p, const QSize &size) const
{
    // The paint box's font and its palette's Base and WindowText colours go to the picture, so
    // every output uses the widget's look.
    m_picture.Draw(p, size, PaintBox->font(), PaintBox->palette().color(QPalette::Base),
                   PaintBox->palette().color(QPalette::WindowText));
}

void TFrameChart::PaintBoxPaint(const QRect &exposed)
{
    QPainter p(PaintBox);
    // The chart is still laid out for the full paint box size on a partial repaint; the clip only
    // limits what reaches the screen.
    p.setClipRect(exposed);
    Draw(p, PaintBox->size());
}

QImage TFrameChart::Picture() const
{
    // A paint box with zero width or height still gives a 1×1 image, because a QImage of empty
    // size is null and a QPainter cannot draw on it.
    const QSize size = PaintBox->size().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    // Filled white first, because a new Format_RGB32 image starts with undefined pixels.
    image.fill(Qt::white);
    QPainter p(&image);
    Draw(p, size);
    return image;
}

QString TFrameChart::BalloonText(const QPoint &pos) const
{
    // A zero start means nothing has been loaded yet, so there is no time axis to read.
    if (Start() == 0)
        return QString();
    const TLayout l = PaintBoxLayout();
    // x is measured from the plot's left edge and scaled to the span. With the plot at x=40, 600
    // pixels wide, and a span of 86400 s, a click at x=340 gives 300*86400/600 = 43200 s, twelve
    // hours after Start. The product is formed in 64 bits before dividing.
    const qint64 seconds = static_cast<qint64>(pos.x() - l.plot.x()) * SpanSeconds() / l.plotWidth;
    const TDateTime t = Start() + seconds * SrDateTime::oneSecond;
    // The value grows upward from the bottom of the client area. With client height 400, plot
    // height 300 and scale maximum 1000, y=250 gives 150*1000/300 = 500.
    const double value = static_cast<double>(l.client.height() - pos.y()) * ScaleMaximum() / l.plotHeight;
    return SrDateTime::toQDateTime(t).toString(QStringLiteral("dd.MM hh:mm")) + QLatin1Char('\n') +
           TNumberPattern::format(QStringLiteral("0.0"), value);
}

void TFrameChart::PaintBoxMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    // Ctrl takes precedence over the button: Ctrl with any button copies, and shows neither menu
    // nor tool tip.
    if (modifiers & Qt::ControlModifier) {
        CopyToClipboard();
        return;
    }
    if (button == Qt::RightButton) {
        PopupMenuChart->popup(PaintBox->mapToGlobal(pos));
        return;
    }
    // Any other button shows the read-out at the cursor for 5000 ms; before the first load the
    // text is empty and no tip appears.
    QToolTip::showText(PaintBox->mapToGlobal(pos), BalloonText(pos), PaintBox, QRect(), 5000);
}

void TFrameChart::CopyToClipboard()
{
    const auto answer = TMsgBox::show(this, QStringLiteral("Скопировать график в буфер обмена?"),
                                      QStringLiteral("Подтверждение"), QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::Question);
    if (answer != QMessageBox::Yes)
        return;
    // The frame is drawn only on this copy; Picture and the exports stay unframed. Using width()-1
    // and height()-1 keeps the one-pixel rectangle inside the image.
    QImage image = Picture();
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image);
}

bool TFrameChart::ExportPng(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure at
    // any step of the chain leaves an existing file at path as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && Picture().save(&file, "PNG") && file.commit())
        return true;
    // error may be null when the caller only needs the boolean result.
    if (error)
        *error = QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(path) +
                 QStringLiteral(": ") + file.errorString();
    return false;
}

bool TFrameChart::ExportSvg(const QString &path, QString *error) const
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // The SVG gets the paint box's size, a view box in the same pixel units and the paint
        // box's DPI, so the vector output matches the screen.
        QSvgGenerator svg;
        const QSize size = PaintBox->size().expandedTo(QSize(1, 1));
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(PaintBox->logicalDpiX());
        svg.setTitle(m_picture.Title());
        svg.setDescription(m_picture.StartText() + QStringLiteral(" - ") + m_picture.EndText());
        // Each step runs only if the one before succeeded. After any failure commit is skipped,
        // and the uncommitted QSaveFile is discarded when it goes out of scope.
        QPainter p;
        ok = p.begin(&svg);
        if (ok) {
            Draw(p, size);
            ok = p.end();
        }
        ok = ok && file.commit();
    }
    if (!ok && error)
        *error = QStringLiteral("Не удалось сохранить файл ") + QDir::toNativeSeparators(path) +
                 QStringLiteral(": ") + file.errorString();
    return ok;
}

QString TFrameChart::suggestedFileName(const QString &suffix) const
{
    // The suggested name is the title, a space and the start text. Any character listed below, or
    // any control character, becomes '_', so a ':' in a time turns into '_'.
    QString name = m_picture.Title() + QLatin1Char(' ') + m_picture.StartText();
    // Characters that no file system takes in a name.
    for (QChar &c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    // simplified trims both ends and folds runs of whitespace into one space, so an empty title
    // leaves no leading space.
    return name.simplified() + QLatin1Char('.') + suffix;
}

void TFrameChart::saveAs(const QString &suffix)
{
    if (lastFolder.isEmpty())
        lastFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const bool png = suffix == QLatin1String("png");
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранить график"), QDir(lastFolder).filePath(suggestedFileName(suffix)),
        png ? QStringLiteral("Рисунок PNG (*.png)") : QStringLiteral("Рисунок SVG (*.svg)"));
    if (path.isEmpty())
        return;
    // The dialog may return a name without the extension. The extension is appended unless it is
    // already there in any letter case, so 'chart.PNG' stays as typed.
    if (!path.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        path += QLatin1Char('.') + suffix;
    // Reached only after a name was chosen; a cancelled dialog returned above and keeps the
    // previous folder.
    lastFolder = QFileInfo(path).absolutePath();
    QString error;
    // The format follows the menu entry that was chosen, not an extension the user typed.
    if (!(png ? ExportPng(path, &error) : ExportSvg(path, &error)))
        TMsgBox::error(this, error);
}

bool TFrameChart::eventFilter(QObject *watched, QEvent *event)
{
    // Only the paint box's paint and mouse-release events are consumed. Returning true skips the
    // paint box's own handling; everything else goes to the base class.
    if (watched == PaintBox) {
        if (event->type() == QEvent::Paint) {
            PaintBoxPaint(static_cast<QPaintEvent *>(event)->rect());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // position() is in paint box coordinates, which is what BalloonText and the menu's
            // mapToGlobal expect.
            PaintBoxMouseUp(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
