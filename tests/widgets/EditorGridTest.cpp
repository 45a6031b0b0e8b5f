/*
 * Exercises the property grid and the configuration form on the fixture classes. EditorGridTest
 * fixes the decimal separator to a comma and records message texts and, through OnSetValue, each
 * applied property name. It loads the fixture tables, shows the grid, and points it at a device
 * whose password is "old". The tests read rows through KeyAt, ValueAt and RowOf, type with QTest
 * key events, and wait until the active editor closes before checking the object. The
 * parameterised cases feed texts straight to SetObjPropValue, where a refused text throws
 * std::invalid_argument. EditorFormTest drives Save, Close and reopening of TFormSrConfig through
 * ShowConfigEditor.
 */
#include "EditorFixtures.h"
#include "SrPropText.h"
#include "TFormSrConfig.h"
#include "TFrameSrConfig.h"
#include "TMsgBox.h"
#include "TSrValueListEditor.h"

#include "TestUtil.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace EditorFix;

namespace {
class EditorGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed comma keeps texts such as "0,5" independent of the system locale; TearDown
        // resets it with an empty QChar.
        SrSetDecimalSeparatorForTests(QLatin1Char(','));
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            messages << r.text;
            return QMessageBox::Ok;
        });
        const TLocalTables t = fixtureTables();
        grid.SetTables(t.Props, t.Hints, t.Enums);
        // OnSetValue fires only when a value is applied, so an empty list shows that a value was
        // refused.
        grid.OnSetValue = [this](TSrObject *, const QString &name) { applied << name; };
        grid.resize(500, 400);
        // The grid is shown so that cell editors open and key and mouse events reach real widgets.
        grid.show();
        // The password is set before SetCurObj so the rows are filled from it.
        device.Password = QStringLiteral("old");
        grid.SetCurObj(&device);
    }
    void TearDown() override
    {
        TMsgBox::setAnswerer({});
        SrSetDecimalSeparatorForTests(QChar());
    }
    int row(const char *name) const { return grid.RowOf(QString::fromLatin1(name)); }
    QLineEdit *openField(const char *name)
    {
        // RowOf gives -1 for a property with no row; the cast gives nullptr when the active editor
        // is not a line edit.
        grid.EditRow(row(name));
        return qobject_cast<QLineEdit *>(grid.ActiveEditor());
    }
    // The user opens the cell, types and confirms with Enter.
    void typeAndEnter(const char *name, const QString &text)
    {
        QLineEdit *field = openField(name);
        ASSERT_NE(field, nullptr);
        // Selecting everything first makes the typed text replace the old value rather than add to
        // it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // The grid lets the field see the key first and applies right after.
        ASSERT_TRUE(TestUtil::waitFor([this] { return grid.ActiveEditor() == nullptr; }, 2000));
    }

    TFixDevice device;
    TSrValueListEditor grid;
    QStringList messages;
    QStringList applied;
};
} // namespace

