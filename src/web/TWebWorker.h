#pragma once

#include "TDMDB.h"

#include <QObject>
#include <QSqlDatabase>

#include <memory>

class TConvPlant;

// The web page's reading work on a thread of its own, with a database connection of its own (as the
// saver has): hour tables, charts and reports never run on the owner's thread and never use its
// connection. The plant it reads with is its own copy from plant.xml, loaded on first use. Created,
// used and destroyed on its thread.
class TWebWorker : public QObject
{
    Q_OBJECT
public:
    explicit TWebWorker(const TDMDB::ConnParams &params, QObject *parent = nullptr);
    ~TWebWorker() override;

    // The open connection, opened when needed. Throws TDbError.
    QSqlDatabase Connection();
    // After a failed statement: the next use opens the connection again.
    void Drop();
    // The report plant (views, schedule); none when plant.xml cannot be read (the reason in PlantError).
    TConvPlant *Plant();
    QString PlantError() const { return m_plantError; }
    const TDMDB::ConnParams &Params() const { return m_params; }

private:
    TDMDB::ConnParams m_params;
    QString m_connectionName;
    std::unique_ptr<TConvPlant> m_plant;
    QString m_plantError;
};
