#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a template can refer to, as the designer's data tree shows it: the program's variables and its
// data sets with their fields. The program fills it; the designer only offers the names.
struct TRptDesignDataSet
{
    QString Name;
    QStringList Fields;
};

struct TRptDesignData
{
    QStringList Variables;
    QList<TRptDesignDataSet> DataSets;
};