TEST_F(EditorGridTest, ShowsScalarPropertiesInOrderWithLocalNames)
{
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Свойство"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    // Rows follow the order of the device's property list, without the hidden Secret and the
    // object property Font.
    const QStringList keys{"Enabled", "Count", "Ratio", "Mode", "Alarms", "Password", "Title", "Fixed"};
    const QStringList names{"Включено", "Количество", "Коэффициент", "Режим",
                            "Аварии",   "Пароль",     "Название",    "Постоянная"};
    // The hidden Secret ("-") and the object property Font have no row; the password shows empty.
    const QStringList values{"Да", "5", "0,5", "Автомат", "0", "", "dev", "7"};
    ASSERT_EQ(grid.rowCount(), keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(grid.KeyAt(i), keys[i]);
        EXPECT_EQ(grid.KeyTextAt(i), names[i]);
        EXPECT_EQ(grid.ValueAt(i), values[i]) << keys[i].toStdString();
    }
    EXPECT_EQ(grid.RowOf(QStringLiteral("Secret")), -1);
    // Fixed has no setter, so its value cell lacks the editable flag while Count has it.
    EXPECT_FALSE(grid.item(row("Fixed"), 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(row("Count"), 1)->flags() & Qt::ItemIsEditable);
    const TItemProp &mode = grid.ItemPropAt(row("Mode"));
    // An enumeration edits as a closed pick list of its local names.
    EXPECT_EQ(mode.EditStyle, TItemProp::esPickList);
    EXPECT_TRUE(mode.PickListOnly);
    EXPECT_EQ(mode.PickList, QStringList({"Автомат", "Ручной", "Отключен"}));
    EXPECT_TRUE(grid.ItemPropAt(row("Password")).Masked);
}

TEST_F(EditorGridTest, DefaultLineNamesPropertiesWithoutTheirOwnAndHintsPreferTheClass)
{
    TLocalNames props, hints;
    // The "default" line names every property without a line of its own, so Title reads "Параметр"
    // while Count keeps its own name.
    props.setText(QStringLiteral("default=Параметр\nCount=Количество\nSecret=-\n"));
    hints = fixtureTables().Hints;
    // With an empty enumeration table, Mode shows its raw member name.
    grid.SetTables(props, hints, TLocalNames());
    grid.SetCurObj(&device);
    EXPECT_EQ(grid.KeyTextAt(row("Count")), QStringLiteral("Количество"));
    EXPECT_EQ(grid.KeyTextAt(row("Title")), QStringLiteral("Параметр"));
    EXPECT_EQ(grid.ValueAt(row("Mode")), QStringLiteral("mdAuto")); // no enumeration texts: the member
    EXPECT_EQ(grid.GetPropHint(row("Count")), QStringLiteral("Число от 0 до 255"));
    EXPECT_EQ(grid.GetPropHint(row("Ratio")), QStringLiteral("Доля"));
    EXPECT_EQ(grid.GetPropHint(row("Title")), QString());
}

TEST_F(EditorGridTest, ColoursSetsAndNotStoredProperties)
{
    TFixFont font;
    // Colours are stored with red in the low byte, so 0x0000FF shows as clRed; a value with no
    // colour name shows as "$" and eight hex digits.
    struct Case
    {
        qint32 color;
        qint64 style;
        const char *colorText;
        const char *styleText;
    } cases[] = {
        {0x0000FF, 0, "clRed", ""},
        {0x123456, 1 | 4, "$00123456", "fsBold,fsUnderline"},
        {static_cast<qint32>(0xFF00000Fu), 8, "clBtnFace", "fsStrikeOut"},
    };
    for (const Case &c : cases) {
        font.Color = c.color;
        font.Style = c.style;
        grid.SetCurObj(&font);
        EXPECT_EQ(grid.ValueAt(row("Color")), QString::fromLatin1(c.colorText));
        // A set shows its members under their local names, as the editor's table gives them.
        QStringList members;
        for (const QString &m : QString::fromLatin1(c.styleText).split(QLatin1Char(','), Qt::SkipEmptyParts))
            members << grid.TranslateEnum(m);
        EXPECT_EQ(grid.ValueAt(row("Style")), members.join(QLatin1Char(',')));
    }
    EXPECT_EQ(grid.ItemPropAt(row("Color")).EditStyle, TItemProp::esPickList);
    EXPECT_TRUE(grid.ItemPropAt(row("Color")).PickList.contains(QStringLiteral("clRed")));
    EXPECT_GE(row("Size"), 0);
    // The flag takes effect on the next SetCurObj, which drops the Size row and keeps Color.
    grid.SetHideNotStored(true);
    grid.SetCurObj(&font);
    EXPECT_EQ(row("Size"), -1);
    EXPECT_GE(row("Color"), 0);
}

// One parsing case: onFont picks the device's font instead of the device, and shownAfter is the
// grid text expected afterwards.
struct ValueCase
{
    bool onFont;
    const char *prop;
    const char *text;
    bool accepted;
    const char *shownAfter; // the grid text of the value afterwards
};

class EditorValueTest : public EditorGridTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(EditorValueTest, AppliesValidTextsAndRefusesOthers)
{
    const ValueCase &c = GetParam();
    // The cast gives both branches of the conditional the common base type.
    TSrObject *object = c.onFont ? static_cast<TSrObject *>(device.Font()) : &device;
    const TPropInfo *prop = object->properties().find(QString::fromLatin1(c.prop));
    ASSERT_NE(prop, nullptr);
    bool accepted = true;
    // A refused text throws std::invalid_argument and leaves the property as it was, which
    // shownAfter checks.
    try {
        grid.SetObjPropValue(object, *prop, QString::fromUtf8(c.text));
    } catch (const std::invalid_argument &) {
        accepted = false;
    }
    EXPECT_EQ(accepted, c.accepted);
    QString shown;
    ASSERT_TRUE(grid.GetPropValueText(*object, *prop, &shown));
    // A set's members are shown under their local names.
    QString expected = QString::fromUtf8(c.shownAfter);
    if (QByteArray(c.prop) == "Style") {
        QStringList members;
        for (const QString &m : expected.split(QLatin1Char(','), Qt::SkipEmptyParts))
            members << grid.TranslateEnum(m);
        expected = members.join(QLatin1Char(','));
    }
    EXPECT_EQ(shown, expected);
}

// Each case gets a fresh fixture, so refused Count texts still show the default 5; 1193046 is
// 0x123456 in decimal; colour names match regardless of case; a set may be written with spaces or
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EditorValueTest,
    ::testing::Values(
        ValueCase{false, "Count", "42", true, "42"}, ValueCase{false, "Count", " 7 ", true, "7"},
        ValueCase{false, "Count", "256", false, "5"}, ValueCase{false, "Count", "-1", false, "5"},
        ValueCase{false, "Count", "abc", false, "5"}, ValueCase{false, "Count", "", false, "5"},
        ValueCase{false, "Ratio", "1,5", true,
                  "1,5"}, // Either decimal separator is taken, as in the configuration files.
        ValueCase{false, "Ratio", "1.5", true, "1,5"}, ValueCase{false, "Mode", "Ручной", true, "Ручной"},
        ValueCase{false, "Mode", "mdOff", true, "Отключен"},
        ValueCase{false, "Mode", "Быстрый", false, "Автомат"},
        ValueCase{false, "Enabled", "Нет", true, "Нет"}, ValueCase{false, "Enabled", "2", false, "Да"},
        ValueCase{false, "Fixed", "3", false, "7"}, ValueCase{false, "Title", "", true, ""},
        ValueCase{true, "Color", "clRed", true, "clRed"},
        ValueCase{true, "Color", "clbtnface", true, "clBtnFace"},
        ValueCase{true, "Color", "$00FF0000", true, "clBlue"},
        ValueCase{true, "Color", "1193046", true, "$00123456"},
        ValueCase{true, "Color", "red", false, "clBlack"},
        ValueCase{true, "Style", "fsBold, fsItalic", true, "fsBold,fsItalic"},
        ValueCase{true, "Style", "[fsItalic]", true, "fsItalic"},
        ValueCase{true, "Style", "fsHeavy", false, ""}));

