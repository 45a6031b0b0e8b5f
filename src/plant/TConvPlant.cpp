/*
 * Loads and saves the plant model and keeps its views wired to live field data. Bind turns the
 * field's conveyor collection into a lookup that BindTo hands to each conveyor view. linkQuants
 * then points every summator quant at the conveyor view with its ConvId, and it runs again after
 * each load and each view deletion. UpdateLive is the per-tick step: it drops feeds whose conveyor
 * has left the field, refreshes the conveyor views, then updates the summators for the field
 * clock's current hour.
 */
#include "TConvPlant.h"

#include "TConvField.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TFieldClock.h"
#include "TOperator.h"
#include "TPlantViewCollection.h"
#include "TProjectConfigLoader.h"
#include "TSheduler.h"
#include "TStaff.h"
#include "TSummView.h"

// Built once as a function-local static, extending the base list; the three child objects are
// registered with getters only.
const TPropList &TConvPlant::staticProperties()
{
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<TConvPlant>(QStringLiteral("Title"), &TConvPlant::Title, &TConvPlant::SetTitle)
            .object<TConvPlant>(QStringLiteral("Conveyers"), &TConvPlant::Conveyers)
            .object<TConvPlant>(QStringLiteral("Sheduler"), &TConvPlant::Sheduler)
            .object<TConvPlant>(QStringLiteral("Staff"), &TConvPlant::Staff);
    return list;
}

TConvPlant::TConvPlant()
    : m_conveyers(std::make_unique<TPlantViewCollection>()), m_sheduler(std::make_unique<TSheduler>()),
      m_staff(std::make_unique<TStaff>())
{
    // A summator must never keep a link to a view that is gone.
    m_conveyers->OnDeleteItem = [this](void *) {
        linkQuants();
        if (OnViewDeleted)
            OnViewDeleted();
    };
}

TConvPlant::~TConvPlant()
{
    // The lambda captures this, and m_conveyers is destroyed after this body runs, so a deletion
    // callback then would relink a plant that is being torn down.
    m_conveyers->OnDeleteItem = nullptr;
}

namespace {
const QString kPlantFile = QStringLiteral("plant.xml");
const QString kPlantRoot = QStringLiteral("Plant");

// The records of a conveyor that its view copies on every tick.
TConvFeed feedOf(TConveyer *conveyer)
{
    TConvFeed feed;
    // A null conveyor gives the default feed, whose IsBound is false, so the view treats it as
    // unbound.
    if (conveyer) {
        feed.Conveyer = conveyer;
        feed.Live = &conveyer->Live();
        feed.Hour = &conveyer->CurrentHour();
    }
    return feed;
}
} // namespace

QString TConvPlant::load(const QString &path)
{
    TProjectConfigLoader loader(kPlantFile);
    loader.SetRootNode(kPlantRoot);
    {
        // Operators get their rights only together with the check value stored next to them.
        TOperator::FileReadScope scope;
        // The braces end the scope right after reading, before the relinking below.
        if (path.isEmpty())
            loader.Load(this);
        else
            loader.LoadFromFile(path, this);
    }
    // Loading replaced the views: no summator may keep a link into the old ones.
    linkQuants();
    // Failures come back as the loader's text rather than as exceptions; empty means success.
    return loader.LastError();
}

QString TConvPlant::save(const QString &path)
{
    TProjectConfigLoader loader(kPlantFile);
    loader.SetRootNode(kPlantRoot);
    if (path.isEmpty())
        loader.Save(this);
    else
        loader.SaveToFile(path, this);
    return loader.LastError();
}

void TConvPlant::LoadPlant()
{
    // LoadPlant and LoadReportPlant run the same load but store the text in different fields, so a
    // report load never overwrites LastError.
    m_lastError = load(QString());
}

void TConvPlant::SavePlant()
{
    m_lastError = save(QString());
}

void TConvPlant::LoadReportPlant()
{
    m_reportError = load(QString());
}

QString TConvPlant::LoadFromFile(const QString &path)
{
    return load(path);
}

QString TConvPlant::SaveToFile(const QString &path)
{
    return save(path);
}

void TConvPlant::Bind(TConvField *field)
{
    // m_field is a QPointer, so it reads as null once the field is destroyed, and conveyerExists
    // then reports every conveyor as gone.
    m_field = field;
    // With no field, or a field without conveyors, an empty lookup unbinds every view.
    TConveyerCollection *convs = field ? field->Convs() : nullptr;
    if (!convs) {
        BindTo(TConvLookup());
        return;
    }
    // The lambda holds a raw collection pointer, but BindTo only calls it during the loop and does
    // not keep it.
    BindTo([convs](int convId) { return feedOf(convs->FindByConvId(convId)); });
}

TConvField *TConvPlant::Field() const
{
    return m_field;
}

void TConvPlant::BindTo(const TConvLookup &lookup)
{
    for (int i = 0; i < m_conveyers->Count(); ++i) {
        if (auto *view = dynamic_cast<TConvView *>(m_conveyers->GetObjectItem(i)))
            view->SetFeed(lookup ? lookup(view->ConvId()) : TConvFeed());
    }
    linkQuants();
}

void TConvPlant::linkQuants()
{
    for (int i = 0; i < m_conveyers->Count(); ++i) {
        auto *summ = dynamic_cast<TSummView *>(m_conveyers->GetObjectItem(i));
        if (!summ)
            continue;
        // Each quant is resolved again from its ConvId on every call, so a link into a removed or
        // replaced view is overwritten.
        for (TSummChain *chain : {summ->Numerator(), summ->Denominator()})
            for (int q = 0; q < chain->Count(); ++q)
                chain->item(q)->SetLink(m_conveyers->FindConvView(chain->item(q)->ConvId()));
    }
}

bool TConvPlant::conveyerExists(const TConveyer *conveyer) const
{
    // A conveyor counts as present only while the bound field's collection still lists it.
    return m_field && m_field->Convs()->IndexOf(conveyer) >= 0;
}

void TConvPlant::UpdateLive()
{
    for (int i = 0; i < m_conveyers->Count(); ++i) {
        auto *view = dynamic_cast<TConvView *>(m_conveyers->GetObjectItem(i));
        if (!view)
            continue;
        // A conveyor removed from the field (or the field reloaded) without a new Bind leaves the
        // view without data rather than reading freed memory.
        if (const TConveyer *c = view->Feed().Conveyer; c && !conveyerExists(c))
            view->SetFeed(TConvFeed());
        // Unbound views are updated too, which clears their live and hour records.
        view->Update();
    }
    // The present hour of the acquisition clock keys every summator's current hour.
    const TFieldClock &clock = TFieldClock::Global();
    // Only the hour is used, so a clock at 14:37 and one at 14:05 on the same day give the same
    // key.
    THourStat key;
    key.Year = clock.Year;
    key.Month = clock.Month;
    key.Day = clock.Day;
    key.Hour = clock.Hour;
    for (int i = 0; i < m_conveyers->Count(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(m_conveyers->GetObjectItem(i)))
            summ->Update(key);
}

TPlantView *TConvPlant::ViewByVid(int vid) const
{
    // The Vid is 1-based: Vid 1 maps to ViewAt(0), and 0 or a negative Vid gives null.
    if (vid < 1)
        return nullptr;
    return m_conveyers->ViewAt(vid - 1);
}

void TConvPlant::PrepareHours(TDateTime start, int count)
{
    // Unlike the tick loops, this one prepares every view that ViewAt returns, whatever its kind.
    for (int i = 0; i < m_conveyers->Count(); ++i)
        if (auto *view = m_conveyers->ViewAt(i))
            view->PrepareHours(start, count);
}
