#pragma once

#include "TLocalNames.h"

#include <QHash>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <optional>
#include <vector>

class TSrObject;
struct TPropInfo;
class TSrValueDelegate;

// Settings of one grid row, adjustable by OnItemProp after the row was added.
struct TItemProp
{
    enum TEditStyle { esSimple, esEllipsis, esPickList };
    TEditStyle EditStyle = esSimple;
    QStringList PickList;
    bool PickListOnly = false; // the value must be one of PickList (enumerations)
    bool ReadOnly = false;
    bool Masked = false; // typed text is hidden (passwords)
};

// Property grid: one row per scalar property of the current object, names on the left, values on the
// right. Every accepted edit is applied to the object at once; an invalid text is refused with a
// message and the object keeps its value.
class TSrValueListEditor : public QTableWidget
{
    Q_OBJECT
public:
    explicit TSrValueListEditor(QWidget *parent = nullptr);
    ~TSrValueListEditor() override;

    TSrObject *CurObj() const { return m_curObj; }
    void SetCurObj(TSrObject *object);
    // Re-reads every row's value from the current object.
    void RefreshValues();

    bool HideEncrypted() const { return m_hideEncrypted; }
    void SetHideEncrypted(bool hide) { m_hideEncrypted = hide; }
    bool HideNotStored() const { return m_hideNotStored; }
    void SetHideNotStored(bool hide) { m_hideNotStored = hide; }

    // The property-names, hints and enumeration-texts tables. Changing them takes effect at the next
    // SetCurObj.
    void SetTables(const TLocalNames &props, const TLocalNames &hints, const TLocalNames &enums);
    const TLocalNames &Props() const { return m_props; }
    const TLocalNames &Hints() const { return m_hints; }
    const TLocalNames &Enums() const { return m_enums; }

    // Grid text of a property of a class.
    QString Translate(const QString &className, const QString &propName) const;
    // Enumeration member to its display text, and a display text back to its member.
    QString TranslateEnum(const QString &text) const;
    // Display texts of all members of an enumeration, built once per enumeration type.
    QStringList GetEnumList(const TPropInfo &prop);
    QString GetPropHint(int row) const;
    // Text of a property as the grid shows it; false when the property gets no row.
    bool GetPropValueText(const TSrObject &object, const TPropInfo &prop, QString *text) const;
    // Applies a text to a property; throws std::invalid_argument when the text is not a valid value.
    void SetObjPropValue(TSrObject *object, const TPropInfo &prop, const QString &text) const;

    // Rows.
    int RowOf(const QString &propName) const; // -1 when the property has no row
    QString KeyAt(int row) const;             // property name
    QString KeyTextAt(int row) const;         // grid text
    QString ValueAt(int row) const;           // cell text
    QString DisplayTextAt(int row) const;     // what the cell shows: masked rows show bullets
    const TPropInfo *PropAt(int row) const;
    const TItemProp &ItemPropAt(int row) const;

    // Applies the cell text of a row to the current object (the Enter key of the grid). Returns
    // whether the value was accepted.
    bool UpdatePropValue(int row);
    // What the cell editor does when the user confirms: puts the text into the cell and, when it differs
    // from what was there (or the user typed in the field), applies it.
    bool DoOnValidate(int row, const QString &text, bool userModified = false);

    // Opens the cell editor of a row; the open editor (nullptr when none).
    void EditRow(int row);
    QWidget *ActiveEditor() const;
    // Applies and closes an open cell editor, so that a value typed but not confirmed with Enter is
    // not lost (the "Сохранить" button and closing the window call it).
    void CommitEdit();
    // Closes an open cell editor without applying it.
    void CancelEdit();

    // After a value was applied: the object and the property name.
    std::function<void(TSrObject *, const QString &)> OnSetValue;
    // After a row was added: the property name and the row's settings.
    std::function<void(const QString &, TItemProp &)> OnItemProp;

Q_SIGNALS:
    void editButtonClicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    struct Row
    {
        QString key; // the property is looked up by name, so a row never outlives its property entry
        TItemProp settings;
    };
    friend class TSrValueDelegate;

    void setRowValue(int row, const QString &text);
    void fitNameColumn();
    QString colorText(qint64 value) const;
    std::optional<qint32> colorValue(const QString &text) const;

    TSrObject *m_curObj = nullptr;
    bool m_hideEncrypted = true;
    bool m_hideNotStored = false;
    TLocalNames m_props, m_hints, m_enums;
    QHash<QString, QStringList> m_enumLists; // per enumeration type
    std::vector<Row> m_rows;
    TSrValueDelegate *m_delegate = nullptr;
};