TEST_F(EditorGridTest, EnterAppliesTypedValue)
{
    typeAndEnter("Count", QStringLiteral("42"));
    EXPECT_EQ(device.Count, 42);
    // A single accepted edit reports exactly one property name.
    EXPECT_EQ(applied, QStringList{"Count"});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(EditorGridTest, InvalidValueIsRefusedWithMessageAndObjectKeepsItsValue)
{
    typeAndEnter("Count", QStringLiteral("300"));
    EXPECT_EQ(messages, QStringList{"Некорректное значение параметра!"});
    EXPECT_EQ(device.Count, 5);
    EXPECT_TRUE(applied.isEmpty());
    // The refused text stays in the cell until SetCurObj fills the rows again from the object.
    EXPECT_EQ(grid.ValueAt(row("Count")), QStringLiteral("300")); // the typed text stays until refilled
    grid.SetCurObj(&device);
    EXPECT_EQ(grid.ValueAt(row("Count")), QStringLiteral("5"));
}

TEST_F(EditorGridTest, PasswordIsTypedMaskedNeverShownAndKeptWhenUntouched)
{
    // The password field opens empty and in password echo mode, although the stored value is
    // "old".
    QLineEdit *field = openField("Password");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->text().isEmpty());
    // Committing an untouched password field keeps the stored value and applies nothing.
    grid.CommitEdit(); // leaving the cell without typing
    EXPECT_EQ(device.Password, QStringLiteral("old"));
    EXPECT_TRUE(applied.isEmpty());

    typeAndEnter("Password", QStringLiteral("n3w"));
    EXPECT_EQ(device.Password, QStringLiteral("n3w"));
    EXPECT_EQ(grid.ValueAt(row("Password")), QString());

    // Typing and erasing again is a deliberate empty password.
    field = openField("Password");
    ASSERT_NE(field, nullptr);
    // Typing and then erasing counts as touching the field, so the empty text is applied.
    QTest::keyClicks(field, QStringLiteral("x"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(TestUtil::waitFor([this] { return grid.ActiveEditor() == nullptr; }, 2000));
    EXPECT_EQ(device.Password, QString());
}

TEST_F(EditorGridTest, PasswordShownWhenNotHiddenIsStillPaintedMasked)
{
    // With encrypted values not hidden, ValueAt returns the plain password, yet the painted text
    // stays masked.
    grid.SetHideEncrypted(false);
    grid.SetCurObj(&device);
    EXPECT_EQ(grid.ValueAt(row("Password")), QStringLiteral("old"));
    QLineEdit *field = openField("Password");
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(field, Qt::Key_Return); // untouched: kept
    ASSERT_TRUE(TestUtil::waitFor([this] { return grid.ActiveEditor() == nullptr; }, 2000));
    EXPECT_EQ(device.Password, QStringLiteral("old"));
    EXPECT_FALSE(grid.DisplayTextAt(row("Password")).contains(QStringLiteral("old")));
    EXPECT_FALSE(grid.DisplayTextAt(row("Password")).isEmpty());
    EXPECT_EQ(grid.DisplayTextAt(row("Title")), QStringLiteral("dev"));
}

TEST_F(EditorGridTest, EnumerationIsChosenFromTheList)
{
    grid.EditRow(row("Mode"));
    auto *combo = qobject_cast<QComboBox *>(grid.ActiveEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Автомат"));
    combo->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand to imitate
    // the user's choice of index 2, mdOff.
    Q_EMIT combo->activated(2);
    EXPECT_EQ(device.Mode, 2);
    EXPECT_EQ(grid.ValueAt(row("Mode")), QStringLiteral("Отключен"));
    // Choosing from the list applies the value and closes the editor at once.
    EXPECT_EQ(grid.ActiveEditor(), nullptr);
}

TEST_F(EditorGridTest, EnterOnARowOpensItsEditor)
{
    grid.setFocus();
    grid.setCurrentCell(row("Title"), 0);
    // Selecting the name column moves the current cell to the value column.
    EXPECT_EQ(grid.currentColumn(), 1); // the value column is the one that edits
    QTest::keyClick(&grid, Qt::Key_Return);
    EXPECT_NE(grid.ActiveEditor(), nullptr);
    // Escape closes the editor without applying, so Title keeps "dev".
    QTest::keyClick(grid.ActiveEditor(), Qt::Key_Escape);
    EXPECT_EQ(grid.ActiveEditor(), nullptr);
    EXPECT_EQ(device.Title, QStringLiteral("dev"));
}

namespace {
class EditorFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Messages are answered OK without being recorded, so no box blocks these tests.
        TMsgBox::setAnswerer([](const TMsgBox::Request &) { return QMessageBox::Ok; });
        form.FrameSrConfig1->SetLocalTables(fixtureTables());
    }
    void TearDown() override { TMsgBox::setAnswerer({}); }
    TSrValueListEditor *grid() const { return form.FrameSrConfig1->Editor; }

    TFixDevice device;
    TFormSrConfig form;
};
} // namespace

TEST_F(EditorFormTest, SaveCommitsAnEditNotConfirmedWithEnter)
{
    int closed = 0;
    // ShowConfigEditor returns the form it opened, which must be this fixture's own instance.
    ASSERT_EQ(TFormSrConfig::ShowConfigEditor(&device, QStringLiteral("Main"), QStringLiteral("Параметры")),
              &form);
    form.OnEditorClosed = [&](TFormSrConfig *f) {
        EXPECT_EQ(f, &form);
        ++closed;
    };
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Параметры"));
    EXPECT_TRUE(form.PanelButtons->isVisible());
    grid()->EditRow(grid()->RowOf(QStringLiteral("Count")));
    auto *field = qobject_cast<QLineEdit *>(grid()->ActiveEditor());
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("77"));
    // The typed 77 was never confirmed with Enter; Save must commit the pending edit before it
    // accepts.
    form.ButtonSave->click();
    EXPECT_EQ(device.Count, 77);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed, 1);
}

