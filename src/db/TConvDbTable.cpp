/*
 * Serves a table of hour rows to Qt views, taking each displayed row from the stored list, or from
 * a separate copy for the single row being edited. Pending figures are therefore shown while the
 * stored ones stay untouched. setData parses the text typed into an editable cell, writes it into
 * that copy and marks its row. The owner reads EditValues to post the edit, then calls
 * SetStoredRow or CancelEdit, and each repaints the row. SetRows replaces the whole list and drops
 * any pending edit. Rows whose check value disagrees with their figures are painted red, and the
 * edit row is painted in italics.
 */
#include "TConvDbTable.h"

#include "THourRow.h"
#include "TSqlDialect.h"

#include <QBrush>
#include <QFont>
#include <QLocale>
#include <QSqlRecord>

#include <cmath>

namespace {
// WORKED and STOPPED may be 16-bit columns: a larger figure would be cut by some drivers.
constexpr int kMaxSeconds = 32767;
} // namespace

bool TConvDbTable::Row::ChecksumMatches() const
{
    // An invalid date-time counts as a mismatch, so such a row is drawn red.
    if (!dt.isValid())
        return false;
    // Only year, month, day and hour of dt enter the check; minutes and seconds do not affect it.
    THourStat hour;
    const QDate d = dt.date();
    hour.Year = static_cast<std::uint16_t>(d.year());
    hour.Month = static_cast<std::uint16_t>(d.month());
    hour.Day = static_cast<std::uint16_t>(d.day());
    hour.Hour = static_cast<std::uint16_t>(dt.time().hour());
    return THourRow::Matches(hour, summ, fcounter, worked, stopped, checksum);
}

TConvDbTable::Row TConvDbTable::Row::FromRecord(const QSqlRecord &r)
{
    // Column names come back in the server's letter case; QSqlRecord looks them up ignoring it.
    Row row;
    // A column missing from the record yields an invalid QVariant, which the conversions below
    // turn into 0.
    row.dt = TSqlDialect::DateTimeValue(r.value(QStringLiteral("DT")));
    row.ymdh = r.value(QStringLiteral("YMDH")).toInt();
    row.convId = r.value(QStringLiteral("CONV_ID")).toInt();
    row.summ = r.value(QStringLiteral("SUMM")).toDouble();
    row.fcounter = r.value(QStringLiteral("FCOUNTER")).toLongLong();
    row.worked = r.value(QStringLiteral("WORKED")).toInt();
    row.stopped = r.value(QStringLiteral("STOPPED")).toInt();
    row.checksum = r.value(QStringLiteral("CHECKSUM")).toLongLong();
    return row;
}

int TConvDbTable::rowCount(const QModelIndex &parent) const
{
    // The model is flat: any valid parent has no children, as Qt expects of a table model.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TConvDbTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TConvDbTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // shown() returns the edit buffer for the edit row, so every role below reflects pending
    // values.
    const Row &r = shown(index.row());
    // An int here would make the default delegate open a spin box; the string keeps a line editor,
    // whose text ParseSeconds reads back.
    if (role == Qt::EditRole && (index.column() == ColWorked || index.column() == ColStopped))
        return QString::number(index.column() == ColWorked ? r.worked : r.stopped); // a line editor
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // The default locale uses the desktop decimal separator, the same one ParseSumm tries
        // first.
        const QLocale locale;
        switch (index.column()) {
        case ColDt:
            return r.dt.toString(QStringLiteral("dd.MM  hh:mm:ss"));
        case ColConvId:
            return r.convId;
        case ColSumm:
            // Uses 'g' with 15 significant digits, so a double shows nearly exactly; 12.5 appears
            // as "12,5" under a comma locale, and a whole number shows no decimals.
            return locale.toString(r.summ, 'g', 15);
        case ColFCounter:
            return r.fcounter;
        case ColWorked:
            return r.worked;
        case ColStopped:
            return r.stopped;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColConvId ? int(Qt::AlignCenter) : int(Qt::AlignVCenter | Qt::AlignRight);
    // A row whose figures no longer match their check value was altered after the saver wrote it.
    if (role == Qt::ForegroundRole && index.row() != m_editRow && !r.ChecksumMatches())
        return QBrush(Qt::red);
    // The edit row is marked in italics instead of red: its pending figures cannot match the check
    // value until they are posted.
    if (role == Qt::FontRole && index.row() == m_editRow) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    return {};
}

QVariant TConvDbTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles go to the base class, which numbers the rows.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColDt:
        return QStringLiteral("Время");
    case ColConvId:
        return QStringLiteral("Конвейер");
    case ColSumm:
        return QStringLiteral("Наработка");
    case ColFCounter:
        return QStringLiteral("Счетчик");
    case ColWorked:
        return QStringLiteral("Время работы");
    case ColStopped:
        return QStringLiteral("Простой");
    default:
        return {};
    }
}

