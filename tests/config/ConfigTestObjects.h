#pragma once

// Small configuration classes that exercise every property kind, nesting, and both kinds of
// collections, shaped like the plant file of the project.

#include "TSrCollection.h"
#include "TSrPlainCollection.h"

#include <stdexcept>

class TTestShift : public TSrCollectionItem
{
    SR_CLASS(TTestShift)
public:
    int Begin = 8;
    int Hours = 12;
};

class TTestShifts : public TSrOwnedCollection<TTestShift>
{
    SR_OBJECT(TTestShifts)
};

class TTestConv : public TSrObject
{
    SR_CLASS(TTestConv)
public:
    int ConvId = 0;
};

class TTestSumm : public TTestConv
{
    SR_CLASS(TTestSumm)
public:
    QString Members;
};

class TTestConvs : public TSrTypedCollection
{
    SR_OBJECT(TTestConvs)
protected:
    const TSrClassTable &classTable() const override;
};

class TTestPlant : public TSrObject
{
    SR_CLASS(TTestPlant)
public:
    TTestPlant();
    QString Title;
    TTestConvs *Conveyers() const { return m_convs.get(); }
    TTestShifts *Sheduler() const { return m_shifts.get(); }

private:
    std::unique_ptr<TTestConvs> m_convs = std::make_unique<TTestConvs>();
    std::unique_ptr<TTestShifts> m_shifts = std::make_unique<TTestShifts>();
};

class TTestLimits : public TSrObject
{
    SR_CLASS(TTestLimits)
public:
    int Low = 0;
    int High = 100;
};

enum class TTestMode { Off, Slow, Fast };

// One property of every kind the files know, with ranges, declared defaults and a refusing setter.
class TTestKinds : public TSrObject
{
    SR_CLASS(TTestKinds)
public:
    int Count = 3;       // declared default 3
    int Small = 10;      // byte-sized: 0..255
    bool Enabled = true; // declared default false
    TTestMode Mode = TTestMode::Slow;
    quint32 Flags = 0;      // set of three members
    char16_t Letter = u'A'; // wide character
    double Ratio = 0.25;
    QString Name = QStringLiteral("Линия");
    QString Password;
    QString Passwords;
    int Checked = 5;  // the setter refuses 13
    int Hidden = 7;   // not stored
    int ReadOnly = 1; // no setter
    TTestLimits *Limits() const { return m_limits.get(); }
    TTestLimits *Spare() const { return nullptr; } // an object property with no object behind it

private:
    std::unique_ptr<TTestLimits> m_limits = std::make_unique<TTestLimits>();
};

// Redeclares Count (keeps its position, new default) and adds one property of its own.
class TTestKindsEx : public TTestKinds
{
    SR_CLASS(TTestKindsEx)
public:
    int Extra = 0;
};

class TTestEmpty : public TSrObject
{
    SR_CLASS(TTestEmpty)
};
