#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// A user data set as the report layer sees it: a cursor over rows with named fields. The program
// computes the rows itself; the layer only walks them while it lays out the master data band bound to
// the data set.
class TRptDataSet
{
public:
    virtual ~TRptDataSet() = default;

    virtual QString Name() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // The value of a field in the current row; an invalid QVariant when the data set has none.
    virtual QVariant Value(const QString &field) const = 0;
    // A field name resolved once, so that a long report does not take names apart on every row: the
    // layout then asks ValueByKey. -1: no key, the layout asks Value by name.
    virtual int FieldKey(const QString &field) const
    {
        Q_UNUSED(field);
        return -1;
    }
    virtual QVariant ValueByKey(int key) const
    {
        Q_UNUSED(key);
        return QVariant();
    }
    // The value by key when it is a text, handed over without a QVariant around it: true with *text
    // set. False when the value is not a text; the layout then asks ValueByKey.
    virtual bool TextByKey(int key, QString *text) const
    {
        Q_UNUSED(key);
        Q_UNUSED(text);
        return false;
    }
    // Rows expected, for progress; -1 when unknown.
    virtual int RowCountHint() const { return -1; }
    // The field's texts are durations (TRptFormat::ParseDuration): a spreadsheet gets time values.
    virtual bool IsDurationField(const QString &field) const
    {
        Q_UNUSED(field);
        return false;
    }
};

// What a report asks of the program while it is laid out: its data sets by name, and its variables,
// evaluated at the moment a text asks for them.
class TRptDataSource
{
public:
    virtual ~TRptDataSource() = default;

    virtual TRptDataSet *FindDataSet(const QString &name) = 0;
    // True with the value when the program knows the variable.
    virtual bool Variable(const QString &name, QVariant *value) = 0;
    // Called once before the first band is printed, with the data sets the report's bands walk: a
    // source whose data sets narrow the period settles it here, so that the title prints the period
    // the rows cover.
    virtual void BeginReport(const QStringList &dataSets) { Q_UNUSED(dataSets); }
};
