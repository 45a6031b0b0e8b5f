#pragma once

#include "THourStat.h"
#include "TLiveRecord.h"
#include "TSrCollection.h"

#include <memory>
#include <vector>

class TJournal;
class VesReq;

// One configured weighing terminal. The base class is the driver of a terminal of unknown kind: it
// makes no requests and never has valid values. Terminal families override the driver operations.
class TDravel : public TSrObject
{
    SR_CLASS(TDravel)
public:
    static constexpr int MaxRequests = 10;

    // Bits of Trigger and of the field's TriggerTerms.
    enum TriggerFlag : int { tfClock = 1, tfJournal = 2, tfConfig = 4 };

    TDravel();
    ~TDravel() override;

    int PortId() const { return m_portId; }
    int Address() const { return m_address; }
    int ErrorCount() const { return m_errorCount; }
    bool Enabled() const { return m_enabled; }
    void SetPortId(int id);
    void SetAddress(int address);
    void SetErrorCount(int n);
    // Switches the running requests on or off at once (ApplyEnabled).
    void SetEnabled(bool enabled);

    // Driver operations.
    virtual void ApplyEnabled();
    // Request i (0..9) made by the last BuildRequests, or none.
    virtual VesReq *GetRequest(int index) const;
    virtual void BuildRequests();
    // Once per processing cycle: decodes the registers read into Live() and HourStat().
    virtual void ReadValues();
    virtual void SendCommand(int code);
    virtual void SetParameter(float value);
    virtual void Trigger(int flags);
    virtual TJournal *GetJournal() const;
    virtual void ForceJournal();
    // Called by the field before it frees the requests of the last build: a driver forgets every
    // pointer it keeps to them.
    virtual void DropRequests();

    const TLiveRecord &Live() const { return m_live; }
    TLiveRecord &Live() { return m_live; }
    const THourStat &HourStat() const { return m_hour; }
    THourStat &HourStat() { return m_hour; }

    // The requests made by BuildRequests stay here until the field takes them over.
    std::vector<std::unique_ptr<VesReq>> TakeNewRequests();

protected:
    // For BuildRequests: keeps a new request until the field takes it over and returns it.
    template<class R> R *KeepRequest(std::unique_ptr<R> request)
    {
        R *raw = request.get();
        m_newRequests.push_back(std::move(request));
        return raw;
    }

private:
    int m_portId = 1;
    int m_address = 1;
    int m_errorCount = 1;
    bool m_enabled = true;
    TLiveRecord m_live;
    THourStat m_hour;
    std::vector<std::unique_ptr<VesReq>> m_newRequests;
};
