/*
 * Implements the property grid. SetCurObj rebuilds one row for each property that has a text form,
 * and m_rows keeps each row's property name and TItemProp settings index for index with the table
 * rows. GetPropValueText turns a value into display text. SetObjPropValue parses text back through
 * the enumeration table and the colour names, and throws on any invalid text. An edit travels from
 * the delegate through DoOnValidate and UpdatePropValue to SetObjPropValue; the cell is then
 * re-read from the object and OnSetValue is called. The three name tables come from SetTables, and
 * the enumeration lists built from them are cached per type.
 */
#include "TSrValueListEditor.h"

#include "SrColor.h"
#include "SrEncrypt.h"
#include "SrPropText.h"
#include "TColorNames.h"
#include "TMsgBox.h"
#include "TSrObject.h"
#include "TSrValueDelegate.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>

#include <algorithm>
#include <stdexcept>

namespace {
// Every parse failure leaves through this exception, which UpdatePropValue catches and reports to
// the user.
[[noreturn]] void invalidValue()
{
    throw std::invalid_argument("invalid property value");
}

// Decimal, or hexadecimal after "$" or "0x" as colour values are often written; up to eight hex digits
// are a 32-bit pattern, so $FF00000F is the scheme's button face colour.
bool parseInteger(const QString &text, qint64 *value)
{
    const QString t = text.trimmed();
    QStringView hex;
    if (t.startsWith(QLatin1Char('$')))
        hex = QStringView(t).mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = QStringView(t).mid(2);
    else
        return SrStrToOrdinal(t, value);
    // Empty digits are refused, and so are more than 16 digits, the most a 64-bit value can hold.
    if (hex.isEmpty() || hex.size() > 16)
        return false;
    bool ok = false;
    // toULongLong fails on any non-hex character. Up to eight digits are sign-extended from 32
    // bits, so $FFFFFFFF gives -1, while nine digits ($FFFFFFFFF) stay positive.
    const quint64 u = hex.toULongLong(&ok, 16);
    if (!ok)
        return false;
    *value = hex.size() <= 8 ? static_cast<qint64>(static_cast<qint32>(static_cast<quint32>(u)))
                             : static_cast<qint64>(u);
    return true;
}

// Case-insensitive lookup of a member name; returns -1 when none matches, and the first match wins
// among duplicates.
int memberIndex(const QStringList &members, const QString &name)
{
    for (int i = 0; i < members.size(); ++i)
        if (members[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QIcon colorSwatch(qint64 value)
{
    // A 12×12 square filled with the colour converted by ColorFromTColor, shown as the icon of the
    // value cell.
    QPixmap pm(12, 12);
    pm.fill(ColorFromTColor(static_cast<qint32>(value)));
    return QIcon(pm);
}
} // namespace

TSrValueListEditor::TSrValueListEditor(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("Editor"));
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение")});
    verticalHeader()->hide();
    horizontalHeader()->resizeSection(0, 150);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any key typed on a selected value starts editing with that key.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // Tab leaves the grid instead of moving from cell to cell.
    setTabKeyNavigation(false);
    m_delegate = new TSrValueDelegate(this);
    // Only the value column gets the custom delegate; name cells never edit, because their items
    // lack ItemIsEditable.
    setItemDelegateForColumn(1, m_delegate);
    // One click on a value starts editing it, as in any property inspector.
    connect(this, &QTableWidget::clicked, this, [this](const QModelIndex &index) {
        // Clicks on a name do nothing here; currentChanged still moves the current cell to the
        // value.
        if (index.column() != 1)
            return;
        EditRow(index.row());
        // A fixed list is opened at once: the click was meant for it.
        if (auto *combo = qobject_cast<QComboBox *>(ActiveEditor()); combo && !combo->isEditable())
            combo->showPopup();
    });
}

TSrValueListEditor::~TSrValueListEditor() = default;

void TSrValueListEditor::SetTables(const TLocalNames &props, const TLocalNames &hints,
                                   const TLocalNames &enums)
{
    m_props = props;
    m_hints = hints;
    m_enums = enums;
    // The cached enumeration lists were built from the old enumeration table, so they are dropped.
    m_enumLists.clear();
}

QString TSrValueListEditor::Translate(const QString &className, const QString &propName) const
{
    // The lookup order is "Class.Prop", then "Prop", then "default", then the raw name, so an
    // entry "TForm.Caption" beats an entry "Caption" for that class only.
    const QString qualified = className + QLatin1Char('.') + propName;
    if (m_props.contains(qualified))
        return m_props.value(qualified);
    if (m_props.contains(propName))
        return m_props.value(propName);
    return m_props.value(QStringLiteral("default"), propName);
}

QString TSrValueListEditor::TranslateEnum(const QString &text) const
{
    // A member the table does not list is shown under its own name.
    return m_enums.value(text, text);
}

QStringList TSrValueListEditor::GetEnumList(const TPropInfo &prop)
{
    // A property without a type name shares its cache entry with any other property that has the
    // same member list joined by commas.
    const QString key = prop.typeName.isEmpty() ? prop.members.join(QLatin1Char(',')) : prop.typeName;
    auto it = m_enumLists.find(key);
    if (it == m_enumLists.end()) {
        QStringList list;
        for (const QString &m : prop.members)
            list << TranslateEnum(m);
        // The list is built only once per key; later calls return the cached list even when
        // another property under the same type name has different members.
        it = m_enumLists.insert(key, list);
    }
    return *it;
}

QString TSrValueListEditor::GetPropHint(int row) const
{
    // A null object or an out-of-range row gives an empty hint.
    if (!m_curObj || row < 0 || row >= static_cast<int>(m_rows.size()))
        return QString();
    const QString &key = m_rows[row].key;
    const QString qualified = m_curObj->className() + QLatin1Char('.') + key;
    // The class-qualified hint wins; otherwise the hint stored under the plain property name is
    // used.
    if (m_hints.contains(qualified))
        return m_hints.value(qualified);
    return m_hints.value(key);
}

QString TSrValueListEditor::colorText(qint64 value) const
{
    // A named colour shows its enumeration text. Any other colour shows "$" and eight upper-case
    // hex digits of the 32-bit pattern, so 255 gives $000000FF.
    const QString name = TColorNames::nameOf(static_cast<qint32>(value));
    if (!name.isEmpty())
        return TranslateEnum(name);
    return QLatin1Char('$') +
           QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<qint32> TSrValueListEditor::colorValue(const QString &text) const
{
    // A colour's text leads back to it through the enumeration table read forwards: the texts of
    // black and white are those of two pen modes too, so the table cannot be read backwards.
    for (const QString &name : TColorNames::names())
        if (TranslateEnum(name).compare(text, Qt::CaseInsensitive) == 0)
            return TColorNames::valueOf(name);
    // Falls back to looking the text up as a colour's own name; its result decides whether number
    // parsing follows.
    return TColorNames::valueOf(text);
}

bool TSrValueListEditor::GetPropValueText(const TSrObject &object, const TPropInfo &prop, QString *text) const
{
    switch (prop.kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WideChar: {
        if (!prop.getOrdinal)
            return false;
        const qint64 v = prop.getOrdinal(object);
        *text = prop.isColor() ? colorText(v) : QString::number(v);
        return true;
    }
    case TPropKind::Enumeration:
    case TPropKind::Boolean: {
        if (!prop.getOrdinal)
            return false;
        // The value indexes members, and a value outside the list shows as its number instead of
        // failing.
        const qint64 v = prop.getOrdinal(object);
        *text = v >= 0 && v < prop.members.size() ? TranslateEnum(prop.members[static_cast<int>(v)])
                                                  : QString::number(v);
        return true;
    }
    case TPropKind::Set: {
        if (!prop.getOrdinal)
            return false;
        // Bit i set means member i is in the set. For example, bits 5 (binary 101) with members A,
        // B and C give the texts of A and C, joined by a comma. Only the first 64 members can
        // appear.
        const auto bits = static_cast<quint64>(prop.getOrdinal(object));
        QStringList names;
        for (int i = 0; i < prop.members.size() && i < 64; ++i)
            if (bits >> i & 1u)
                names << TranslateEnum(prop.members[i]);
        *text = names.join(QLatin1Char(','));
        return true;
    }
    case TPropKind::Float:
        if (!prop.getFloat)
            return false;
        *text = SrFloatToStr(prop.getFloat(object));
        return true;
    case TPropKind::String:
        // With hiding on, an encrypted string gets an empty text, so its stored value never
        // reaches the cell.
        if (!prop.getString)
            return false;
        *text = m_hideEncrypted && IsEncryptedString(&object, prop.name) ? QString() : prop.getString(object);
        return true;
    default:
        // Any other kind gets no row.
        return false;
    }
}

void TSrValueListEditor::SetObjPropValue(TSrObject *object, const TPropInfo &prop, const QString &text) const
{
    // A null object or a read-only property is refused in the same way as invalid text.
    if (!object || !prop.isWritable())
        invalidValue();
    switch (prop.kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::WideChar: {
        qint64 v = 0;
        // For colours a name is tried first and number parsing second, so "$000000FF" matches no
        // name and parses to 255.
        const auto named = prop.isColor() ? colorValue(text.trimmed()) : std::nullopt;
        if (named)
            v = *named;
        else if (!parseInteger(text, &v))
            invalidValue();
        // The range check applies to both named and parsed values.
        if (!prop.inRange(v))
            invalidValue();
        prop.setOrdinal(*object, v);
        return;
    }
    case TPropKind::Enumeration:
    case TPropKind::Boolean: {
        int i = memberIndex(prop.members, TranslateEnum(text));
        if (i < 0) // the member's own name is understood too
            i = memberIndex(prop.members, text.trimmed());
        // An unknown member, or one outside the property's range, is refused.
        if (i < 0 || !prop.inRange(i))
            invalidValue();
        prop.setOrdinal(*object, i);
        return;
    }
    case TPropKind::Set: {
        QString t = text.trimmed();
        // Brackets around a set are optional, so "[A, B]" and "A,B" give the same bits.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
            t = t.mid(1, t.size() - 2);
        quint64 bits = 0;
        for (const QString &part : t.split(QLatin1Char(','))) {
            const QString name = part.trimmed();
            // Empty parts from doubled or trailing commas are skipped, so an empty text gives the
            // empty set.
            if (name.isEmpty())
                continue;
            // The shown (Russian) text of a member leads back to it; its own name is understood too.
            int i = -1;
            for (int k = 0; k < prop.members.size() && i < 0; ++k)
                if (TranslateEnum(prop.members[k]).compare(name, Qt::CaseInsensitive) == 0)
                    i = k;
            if (i < 0)
                i = memberIndex(prop.members, name);
            // Members past the 64th cannot be held in the bit mask.
            if (i < 0 || i >= 64)
                invalidValue();
            bits |= quint64(1) << i;
        }
        if (!prop.inRange(static_cast<qint64>(bits)))
            invalidValue();
        prop.setOrdinal(*object, static_cast<qint64>(bits));
        return;
    }
    case TPropKind::Float: {
        double v = 0;
        // SrStrToFloat decides which number formats are accepted.
        if (!SrStrToFloat(text, &v))
            invalidValue();
        prop.setFloat(*object, v);
        return;
    }
    case TPropKind::String:
        // Strings are stored exactly as typed, with no check.
        prop.setString(*object, text);
        return;
    default:
        invalidValue();
    }
}

void TSrValueListEditor::SetCurObj(TSrObject *object)
{
    // A pending cell edit belongs to the previous object, which may be on its way out: drop it.
    CancelEdit();
    clearContents();
    setRowCount(0);
    // m_rows and the table rows are rebuilt together, so table row i always matches m_rows[i].
    m_rows.clear();
    m_curObj = object;
    if (!object)
        return;
    const QString cls = object->className();
    for (const TPropInfo &prop : object->properties()) {
        try {
            // With hiding on, properties that are not stored for this object get no row.
            if (m_hideNotStored && !prop.isStored(*object))
                continue;
            QString text;
            if (!GetPropValueText(*object, prop, &text))
                continue;
            const QString name = Translate(cls, prop.name);
            // A translated name of "-" hides the property from the grid.
            if (name == QLatin1String("-"))
                continue;
            Row r;
            r.key = prop.name;
            // Enumerations and booleans get a closed list and sets get the "..." button. Colours
            // get an open list of colour names that still accepts hex text.
            if (prop.kind == TPropKind::Enumeration || prop.kind == TPropKind::Boolean) {
                r.settings.EditStyle = TItemProp::esPickList;
                r.settings.PickList = GetEnumList(prop);
                r.settings.PickListOnly = true;
            } else if (prop.kind == TPropKind::Set) {
                r.settings.EditStyle = TItemProp::esEllipsis; // ticked in the bit dialog
            } else if (prop.isColor()) {
                r.settings.EditStyle = TItemProp::esPickList;
                for (const QString &colour : TColorNames::names())
                    r.settings.PickList << TranslateEnum(colour);
            }
            // Masking is decided per object: only string properties that IsEncryptedString reports
            // are masked.
            r.settings.Masked = prop.kind == TPropKind::String && IsEncryptedString(object, prop.name);
            r.settings.ReadOnly = !prop.isWritable();

            const int row = rowCount();
            insertRow(row);
            // The name cell is selectable but never editable; its tooltip shows both the
            // translated and the real property name.
            auto *keyItem = new QTableWidgetItem(name);
            keyItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            keyItem->setToolTip(name + QStringLiteral(" (") + prop.name + QLatin1Char(')'));
            setItem(row, 0, keyItem);
            auto *valueItem = new QTableWidgetItem(text);
            setItem(row, 1, valueItem);
            // Until this push the table has one row more than m_rows, and the catch below uses
            // that to remove the half-built row.
            m_rows.push_back(std::move(r));
            // OnItemProp may change the settings, so the cell's editability is set from them only
            // afterwards.
            if (OnItemProp)
                OnItemProp(prop.name, m_rows.back().settings);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (!m_rows.back().settings.ReadOnly)
                flags |= Qt::ItemIsEditable;
            valueItem->setFlags(flags);
            if (prop.isColor() && prop.getOrdinal)
                valueItem->setIcon(colorSwatch(prop.getOrdinal(*object)));
        } catch (...) {
            // One property that cannot be shown does not keep the others from the grid.
            if (static_cast<int>(m_rows.size()) < rowCount())
                removeRow(rowCount() - 1);
        }
    }
    // The name column is fitted once, after all rows are in.
    fitNameColumn();
}

void TSrValueListEditor::fitNameColumn()
{
    // Long names get room up to a little under half of the grid; the column never shrinks under the
    // user's hands.
    const int wanted = sizeHintForColumn(0) + 8;
    // For example, a 1000 px viewport gives a limit of 450, and a name needing 300 px gets 308; on
    // a 200 px viewport the limit is still 150.
    const int limit = std::max(150, viewport()->width() * 45 / 100);
    const int width = std::min(wanted, limit);
    // The width only ever grows.
    if (width > columnWidth(0))
        setColumnWidth(0, width);
}

void TSrValueListEditor::RefreshValues()
{
    if (!m_curObj)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        // Each property is looked up again by name, so a row whose property is gone is skipped.
        const TPropInfo *prop = PropAt(row);
        QString text;
        if (prop && GetPropValueText(*m_curObj, *prop, &text))
            setRowValue(row, text);
    }
}

void TSrValueListEditor::setRowValue(int row, const QString &text)
{
    QTableWidgetItem *cell = item(row, 1);
    if (!cell)
        return;
    cell->setText(text);
    const TPropInfo *prop = PropAt(row);
    // The swatch is refreshed together with the text, so the icon always matches the shown colour.
    if (prop && prop->isColor() && prop->getOrdinal && m_curObj)
        cell->setIcon(colorSwatch(prop->getOrdinal(*m_curObj)));
}

int TSrValueListEditor::RowOf(const QString &propName) const
{
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (m_rows[i].key == propName)
            return i;
    return -1;
}

QString TSrValueListEditor::KeyAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].key : QString();
}

