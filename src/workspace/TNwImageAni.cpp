/*
 * Plays an animated GIF while the bound view's animation value, XOR Inv and masked by Mask, is not
 * zero. UpdateValue works out that state on each call and starts or pauses the player only when it
 * changes. Each new frame calls paintPicture, which draws the current frame into the picture
 * rectangle (ImageRect moved by the shape's top left) and copies it along SpreadX and SpreadY.
 * That rectangle is recomputed on Attach and whenever either rectangle changes.
 */
#include "TNwImageAni.h"

#include "TNwCanvas.h"
#include "TNwImageFiles.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"

#include <QMovie>

#include <algorithm>

const TPropList &TNwImageAni::staticProperties()
{
    static const TPropList list = [] {
        using C = TNwImageAni;
        TPropList l(TNwCustomShape::staticProperties());
        AddVid(l);
        AddParam(l);
        l.integer<C>(QStringLiteral("Mask"), &C::Mask, &C::SetMask, 0);
        l.integer<C>(QStringLiteral("Inv"), &C::Inv, &C::SetInv, 0);
        l.integer<C>(QStringLiteral("SpreadX"), &C::SpreadX, &C::SetSpreadX, 0);
        l.integer<C>(QStringLiteral("SpreadY"), &C::SpreadY, &C::SetSpreadY, 0);
        AddBoxedText(l);
        l.string<C>(QStringLiteral("ImageFile"), &C::ImageFile, &C::SetImageFile);
        l.object<C>(QStringLiteral("ImageRect"), &C::ImageRect);
        return l;
    }();
    return list;
}

TNwImageAni::TNwImageAni() : m_imageRect(std::make_unique<TShapeRect>())
{
    // A moved or resized shape is drawn anew; a moved picture only takes its new place.
    Rect()->OnChange = [this] {
        recomputePictureRect();
        Changed();
    };
    m_imageRect->OnChange = [this] { recomputePictureRect(); };
}

TNwImageAni::~TNwImageAni()
{
    // The frame handler holds this; disconnecting before the movie is destroyed keeps frames from
    // reaching a shape that is being torn down.
    if (m_movie)
        m_movie->disconnect();
}

bool TNwImageAni::HasPicture() const
{
    return m_movie && m_movie->isValid();
}

void TNwImageAni::recomputePictureRect()
{
    // Both rectangles are kept within a picture's reach, so that their sum stays within int.
    m_pictureRect = m_imageRect->Bounds().translated(Rect()->Bounds().topLeft());
}

void TNwImageAni::SetImageFile(const QString &name)
{
    m_imageFile = name;
    if (m_movie) {
        m_movie->disconnect();
        m_movie->stop();
        m_movie.reset();
    }
    // Off, so the next UpdateValue that finds the value on starts the new player.
    m_on = false;
    if (name.isEmpty())
        return;
    const QString path = TNwImageFiles::Find(name);
    if (path.isEmpty())
        return;
    auto movie = std::make_unique<QMovie>(path, QByteArray("gif"));
    if (!movie->isValid())
        return;
    movie->setCacheMode(QMovie::CacheAll);
    // The first frame is current before any start, so a paint shows it; the connection lives on
    // the movie and goes with it.
    movie->jumpToFrame(0);
    QObject::connect(movie.get(), &QMovie::frameChanged, movie.get(), [this](int) { paintPicture(); });
    m_movie = std::move(movie);
}

void TNwImageAni::Attach(TNwCanvas *canvas, QWidget *owner, bool buttonsEnabled)
{
    TNwCustomShape::Attach(canvas, owner, buttonsEnabled);
    m_view = FindView();
    recomputePictureRect();
}

void TNwImageAni::paintPicture()
{
    TNwCanvas *c = Canvas();
    if (!c || !HasPicture())
        return;
    const QRect r = m_pictureRect;
    c->StretchDraw(r, m_movie->currentImage());
    // An empty rectangle stops here, before the divisions by its width and height.
    if (r.isEmpty())
        return;
    // Copies of the first picture only: with both spreads, one row and one column. A spread read from
    // a hand-edited file may be huge: only the copies that reach the canvas are made, counted wide so
    // that no position overflows.
    const QSize canvas = c->Size();
    // Example: a canvas 500 wide and a picture at x 100 that is 64 wide: right is 400, the ceiling
    // gives 7, so SpreadX 20 makes copies at 164 to 484; a spread of 0 or 1 makes none.
    const qint64 right = std::max<qint64>(0, qint64(canvas.width()) - r.left());
    const qint64 below = std::max<qint64>(0, qint64(canvas.height()) - r.top());
    const qint64 columns = std::min<qint64>(m_spreadX, (right + r.width() - 1) / r.width());
    const qint64 rows = std::min<qint64>(m_spreadY, (below + r.height() - 1) / r.height());
    for (qint64 k = 1; k < columns; ++k)
        c->CopyRect(r.translated(int(k * r.width()), 0), r);
    for (qint64 k = 1; k < rows; ++k)
        c->CopyRect(r.translated(0, int(k * r.height())), r);
}

void TNwImageAni::Paint()
{
    PaintCommon();
    paintPicture();
}

void TNwImageAni::setRunning(bool on)
{
    // Stored even without a player, so UpdateValue does not call again on every tick.
    m_on = on;
    if (!m_movie)
        return;
    if (on) {
        if (m_movie->state() == QMovie::NotRunning)
            m_movie->start();
        else
            m_movie->setPaused(false);
    } else if (m_movie->state() == QMovie::Running) {
        // A stopped animation keeps showing its current frame.
        m_movie->setPaused(true);
    }
}

void TNwImageAni::UpdateValue()
{
    bool on = false;
    if (m_view && m_view->Live.IsValid()) {
        const quint32 a = TPlantParam::AnimationValue(m_view->Live, Param());
        // Example: a = 0101, Inv = 0001, Mask = 0011 gives 0100 AND 0011 = 0, so off; Mask 0100
        // would turn it on. Without a valid live value it stays off.
        on = ((a ^ quint32(m_inv)) & quint32(m_mask)) != 0;
    }
    if (on != m_on)
        setRunning(on);
}

void TNwImageAni::Assign(const TNwCustomShape &other)
{
    TNwCustomShape::Assign(other);
    auto *o = dynamic_cast<const TNwImageAni *>(&other);
    if (!o)
        return;
    TNwCanvas *canvas = Canvas();
    QWidget *owner = Owner();
    const bool enabled = ButtonsEnabled();
    m_mask = o->m_mask;
    m_inv = o->m_inv;
    m_spreadX = o->m_spreadX;
    m_spreadY = o->m_spreadY;
    // The copy loads its own player, stopped; the final Attach recomputes the picture rectangle
    // and finds the view for the copied Vid.
    SetImageFile(o->m_imageFile);
    m_imageRect->CopyFrom(*o->m_imageRect);
    Attach(canvas, owner, enabled);
}
