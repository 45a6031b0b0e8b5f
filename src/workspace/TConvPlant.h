#pragma once

#include <QString>

#include <memory>

class TSheduler;
class TStaff;
class TConvField;

// Plant model: conveyor and summator views, schedule and operators. Placeholder: loads nothing.
class TConvPlant
{
public:
    TConvPlant();
    ~TConvPlant();

    void LoadPlant();
    void LoadReportPlant();
    QString LastError() const { return m_lastError; }
    QString ReportError() const { return m_reportError; }
    void Bind(TConvField *field); // null: bind to no conveyors
    QString Title() const { return m_title; }

    TSheduler *Sheduler() const { return m_sheduler.get(); }
    TStaff *Staff() const { return m_staff.get(); }

private:
    QString m_lastError, m_reportError, m_title;
    std::unique_ptr<TSheduler> m_sheduler;
    std::unique_ptr<TStaff> m_staff;
};
