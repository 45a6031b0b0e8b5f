/*
 * Owns the plant's view collection, scheduler and staff. It binds conveyor views to feeds, links
 * each summator's numerator and denominator quants to the conveyor views they name, and refreshes
 * the live values. Deleting a view relinks every quant and then tells OnViewDeleted.
 */
#include "TConvPlant.h"

#include "TClock.h"
#include "TConvField.h"
#include "TPlantViewCollection.h"
#include "TSheduler.h"
#include "TStaff.h"
#include "TSummView.h"

const TPropList &TConvPlant::staticProperties()
{
    // Conveyers, Sheduler and Staff are stored as objects that have only a getter. Their contents
    // load into the objects the plant already owns.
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
    // Members are destroyed after this body, so the callback is cleared first. That way nothing
    // the collection does while it is destroyed calls back into this half-gone plant.
    m_conveyers->OnDeleteItem = nullptr;
}

void TConvPlant::LoadPlant()
{
    m_lastError.clear();
}

void TConvPlant::SavePlant()
{
    m_lastError.clear();
}

void TConvPlant::LoadReportPlant()
{
    m_reportError.clear();
}

QString TConvPlant::LoadFromFile(const QString &)
{
    return QString();
}

QString TConvPlant::SaveToFile(const QString &)
{
    return QString();
}

void TConvPlant::Bind(TConvField *)
{
    // An empty lookup is passed, so BindTo gives each conveyor view a default-made TConvFeed.
    BindTo(TConvLookup());
}

void TConvPlant::BindTo(const TConvLookup &lookup)
{
    for (int i = 0; i < m_conveyers->Count(); ++i) {
        // Items that are not conveyor views (summators, for example) are skipped here; they are
        // handled by linkQuants below.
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
        // Both chains are walked, and each quant looks up its link by its own ConvId. A ConvId
        // that matches nothing gets whatever FindConvView returns for it.
        for (TSummChain *chain : {summ->Numerator(), summ->Denominator()})
            for (int q = 0; q < chain->Count(); ++q)
                chain->item(q)->SetLink(m_conveyers->FindConvView(chain->item(q)->ConvId()));
    }
}

void TConvPlant::UpdateLive()
{
    // Every conveyor view runs Update before any summator does. A summator's update therefore
    // comes after all conveyor views updated for this tick.
    for (int i = 0; i < m_conveyers->Count(); ++i)
        if (auto *view = dynamic_cast<TConvView *>(m_conveyers->GetObjectItem(i)))
            view->Update();
    // The present hour of the acquisition clock keys every summator's current hour.
    THourStat key;
    TPlantView::SetKey(key, SrDateTime::now());
    for (int i = 0; i < m_conveyers->Count(); ++i)
        if (auto *summ = dynamic_cast<TSummView *>(m_conveyers->GetObjectItem(i)))
            summ->Update(key);
}

TPlantView *TConvPlant::ViewByVid(int vid) const
{
    // Vid counts from 1: vid 1 is ViewAt(0), and 0 or a negative vid gives none.
    if (vid < 1)
        return nullptr;
    return m_conveyers->ViewAt(vid - 1);
}

void TConvPlant::PrepareHours(TDateTime start, int count)
{
    // Each view is prepared for the same start and count of hours.
    for (int i = 0; i < m_conveyers->Count(); ++i)
        if (auto *view = m_conveyers->ViewAt(i))
            view->PrepareHours(start, count);
}
