#pragma once

#include "TSrObject.h"

// The office web page served by the workstation: off unless enabled. Without a certificate and key the
// page is plain HTTP, which is only safe on the loopback address.
class TWebParams : public TSrObject
{
    SR_OBJECT(TWebParams)
public:
    bool Enabled = false;
    QString Address = QStringLiteral("127.0.0.1");
    int Port = 8080;
    QString CertFile; // PEM; relative names are taken from the configuration root
    QString KeyFile;

    bool UsesTls() const { return !CertFile.trimmed().isEmpty() || !KeyFile.trimmed().isEmpty(); }
};
