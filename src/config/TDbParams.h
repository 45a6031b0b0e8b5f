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
    // Limits of every database wait, in seconds; 0 leaves the driver's own (often none).
    int ConnectTimeout = 15;   // establishing a connection
    int StatementTimeout = 30; // one statement on the server
    int LockTimeout = 10;      // waiting for a row or table another session holds

    void Assign(const TDbParams &other);
};
