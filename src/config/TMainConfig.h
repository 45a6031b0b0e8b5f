#pragma once

#include "TConvDbParams.h"
#include "TDbParams.h"
#include "TSrFont.h"
#include "TSrObject.h"
#include "TWebParams.h"

#include <memory>

// Main settings of the workstation, kept in ConvSettings.ini. CurrentRights is run-time only.
class TMainConfig : public TSrObject
{
    SR_OBJECT(TMainConfig)
public:
    TMainConfig();
    ~TMainConfig() override;

    bool CloseDenied = false;
    int MinuteAge = 7; // days
    int ServerPort = 503;

    TDbParams *DbParams() const { return m_dbParams.get(); }
    // Default font of every window that takes its parent's font; applied at start-up.
    TSrFont *Font() const { return m_font.get(); }
    // The hour statistics editor: its modification password.
    TConvDbParams *ConvDb() const { return m_convDb.get(); }
    // The office web page ([Web]).
    TWebParams *Web() const { return m_web.get(); }

    quint32 CurrentRights() const { return m_currentRights; }
    void SetCurrentRights(quint32 mask) { m_currentRights = mask; }
    bool HasRight(int bit) const { return bit >= 0 && bit < 32 && (m_currentRights >> bit) & 1u; }

private:
    std::unique_ptr<TDbParams> m_dbParams;
    std::unique_ptr<TSrFont> m_font;
    std::unique_ptr<TConvDbParams> m_convDb;
    std::unique_ptr<TWebParams> m_web;
    quint32 m_currentRights = 0;
};