Qt::ItemFlags TConvDbTable::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int c = index.column();
    // Only the three figure columns can be edited; time, conveyor and counter stay read-only.
    if (c == ColSumm || c == ColWorked || c == ColStopped)
        f |= Qt::ItemIsEditable;
    return f;
}

std::optional<double> TConvDbTable::ParseSumm(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    // The desktop locale is tried first, then the C locale with commas turned into points: "12,5"
    // that fails in a point locale becomes "12.5", which gives 12.5.
    double v = QLocale().toDouble(t, &ok);
    if (!ok) {
        QString c = t;
        v = QLocale::c().toDouble(c.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    }
    // NaN, infinity and negative values are refused; zero is accepted.
    if (!ok || !std::isfinite(v) || v < 0)
        return std::nullopt;
    return v;
}

std::optional<int> TConvDbTable::ParseSeconds(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // Surrounding spaces are trimmed. "3600" is accepted, while "40000" and "-1" are refused by
    // the 0..kMaxSeconds range.
    if (!ok || v < 0 || v > kMaxSeconds)
        return std::nullopt;
    return v;
}

bool TConvDbTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Cleared on every call, so LastError describes only the latest refused call.
    m_lastError.clear();
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int row = index.row();
    // Only one row may hold an edit; a second row is refused until the first is posted or
    // cancelled.
    if (m_editRow >= 0 && m_editRow != row) {
        m_lastError = QStringLiteral("Сначала сохраните или отмените изменения другой записи");
        return false;
    }
    // On the same row, the edit continues from the buffer so that earlier edited cells are kept;
    // otherwise it starts from the stored copy.
    Row edit = m_editRow == row ? m_edit : m_rows.at(row);
    const QString text = value.toString();
    switch (index.column()) {
    case ColSumm: {
        const auto v = ParseSumm(text);
        if (!v) {
            m_lastError = QStringLiteral("Неверное значение наработки: \"%1\". Введите неотрицательное число")
                              .arg(text);
            return false;
        }
        edit.summ = *v;
        break;
    }
    case ColWorked:
    case ColStopped: {
        const auto v = ParseSeconds(text);
        if (!v) {
            m_lastError =
                QStringLiteral("Неверное значение времени: \"%1\". Введите целое число секунд от 0 до %2")
                    .arg(text)
                    .arg(kMaxSeconds);
            return false;
        }
        (index.column() == ColWorked ? edit.worked : edit.stopped) = *v;
        break;
    }
    default:
        return false;
    }
    // The buffer and edit row change only after a successful parse, so a refused value leaves
    // everything as it was.
    m_edit = edit;
    m_editRow = row;
    // The whole row is signalled because its font and colour change in every column.
    Q_EMIT dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    return true;
}

void TConvDbTable::SetRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Any pending edit is dropped because the row indices now refer to the new list.
    m_editRow = -1;
    endResetModel();
}

int TConvDbTable::FindRow(qint32 ymdh, qint32 convId) const
{
    // Linear search that returns the first row matching both keys, or -1 when none does.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].ymdh == ymdh && m_rows[i].convId == convId)
            return i;
    return -1;
}

void TConvDbTable::SetStoredRow(int row, const Row &values)
{
    // row must be a valid index. If it is the edit row, views keep showing the buffer, because
    // shown() prefers it.
    m_rows[row] = values;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TConvDbTable::CancelEdit()
{
    // m_edit keeps its values but is no longer shown; the repaint brings back the stored figures.
    const int row = m_editRow;
    m_editRow = -1;
    if (row >= 0 && row < m_rows.size())
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
