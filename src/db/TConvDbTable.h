#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>

#include <optional>

class QSqlRecord;

// The hour rows of one conveyor and day as the hour statistics editor shows them, with at most one row
// being edited. Edits stay in the row's buffer until the editor posts or cancels them; the stored
// figures are kept apart, so that a refused edit restores them and the audit names the old values.
class TConvDbTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColDt, ColConvId, ColSumm, ColFCounter, ColWorked, ColStopped, ColumnCount };

    struct Row
    {
        QDateTime dt;
        qint32 ymdh = 0;
        qint32 convId = 0;
        double summ = 0;
        qint64 fcounter = 0;
        int worked = 0;
        int stopped = 0;
        qint64 checksum = 0;

        // Whether CHECKSUM still matches the figures: a corrected row does not.
        bool ChecksumMatches() const;
        static Row FromRecord(const QSqlRecord &record);
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Puts the value into the edit buffer; an unreadable or out-of-range value is refused with the
    // reason in LastError.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void SetRows(QList<Row> rows);
    // The stored figures of a row (not the edit).
    const Row &StoredRow(int row) const { return m_rows.at(row); }
    int FindRow(qint32 ymdh, qint32 convId) const;
    // Replaces the stored figures of a row, e.g. after it was read again.
    void SetStoredRow(int row, const Row &values);

    bool Editing() const { return m_editRow >= 0; }
    int EditRow() const { return m_editRow; }
    const Row &EditValues() const { return m_edit; }
    void CancelEdit();
    QString LastError() const { return m_lastError; }

    // Value parsing of the editable columns, in the desktop locale as the grid shows them.
    static std::optional<double> ParseSumm(const QString &text);
    static std::optional<int> ParseSeconds(const QString &text);

private:
    const Row &shown(int row) const { return row == m_editRow ? m_edit : m_rows.at(row); }

    QList<Row> m_rows;
    int m_editRow = -1;
    Row m_edit;
    QString m_lastError;
};