TEST_F(EditorFormTest, CloseKeepsEditsInMemoryAndEveryCloseIsReported)
{
    TFormSrConfig::ShowConfigEditor(&device, QStringLiteral("Main"), QStringLiteral("Параметры"));
    form.show();
    // DoOnValidate returns true when the value is applied.
    ASSERT_TRUE(grid()->DoOnValidate(grid()->RowOf(QStringLiteral("Title")), QStringLiteral("edited")));
    form.ButtonClose->click();
    // Close rejects the dialog, but the edit already made in memory stays.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(device.Title, QStringLiteral("edited"));

    // A caller that does not wait hides the buttons and hears of the close, however it happens.
    int rebuilt = 0;
    TFormSrConfig::ShowConfigEditor(device.Font(), QStringLiteral("Font"), QStringLiteral("Параметры"));
    form.PanelButtons->hide();
    form.OnEditorClosed = [&](TFormSrConfig *) { ++rebuilt; };
    form.show();
    // Closing the window directly also reaches OnEditorClosed.
    form.close();
    EXPECT_EQ(rebuilt, 1);

    // Opening the window for someone else while it is still open closes it for the first caller.
    form.show();
    // Reopening while visible reports a close to the previous caller, then clears its callback and
    // shows the buttons again.
    TFormSrConfig::ShowConfigEditor(&device, QStringLiteral("Main"), QStringLiteral("Параметры"));
    EXPECT_EQ(rebuilt, 2);
    EXPECT_FALSE(form.OnEditorClosed);
    EXPECT_TRUE(form.PanelButtons->isVisibleTo(&form));
}

TEST_F(EditorGridTest, OneClickOnAValueEditsItAndOpensAFixedList)
{
    const auto click = [this](const char *name) {
        const QModelIndex index = grid.model()->index(row(name), 1);
        // The click lands on the centre of the row's value cell, column 1.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
    };
    click("Title");
    EXPECT_NE(qobject_cast<QLineEdit *>(grid.ActiveEditor()), nullptr);
    click("Mode");
    auto *combo = qobject_cast<QComboBox *>(grid.ActiveEditor());
    ASSERT_NE(combo, nullptr);
    // A single click on an enumeration opens its list at once; hidePopup closes it again before
    // the test ends.
    EXPECT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
}
