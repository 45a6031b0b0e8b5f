#pragma once

#include "TSrObject.h"

// Connection parameters of the statistics database.
class TDbParams : public TSrObject
{
    SR_OBJECT(TDbParams)
public:
    // ConnectString holds its passwords in clear here; its property text (files, editor) carries them
    // encrypted (TConnectString::ProtectPasswords).
    QString Host, Db, User, Password, Provider, ConnectString;
    int HostPort = 0;
    int TryCount = 1;
    int TryPause = 5000; // ms
    bool ThreadedConnect = false;

    void Assign(const TDbParams &other);
};
