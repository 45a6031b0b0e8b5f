#pragma once

#include "TDbParams.h"
#include "TProcessModule.h"

#include <QObject>

// Database module: owns the one connection of the process. Placeholder: never connects.
class TDMDB : public QObject, public TProcessModule<TDMDB>
{
    Q_OBJECT
public:
    explicit TDMDB(QObject *parent = nullptr);
    ~TDMDB() override;

    void SetDbParams(const TDbParams &params);
    const TDbParams &DbParams() const { return m_params; }
    bool Connected() const { return false; }
    void Disconnect();

private:
    TDbParams m_params;
};