QString TSrValueListEditor::KeyTextAt(int row) const
{
    const QTableWidgetItem *cell = item(row, 0);
    return cell ? cell->text() : QString();
}

QString TSrValueListEditor::ValueAt(int row) const
{
    const QTableWidgetItem *cell = item(row, 1);
    return cell ? cell->text() : QString();
}

QString TSrValueListEditor::DisplayTextAt(int row) const
{
    const QString text = ValueAt(row);
    // A masked row shows eight bullets whatever its length, and an empty masked cell stays empty,
    // so an unset password shows as unset.
    return ItemPropAt(row).Masked && !text.isEmpty() ? QString(8, QChar(0x2022)) : text;
}

const TPropInfo *TSrValueListEditor::PropAt(int row) const
{
    if (!m_curObj || row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    // The lookup by name runs on every call and gives null when the object no longer lists the
    // property.
    return m_curObj->properties().find(m_rows[row].key);
}

const TItemProp &TSrValueListEditor::ItemPropAt(int row) const
{
    // An out-of-range row gets a shared default: a simple, editable, unmasked field.
    static const TItemProp none;
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].settings : none;
}

bool TSrValueListEditor::UpdatePropValue(int row)
{
    const TPropInfo *prop = PropAt(row);
    if (!prop)
        return false;
    try {
        // The text comes from the cell, which DoOnValidate has just set.
        SetObjPropValue(m_curObj, *prop, ValueAt(row));
    } catch (...) {
        if (ItemPropAt(row).Masked) // a refused password is not left readable in the cell
            setRowValue(row, QString());
        TMsgBox::error(this, QStringLiteral("Некорректное значение параметра!"));
        return false;
    }
    // Show what the object took: setters may clamp, and passwords return to their hidden form.
    QString text;
    if (GetPropValueText(*m_curObj, *prop, &text))
        setRowValue(row, text);
    // OnSetValue runs only for accepted values, after the cell shows what the object holds.
    if (OnSetValue)
        OnSetValue(m_curObj, prop->name);
    return true;
}

