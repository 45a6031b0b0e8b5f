/*
 * Holds the web worker's own database connection and its own plant, read for reports. Connection
 * opens the named connection on first use, or again after it was closed, and throws TDbError on
 * failure. Drop closes and unregisters it, from the destructor or when the worker's thread
 * finishes. Plant loads the report plant once and caches it; while loading fails it returns null
 * and keeps the error.
 */
#include "TWebWorker.h"

#include "TConvPlant.h"
#include "TDbError.h"
#include "TDbSession.h"
#include "TSheduler.h"

#include <QSqlError>

TWebWorker::TWebWorker(const TDMDB::ConnParams &params, QObject *parent)
    : QObject(parent), m_params(params),
      m_connectionName(QStringLiteral("quarvel-web-%1").arg(reinterpret_cast<quintptr>(this), 0, 16))
{
}

TWebWorker::~TWebWorker()
{
    Drop();
}

void TWebWorker::Drop()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase TWebWorker::Connection()
{
    const TDMDB::ConnParams &p = m_params;
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            return db;
    }
    if (p.driver.isEmpty())
        throw TDbError(QStringLiteral("Неизвестный провайдер базы данных \"") + p.provider +
                       QLatin1Char('"'));
    if (p.driver == QLatin1String("QIBASE")) {
        QString error;
        if (!TDbSession::ServerReachable(p.driver, p.host, p.database, p.port, p.limits.connectSeconds * 1000,
                                         nullptr, &error))
            throw TDbError(error);
    }
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(p.driver, m_connectionName);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    db.setHostName(p.host);
    db.setDatabaseName(p.database);
    db.setUserName(p.user);
    db.setPassword(p.password);
    db.setPort(p.port);
    QString options = p.options;
    // The page only reads: the embedded database is opened so that no statement could write.
    if (p.driver == QLatin1String("QSQLITE"))
        options = options.isEmpty() ? QStringLiteral("QSQLITE_OPEN_READONLY")
                                    : options + QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        throw TDbError(TDbError::describe(db.lastError()));
    // If the session limits cannot be applied, the connection is closed before the error is
    // rethrown. The next call then opens it afresh instead of returning it as already open.
    try {
        TDbSession::ApplySessionLimits(db, p.limits, p.sqlServer);
    } catch (...) {
        db.close();
        throw;
    }
    return db;
}

TConvPlant *TWebWorker::Plant()
{
    if (m_plant)
        return m_plant.get();
    auto plant = std::make_unique<TConvPlant>();
    plant->LoadReportPlant();
    m_plantError = plant->ReportError();
    if (!m_plantError.isEmpty())
        return nullptr;
    plant->Bind(nullptr);
    if (plant->Sheduler()->Count() == 0)
        plant->Sheduler()->AddDefault();
    m_plant = std::move(plant);
    return m_plant.get();
}
