#include "TNwImageAni.h"

#include "TNwCanvas.h"
#include "TNwImageFiles.h"
#include "TPlantParam.h"
#include "TPlantView.h"
#include "TShapeRect.h"

#include <QMovie>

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
    if (m_movie)
        m_movie->disconnect();
}

bool TNwImageAni::HasPicture() const
{
    return m_movie && m_movie->isValid();
}

void TNwImageAni::recomputePictureRect()
{
    m_pictureRect = m_imageRect->Bounds().translated(Rect()->Left(), Rect()->Top());
}

void TNwImageAni::SetImageFile(const QString &name)
{
    m_imageFile = name;
    if (m_movie) {
        m_movie->disconnect();
        m_movie->stop();
        m_movie.reset();
    }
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
    // Copies of the first picture only: with both spreads, one row and one column.
    for (int k = 1; k < m_spreadX; ++k)
        c->CopyRect(r.translated(k * r.width(), 0), r);
    for (int k = 1; k < m_spreadY; ++k)
        c->CopyRect(r.translated(0, k * r.height()), r);
}

void TNwImageAni::Paint()
{
    PaintCommon();
    paintPicture();
}

void TNwImageAni::setRunning(bool on)
{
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
    SetImageFile(o->m_imageFile);
    m_imageRect->CopyFrom(*o->m_imageRect);
    Attach(canvas, owner, enabled);
}