bool TSrValueListEditor::DoOnValidate(int row, const QString &text, bool userModified)
{
    QTableWidgetItem *cell = item(row, 1);
    if (!m_curObj || !cell)
        return false;
    // An unchanged text the user did not type counts as accepted without touching the object, as
    // when the shown entry is picked again.
    if (!userModified && text == cell->text())
        return true;
    cell->setText(text);
    return UpdatePropValue(row);
}

void TSrValueListEditor::EditRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = model()->index(row, 1);
    // The current index moves first, so ActiveEditor later finds the editor on this row.
    if (currentIndex() != index)
        setCurrentIndex(index);
    // An editor that is already open is left alone.
    if (state() != QAbstractItemView::EditingState)
        edit(index);
}

QWidget *TSrValueListEditor::ActiveEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    const QModelIndex index = currentIndex();
    // indexWidget also returns an editor opened by edit(), so this finds the delegate's editor on
    // the current row.
    return index.isValid() ? indexWidget(model()->index(index.row(), 1)) : nullptr;
}

void TSrValueListEditor::CommitEdit()
{
    if (QWidget *editor = ActiveEditor()) {
        // commitData runs the delegate's setModelData, which applies the value through
        // DoOnValidate before the editor closes.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TSrValueListEditor::CancelEdit()
{
    // Closing without commitData leaves both the object and the cell unchanged.
    if (QWidget *editor = ActiveEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TSrValueListEditor::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the editor only when none is open; while editing, the key goes to the editor as
    // usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        state() != QAbstractItemView::EditingState && currentRow() >= 0) {
        EditRow(currentRow());
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TSrValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableWidget::currentChanged(current, previous);
    // The value column is the one to edit; the name column only points at the row.
    if (current.isValid() && current.column() == 0)
        setCurrentIndex(model()->index(current.row(), 1));
}
