/*
 * Drives the field: Build adds each terminal's request objects to the base's ports and buses, the
 * timer's Tick steps every bus and runs Process every CycleTicks-th tick, and Process decodes
 * terminals, advances the shared statistics clock and updates conveyors before the cycle hook.
 * Conveyors hold raw pointers to terminals, so every change of the terminal list (load, delete,
 * build) is followed by LinkConveyors.
 */
#include "TConvField.h"

#include "AcqTiming.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDravel.h"
#include "TFieldClock.h"
#include "TProjectConfigLoader.h"
#include "TWinMessage.h"
#include "VesBus.h"
#include "VesReq.h"

#include <algorithm>

namespace {
const QString kFieldFile = QStringLiteral("field.xml");
const QString kFieldRoot = QStringLiteral("Field");
} // namespace

const TPropList &TConvField::staticProperties()
{
    using C = TConvField;
    static const TPropList list = TPropList(TBusField::staticProperties())
                                      .object<C>("Terms", [](C &c) -> TSrObject * { return c.Terms(); })
                                      .object<C>("Convs", [](C &c) -> TSrObject * { return c.Convs(); });
    return list;
}

TConvField::TConvField(QObject *parent)
    : QObject(parent), m_terms(std::make_unique<TConvTermCollection>()),
      m_convs(std::make_unique<TConveyerCollection>())
{
    // A deleted terminal must not stay linked: conveyors are relinked by position at once.
    m_terms->OnDeleteItem = [this](void *) { LinkConveyors(); };
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(AcqTiming::TimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &TConvField::Tick);
    // Default hook, so a field used on its own still runs the timetable and posts WM_TIMER each
    // cycle.
    m_cycleDone = [this] { CycleDone(); };
}

TConvField::~TConvField()
{
    // The owner has stopped acquisition (and the buses have reported their ports closed); freeing
    // the running objects closes whatever is still open without writing to a log that may already be
    // going away with the owner.
    m_timer.stop();
    TConvField::Clear();
    m_terms->OnDeleteItem = nullptr;
}

QString TConvField::LoadField()
{
    // Reading replaces the terminals without a delete notice per item: no conveyor may keep pointing
    // at one of the old ones.
    for (int i = 0; i < m_convs->Count(); ++i)
        if (TConveyer *conv = m_convs->conveyer(i))
            conv->SetTerm(nullptr);
    TProjectConfigLoader loader(kFieldFile);
    loader.SetRootNode(kFieldRoot);
    loader.Load(this);
    // Relinked even when loading failed, so conveyors see whatever terminals the loader left.
    LinkConveyors();
    return loader.LastError();
}

QString TConvField::SaveField()
{
    TProjectConfigLoader loader(kFieldFile);
    loader.SetRootNode(kFieldRoot);
    loader.Save(this);
    return loader.LastError();
}

void TConvField::Build()
{
    TBusField::Build();
    for (int t = 0; t < m_terms->Count(); ++t) {
        TDravel *term = m_terms->GetTerm(t);
        if (!term)
            continue;
        term->BuildRequests();
        // Ownership of the requests built just now; each one is moved to the field below.
        auto fresh = term->TakeNewRequests();
        // PortId is 1-based: port 1 uses bus 0, and PortId 0 gives -1, so those requests are kept
        // but never polled.
        const int busIndex = term->PortId() - 1;
        // Registered in slot order, which is the order the bus receives them; a slot whose request
        // is not among the new ones is skipped.
        for (int i = 0; i < TDravel::MaxRequests; ++i) {
            VesReq *req = term->GetRequest(i);
            if (!req)
                continue;
            auto it =
                std::find_if(fresh.begin(), fresh.end(), [req](const auto &p) { return p.get() == req; });
            if (it != fresh.end())
                AddRequest(std::move(*it), busIndex);
        }
        // Requests a driver made but does not list stay alive with the rest until the next clear.
        for (auto &left : fresh)
            AddRequest(std::move(left), -1);
    }
    LinkConveyors();
}

void TConvField::Clear()
{
    // Runs before TBusField::Clear frees the request objects the terminals' slots refer to.
    for (int t = 0; t < m_terms->Count(); ++t)
        if (TDravel *term = m_terms->GetTerm(t))
            term->DropRequests();
    TBusField::Clear();
}

void TConvField::LinkConveyors()
{
    for (int i = 0; i < m_convs->Count(); ++i)
        if (TConveyer *conv = m_convs->conveyer(i))
            conv->SetTerm(m_terms->GetTerm(conv->TermId() - 1));
}

void TConvField::Process()
{
    // Traffic is sampled before terminals decode, and the clock advances before conveyors update,
    // since Update reads the clock's changed flags.
    for (int i = 0; i < PortCount(); ++i)
        GetBus(i)->SampleTraffic();
    for (int t = 0; t < m_terms->Count(); ++t)
        if (TDravel *term = m_terms->GetTerm(t))
            term->ReadValues();
    TFieldClock::Global().Advance();
    for (int i = 0; i < m_convs->Count(); ++i)
        if (TConveyer *conv = m_convs->conveyer(i))
            conv->Update();
    if (m_cycleDone)
        m_cycleDone();
}

void TConvField::TriggerTerms(int flags)
{
    for (int t = 0; t < m_terms->Count(); ++t)
        if (TDravel *term = m_terms->GetTerm(t))
            term->Trigger(flags);
}

void TConvField::ForceJournals()
{
    for (int t = 0; t < m_terms->Count(); ++t)
        if (TDravel *term = m_terms->GetTerm(t))
            term->ForceJournal();
}

void TConvField::StartAcquisition()
{
    Start();
    // Without ports there is nothing to step, so the timer stays off and AcquisitionRunning
    // reports false.
    if (PortCount() > 0 && !m_timer.isActive())
        m_timer.start();
}

void TConvField::StopAcquisition()
{
    Stop();
    m_timer.stop();
}

void TConvField::Tick()
{
    for (int i = 0; i < PortCount(); ++i)
        GetBus(i)->Step();
    // Ticks 1 to CycleTicks-1 only step the buses; the CycleTicks-th tick resets the counter and
    // runs Process.
    if (++m_tickCounter > AcqTiming::CycleTicks - 1) {
        m_tickCounter = 0;
        Process();
    }
}

void TConvField::CycleDone()
{
    Timetable();
    PostWinMessage(m_notifyWindow, WM_TIMER);
}

void TConvField::Timetable()
{
    const TFieldClock &clock = TFieldClock::Global();
    // The cycle that sees the minute turn to 0 or 30 sets 15 and decrements it to 14 below; the
    // action fires 14 cycles later when the countdown reads 1, and only if Minute is still 0 or 30
    // then.
    if (clock.MinuteChanged && (clock.Minute == 0 || clock.Minute == 30))
        m_countdown = 15;
    if (m_countdown == 1) {
        if (clock.Minute == 0)
            TriggerTerms(tkJournal);
        else if (clock.Minute == 30)
            TriggerTerms(tkClock | tkConfig);
    }
    if (m_countdown > 0)
        --m_countdown;
}
