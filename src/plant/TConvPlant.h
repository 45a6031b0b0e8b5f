#pragma once

#include "TConvView.h"
#include "TSrCollection.h"
#include "TSrObject.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TConvField;
class TConveyer;
class TPlantViewCollection;
class TSheduler;
class TStaff;

// The operator-facing model of the installation, kept in plant.xml: conveyor and summator views, the
// shift schedule and the operators. Every display addresses a view by Vid (1-based position).
class TConvPlant : public TSrObject
{
    SR_CLASS(TConvPlant)
public:
    // Finds the records of the conveyor with a ConvId; an unbound feed when there is none.
    using TConvLookup = std::function<TConvFeed(int convId)>;

    TConvPlant();
    ~TConvPlant() override;

    QString Title() const { return m_title; }
    void SetTitle(const QString &value) { m_title = value; }
    TPlantViewCollection *Conveyers() const { return m_conveyers.get(); }
    TSheduler *Sheduler() const { return m_sheduler.get(); }
    TStaff *Staff() const { return m_staff.get(); }

    // plant.xml of the project folder, root element "Plant". Nothing is thrown: LoadPlant and
    // SavePlant leave the loader's text in LastError, LoadReportPlant in ReportError.
    void LoadPlant();
    void SavePlant();
    void LoadReportPlant();
    QString LastError() const { return m_lastError; }
    QString ReportError() const { return m_reportError; }
    // Same, for any file (tests, imports).
    QString LoadFromFile(const QString &path);
    QString SaveToFile(const QString &path);

    // Binds every conveyor view to its conveyor of the field (none: unbound) and every summator
    // quant to its conveyor view.
    void Bind(TConvField *field);
    // The field of the last Bind, or none: the command and parameter buttons write through it.
    TConvField *Field() const;
    void BindTo(const TConvLookup &lookup);
    // One refresh tick: conveyor views first, then summators, so both see the same tick.
    void UpdateLive();
    // View of a value identifier, or none for 0, negative or too large a Vid.
    TPlantView *ViewByVid(int vid) const;
    // Sizes and keys every view's hour list for a shift of count hours from start.
    void PrepareHours(TDateTime start, int count);

    // Called after a view was deleted and the plant relinked its summators (the owner re-binds the
    // conveyors and refreshes the workspace).
    std::function<void()> OnViewDeleted;

private:
    void linkQuants();
    bool conveyerExists(const TConveyer *conveyer) const;
    QString load(const QString &path); // empty: the project's plant.xml
    QString save(const QString &path);

    QString m_title = QStringLiteral("Предприятие");
    std::unique_ptr<TPlantViewCollection> m_conveyers;
    std::unique_ptr<TSheduler> m_sheduler;
    std::unique_ptr<TStaff> m_staff;
    QString m_lastError, m_reportError;
    QPointer<TConvField> m_field; // the field of the last Bind
};
