#pragma once

#include "TRptDesignData.h"

#include <QTreeWidget>

// The designer's tree of data: the variables, and every data set with its fields. An entry is dragged
// onto a band as the expression that a text of the template needs to show it.
class TTreeReportData : public QTreeWidget
{
    Q_OBJECT
public:
    // Drag payload: the expression as UTF-8 text.
    static QString MimeType() { return QStringLiteral("application/x-quarvel-report-expression"); }
    static QString FieldExpression(const QString &dataSet, const QString &field);

    explicit TTreeReportData(QWidget *parent = nullptr);
    void SetData(const TRptDesignData &data);
    // The expression of an entry, empty for the group nodes.
    static QString ExpressionOf(const QTreeWidgetItem *item);

protected:
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};
