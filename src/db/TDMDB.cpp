#include "TDMDB.h"

TDMDB::TDMDB(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMDB"));
}

TDMDB::~TDMDB()
{
    Disconnect();
}

void TDMDB::SetDbParams(const TDbParams &params)
{
    m_params.Assign(params);
}

void TDMDB::Disconnect() {}
