/*
 * Fills a one-column tree with two group nodes, variables and data sets with their fields, and
 * stores on each leaf the template expression that shows it. The expression sits in a custom item
 * role, is read back by ExpressionOf and becomes the drag payload in mimeData, so only leaves can
 * start a drag.
 */
#include "TTreeReportData.h"

#include <QMimeData>

namespace {
constexpr int kExpressionRole = Qt::UserRole + 1;
}

QString TTreeReportData::FieldExpression(const QString &dataSet, const QString &field)
{
    // For data set Orders and field Sum this gives [Orders."Sum"].
    return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field);
}

TTreeReportData::TTreeReportData(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeData"));
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
}

void TTreeReportData::SetData(const TRptDesignData &data)
{
    clear();
    auto *vars = new QTreeWidgetItem(this, {QStringLiteral("Переменные")});
    // Group nodes are only enabled, neither selectable nor draggable, and carry no expression, so
    // ExpressionOf returns empty for them.
    vars->setFlags(Qt::ItemIsEnabled);
    for (const QString &name : data.Variables) {
        auto *item = new QTreeWidgetItem(vars, {name});
        // A variable named Total becomes [Total].
        item->setData(0, kExpressionRole, QStringLiteral("[%1]").arg(name));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    auto *sets = new QTreeWidgetItem(this, {QStringLiteral("Данные")});
    sets->setFlags(Qt::ItemIsEnabled);
    for (const TRptDesignDataSet &set : data.DataSets) {
        auto *node = new QTreeWidgetItem(sets, {set.Name});
        node->setFlags(Qt::ItemIsEnabled);
        for (const QString &field : set.Fields) {
            auto *item = new QTreeWidgetItem(node, {field});
            item->setData(0, kExpressionRole, FieldExpression(set.Name, field));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    vars->setExpanded(true);
    sets->setExpanded(true);
}

QString TTreeReportData::ExpressionOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kExpressionRole).toString() : QString();
}

QStringList TTreeReportData::mimeTypes() const
{
    return {MimeType()};
}

QMimeData *TTreeReportData::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Returning null for an empty list or a group node refuses the drag; only the first item
    // counts, as single selection allows one.
    if (items.isEmpty() || ExpressionOf(items.first()).isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(MimeType(), ExpressionOf(items.first()).toUtf8());
    // The plain-text copy serves drop targets that do not accept the custom type.
    mime->setText(ExpressionOf(items.first()));
    return mime;
}
