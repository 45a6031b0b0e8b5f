// The scheme editor: mouse editing on the grid, the edit menu, the clipboard, the shape editor, the
// stencil and the undo history, on a real scheme window (offscreen).

#include "TArmFrameGraph.h"
#include "TButton1.h"
#include "TConvPlant.h"
#include "TFormSrConfig.h"
#include "TFormStencil.h"
#include "TFrameGraph.h"
#include "TFrameSrConfig.h"
#include "TMsgBox.h"
#include "TNwCanvas.h"
#include "TNwCommandButton.h"
#include "TNwCustomShape.h"
#include "TNwDisplay.h"
#include "TNwShapeCollection.h"
#include "TProjectConfigLoader.h"
#include "TShapeClipboard.h"
#include "TShapeRect.h"
#include "TSrConfigPaths.h"
#include "TStaff.h"
#include "TWorkspace.h"
#include "TestUtil.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <climits>

namespace {
QRect rectOf(const TNwCustomShape *shape)
{
    return shape->Rect()->Bounds();
}

class SchemeEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::clipboard()->clear();
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes << r;
            return answer;
        });
        a = add(QStringLiteral("display"), QRect(20, 20, 100, 30));
        b = add(QStringLiteral("led"), QRect(140, 20, 20, 20));
        c = add(QStringLiteral("shape"), QRect(20, 100, 280, 100));
        window.resize(500, 400);
        window.SetShapes(&shapes);
        window.SetEditMode(true);
        window.Rebuild();
        window.show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        if (TFormSrConfig *editor = TFormSrConfig::instance(); editor && editor->isVisible())
            editor->done(QDialog::Rejected);
        window.SetShapes(nullptr);
        TMsgBox::setAnswerer({});
    }

    TNwCustomShape *add(const QString &label, const QRect &r)
    {
        auto *shape = static_cast<TNwCustomShape *>(shapes.AddObjectItem(label));
        shape->Rect()->SetPosition(r.left(), r.top());
        shape->Rect()->SetSize(r.width(), r.height());
        return shape;
    }
    void send(QEvent::Type type, QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(p), QPointF(window.PaintBox->mapToGlobal(p)), button, buttons, mods);
        QApplication::sendEvent(window.PaintBox, &event);
    }
    void press(QPoint p, Qt::KeyboardModifiers mods = {})
    {
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
    }
    void move(QPoint p, Qt::KeyboardModifiers mods = {}) { send(QEvent::MouseMove, p, Qt::LeftButton, mods); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::NoButton); }
    void drag(std::initializer_list<QPoint> points, Qt::KeyboardModifiers mods = {})
    {
        auto it = points.begin();
        press(*it, mods);
        QPoint last = *it;
        for (++it; it != points.end(); ++it)
            move(last = *it, mods);
        release(last);
    }
    std::vector<TNwCustomShape *> selected() const { return window.SelectedShapes(); }
    bool pasteEnabled()
    {
        window.PopupMenuEditPopup();
        return window.PopupItemPaste->isEnabled();
    }

    TNwShapeCollection shapes;
    TFrameGraph window;
    TNwCustomShape *a = nullptr;
    TNwCustomShape *b = nullptr;
    TNwCustomShape *c = nullptr;
    QList<TMsgBox::Request> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// The shape lands on the 10-pixel grid following the absolute mouse point; a move of less than ten
// pixels from the anchor does nothing, and the other selected shapes keep their distances.
TEST_F(SchemeEditor, MoveSnapsToTheGridAndTakesTheSelectionAlong)
{
    press({145, 25}); // b, grab (5, 5)
    release({145, 25});
    press({30, 30}, Qt::ControlModifier); // a joins, grab (10, 10)
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a, b}));
    move({39, 39}); // 9 pixels: nothing
    EXPECT_EQ(rectOf(a), QRect(20, 20, 100, 30));
    move({47, 33}); // target ((47 - 10 + 5) / 10 * 10, (33 - 10 + 5) / 10 * 10) = (40, 20)
    EXPECT_EQ(rectOf(a), QRect(40, 20, 100, 30));
    EXPECT_EQ(rectOf(b), QRect(160, 20, 20, 20));
    move({52, 36}); // 5 pixels from the new anchor: nothing
    EXPECT_EQ(rectOf(a).topLeft(), QPoint(40, 20));
    move({64, 48}); // target (59 / 10 * 10, 43 / 10 * 10) = (50, 40)
    release({64, 48});
    EXPECT_EQ(rectOf(a), QRect(50, 40, 100, 30));
    EXPECT_EQ(rectOf(b), QRect(170, 40, 20, 20));
    EXPECT_EQ(rectOf(c), QRect(20, 100, 280, 100));

    // One drag is one step.
    EXPECT_EQ(window.UndoStack()->count(), 1);
    window.UndoStack()->undo();
    EXPECT_EQ(rectOf(a), QRect(20, 20, 100, 30));
    EXPECT_EQ(rectOf(b), QRect(140, 20, 20, 20));
    window.UndoStack()->redo();
    EXPECT_EQ(rectOf(a), QRect(50, 40, 100, 30));
    EXPECT_EQ(rectOf(b), QRect(170, 40, 20, 20));
    // A rebuild keeps the history usable.
    window.UndoStack()->undo();
    window.PopupItemRefreshClick();
    window.UndoStack()->redo();
    EXPECT_EQ(rectOf(a), QRect(50, 40, 100, 30));
}

// With Shift, the current shape grows in steps of ten; the anchor jumps to the mouse, so 19 pixels give
// 10, and a step that would bring a side to 9 or less is skipped for both sides.
TEST_F(SchemeEditor, ShiftResizesInStepsOfTenWithAMinimum)
{
    press({30, 30}, Qt::ShiftModifier);
    move({49, 49}, Qt::ShiftModifier);
    EXPECT_EQ(rectOf(a), QRect(20, 20, 110, 40));
    move({68, 58}, Qt::ShiftModifier); // +19, +9: width only
    EXPECT_EQ(rectOf(a), QRect(20, 20, 120, 40));
    release({68, 58});
    EXPECT_EQ(rectOf(b), QRect(140, 20, 20, 20)); // not the current shape

    press({150, 30}, Qt::ShiftModifier);
    move({140, 30}, Qt::ShiftModifier);
    EXPECT_EQ(rectOf(b).size(), QSize(10, 20));
    move({130, 40}, Qt::ShiftModifier); // width 0: skipped, height too
    EXPECT_EQ(rectOf(b).size(), QSize(10, 20));
    move({130, 30}, Qt::ShiftModifier); // height 10: allowed
    EXPECT_EQ(rectOf(b).size(), QSize(10, 10));
    release({130, 30});
    EXPECT_EQ(rectOf(b).topLeft(), QPoint(140, 20));
}

// A shape is taken by a band only when both its corners lie inside, right and bottom edges exclusive;
// Ctrl on empty space keeps the selection, a band replaces it whatever the keys.
TEST_F(SchemeEditor, BandSelectsWhatLiesWhollyInside)
{
    struct Case
    {
        QPoint from, to;
        std::vector<TNwCustomShape *> expected;
    };
    const std::vector<Case> cases = {
        {{10, 10}, {161, 41}, {b}},        // a's bottom 50 is outside
        {{10, 10}, {160, 41}, {}},         // b's right edge 160 equals the band's
        {{161, 41}, {10, 10}, {b}},        // drawn backwards
        {{10, 10}, {310, 51}, {a, b}},     // c only partly
        {{15, 15}, {310, 201}, {a, b, c}}, // c's corner (300, 200) just inside
        {{21, 15}, {310, 201}, {b}},       // a's left edge 20 outside, c's too
    };
    for (const Case &k : cases) {
        drag({k.from, k.to});
        EXPECT_EQ(selected(), k.expected)
            << k.from.x() << "," << k.from.y() << " - " << k.to.x() << "," << k.to.y();
        EXPECT_TRUE(window.Band().isEmpty());
    }

    drag({{10, 10}, {310, 51}}); // a, b
    press({400, 300}, Qt::ControlModifier);
    release({400, 300});
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a, b}));
    drag({{15, 90}, {310, 210}}, Qt::ControlModifier); // c alone, whatever the keys
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{c}));
    press({400, 300});
    release({400, 300});
    EXPECT_TRUE(selected().empty());
    // A band is not an edit.
    EXPECT_EQ(window.UndoStack()->count(), 0);
}

// The band is shown while it is drawn and leaves nothing behind.
TEST_F(SchemeEditor, BandIsDrawnAndErased)
{
    QCoreApplication::processEvents();
    const QImage before = window.Canvas()->Image().copy();
    press({200, 250});
    move({260, 300});
    EXPECT_EQ(window.Band(), QRect(200, 250, 60, 50));
    EXPECT_NE(window.Canvas()->Image(), before);
    release({260, 300});
    EXPECT_EQ(window.Canvas()->Image(), before);
}

TEST_F(SchemeEditor, MenuItemsAndTheirEnabling)
{
    QStringList captions;
    for (QAction *action : window.PopupMenuEdit->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, (QStringList{"Обновить схему", "Задать объект", "Добавить фигуры", "-",
                                     "Дублировать фигуры", "Копировать", "Вставить", "Удалить выбранные", "-",
                                     "На передний план", "На задний план", "-", "Отменить", "Повторить"}));
    auto enabled = [this] {
        window.PopupMenuEditPopup();
        QStringList out;
        for (QAction *action : window.PopupMenuEdit->actions())
            if (!action->isSeparator() && action->isEnabled())
                out << action->objectName();
        return out;
    };
    press({400, 300});
    release({400, 300});
    EXPECT_EQ(enabled(), (QStringList{"PopupItemRefresh", "PopupItemNew"}));
    press({30, 30});
    release({30, 30});
    EXPECT_EQ(enabled(), (QStringList{"PopupItemRefresh", "PopupItemSetVid", "PopupItemNew", "PopupItemDup",
                                      "PopupItemCopy", "PopupItemDel", "PopupItemFront", "PopupItemBack"}));
    EXPECT_EQ(window.PaintBox->contextMenuPolicy(), Qt::CustomContextMenu);
    window.SetEditMode(false);
    window.Rebuild();
    EXPECT_EQ(window.PaintBox->contextMenuPolicy(), Qt::NoContextMenu);
}

// Three shapes whose smallest corner is (120, 80) land with that corner at (10, 10), selected beside
// what was selected; the copy is pasted once.
TEST_F(SchemeEditor, PasteMovesTheGroupToTenTen)
{
    a->Rect()->SetPosition(150, 80);
    b->Rect()->SetPosition(120, 130);
    c->Rect()->SetPosition(200, 300);
    static_cast<TNwDisplay *>(a)->SetFormat(QStringLiteral("0.00"));
    window.ApplySelection({a, b, c});
    EXPECT_FALSE(pasteEnabled());
    window.PopupItemCopyClick();
    EXPECT_TRUE(pasteEnabled());
    window.ApplySelection({a});
    window.PopupItemPasteClick();
    ASSERT_EQ(shapes.Count(), 6);
    EXPECT_EQ(rectOf(shapes.ShapeAt(3)), QRect(40, 10, 100, 30));
    EXPECT_EQ(rectOf(shapes.ShapeAt(4)), QRect(10, 60, 20, 20));
    EXPECT_EQ(rectOf(shapes.ShapeAt(5)), QRect(90, 230, 280, 100));
    EXPECT_EQ(shapes.GetItemLabel(shapes.ShapeAt(3)), QStringLiteral("display"));
    EXPECT_EQ(static_cast<TNwDisplay *>(shapes.ShapeAt(3))->Format(), QStringLiteral("0.00"));
    EXPECT_EQ(shapes.GetItemLabel(shapes.ShapeAt(4)), QStringLiteral("led"));
    EXPECT_EQ(selected(),
              (std::vector<TNwCustomShape *>{a, shapes.ShapeAt(3), shapes.ShapeAt(4), shapes.ShapeAt(5)}));
    EXPECT_EQ(shapes.ShapeAt(4)->Canvas(), window.Canvas());
    EXPECT_FALSE(pasteEnabled());

    window.UndoStack()->undo();
    EXPECT_EQ(shapes.Count(), 3);
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a}));
}

// A copy is a document of its own: it still pastes when its source is gone, in another window.
TEST_F(SchemeEditor, CopySurvivesItsSourceAndTravelsBetweenSchemes)
{
    window.ApplySelection({b});
    window.PopupItemCopyClick();
    window.SetShapes(nullptr);
    shapes.Clear();
    TNwShapeCollection other;
    TFrameGraph second;
    second.SetShapes(&other);
    second.SetEditMode(true);
    second.Rebuild();
    second.PopupItemPasteClick();
    ASSERT_EQ(other.Count(), 1);
    EXPECT_EQ(rectOf(other.ShapeAt(0)), QRect(10, 10, 20, 20));
    second.SetShapes(nullptr);

    // Positions at the ends of the range stay in range.
    TNwShapeCollection far;
    static_cast<TNwCustomShape *>(far.AddObjectItem(QStringLiteral("shape")))
        ->Rect()
        ->SetPosition(INT_MIN, 0);
    static_cast<TNwCustomShape *>(far.AddObjectItem(QStringLiteral("shape")))
        ->Rect()
        ->SetPosition(INT_MAX, 5);
    auto *farData = new QMimeData;
    farData->setData(TShapeClipboard::MimeType(),
                     TShapeClipboard::Write(far, {far.ShapeAt(0), far.ShapeAt(1)}));
    QApplication::clipboard()->setMimeData(farData);
    second.SetShapes(&other);
    second.PopupItemPasteClick();
    ASSERT_EQ(other.Count(), 3);
    EXPECT_EQ(other.ShapeAt(1)->Rect()->Left(), 10);
    EXPECT_EQ(other.ShapeAt(2)->Rect()->Left(), INT_MAX);
    EXPECT_EQ(other.ShapeAt(2)->Rect()->Top(), 15);
    second.SetShapes(nullptr);

    // Anything else on the clipboard is no shape list.
    auto *data = new QMimeData;
    data->setData(TShapeClipboard::MimeType(), QByteArray("<Tabs app=\"x\"/>"));
    QApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(TShapeClipboard::Paste(), nullptr);
    QApplication::clipboard()->setText(QStringLiteral("<Shapes/>"));
    EXPECT_FALSE(TShapeClipboard::HasShapes());
}

TEST_F(SchemeEditor, DuplicatesSitTenPixelsOffAndTakeTheSelection)
{
    window.ApplySelection({a, c});
    window.PopupItemDupClick();
    ASSERT_EQ(shapes.Count(), 5);
    EXPECT_EQ(rectOf(shapes.ShapeAt(3)), QRect(30, 30, 100, 30));
    EXPECT_EQ(rectOf(shapes.ShapeAt(4)), QRect(30, 110, 280, 100));
    EXPECT_EQ(shapes.GetItemLabel(shapes.ShapeAt(3)), QStringLiteral("display"));
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{shapes.ShapeAt(3), shapes.ShapeAt(4)}));
    window.UndoStack()->undo();
    EXPECT_EQ(shapes.Count(), 3);
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a, c}));
    window.UndoStack()->redo();
    EXPECT_EQ(shapes.Count(), 5);
}

TEST_F(SchemeEditor, ZOrderMovesOnlyTheCurrentShape)
{
    window.ApplySelection({a, b});
    press({30, 30}, Qt::ControlModifier); // current a
    release({30, 30});
    window.PopupItemFrontClick();
    EXPECT_EQ(shapes.IndexOf(a), 2);
    EXPECT_EQ(shapes.IndexOf(b), 0);
    press({150, 30});
    release({150, 30});
    window.PopupItemFrontClick();
    EXPECT_EQ(shapes.IndexOf(b), 2);
    window.PopupItemBackClick();
    EXPECT_EQ(shapes.IndexOf(b), 0);
    EXPECT_EQ(shapes.IndexOf(c), 1);
    window.UndoStack()->undo();
    window.UndoStack()->undo();
    window.UndoStack()->undo();
    EXPECT_EQ(shapes.IndexOf(a), 0);
    EXPECT_EQ(shapes.IndexOf(b), 1);
    EXPECT_EQ(shapes.IndexOf(c), 2);
}

TEST_F(SchemeEditor, SetVidTakesOnlyPositiveIdentifiers)
{
    window.ApplySelection({a, b});
    for (const QString &bad : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc"), QString()}) {
        boxes.clear();
        window.SetVidOfSelected(bad);
        ASSERT_EQ(boxes.size(), 1) << bad.toStdString();
        EXPECT_EQ(boxes[0].text, QStringLiteral("Неправильный идентификатор"));
    }
    EXPECT_EQ(a->Vid(), 0);
    boxes.clear();
    window.SetVidOfSelected(QStringLiteral("7"));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(a->Vid(), 7);
    EXPECT_EQ(b->Vid(), 7);
    EXPECT_EQ(c->Vid(), 0);
    window.UndoStack()->undo();
    EXPECT_EQ(a->Vid(), 0);
}

// Deleted shapes leave the list at once and come back at their places on undo; while deleted they are
// attached to nothing.
TEST_F(SchemeEditor, DeleteAsksAndUndoPutsTheShapesBack)
{
    window.ApplySelection({a, c});
    answer = QMessageBox::Cancel;
    window.PopupItemDelClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Удалить выбранные фигуры?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(shapes.Count(), 3);

    // A button among them takes its control off the scheme.
    auto *button =
        static_cast<TNwCommandButton *>(add(QStringLiteral("command_button"), QRect(200, 250, 60, 30)));
    window.Rebuild();
    ASSERT_EQ(button->Button()->Control()->parentWidget(), window.PaintBox);
    window.ApplySelection({a, c, button});
    answer = QMessageBox::Ok;
    window.PopupItemDelClick();
    EXPECT_EQ(button->Button()->Control()->parentWidget(), nullptr);
    EXPECT_FALSE(button->Button()->Control()->isVisible());
    ASSERT_EQ(shapes.Count(), 1);
    EXPECT_EQ(shapes.ShapeAt(0), b);
    EXPECT_EQ(a->Canvas(), nullptr);
    EXPECT_EQ(c->Canvas(), nullptr);
    EXPECT_EQ(window.CurrentShape(), nullptr);
    window.PopupItemRefreshClick(); // the kept shapes stay detached
    EXPECT_EQ(a->Canvas(), nullptr);

    window.UndoStack()->undo();
    ASSERT_EQ(shapes.Count(), 4);
    EXPECT_EQ(button->Button()->Control()->parentWidget(), window.PaintBox);
    EXPECT_EQ(shapes.ShapeAt(0), a);
    EXPECT_EQ(shapes.ShapeAt(2), c);
    EXPECT_EQ(a->Canvas(), window.Canvas());
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a, c, button}));
    window.UndoStack()->redo();
    EXPECT_EQ(shapes.Count(), 1);
}

// The shape editor never keeps a shape that left the list: deleting it, or undoing its paste, closes
// the editor and empties it.
TEST_F(SchemeEditor, DeleteClosesTheShapeEditorOnTheDeletedShape)
{
    TFormSrConfig editorWindow;
    press({30, 30});
    release({30, 30});
    send(QEvent::MouseButtonDblClick, {30, 30}, Qt::LeftButton);
    TFormSrConfig *editor = TFormSrConfig::instance();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Параметры"));
    EXPECT_FALSE(editor->PanelButtons->isVisible());
    EXPECT_EQ(window.EditedShape(), a);

    window.PopupItemDelClick();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->FrameSrConfig1->TreeView->topLevelItemCount(), 0);
    EXPECT_EQ(window.EditedShape(), nullptr);
    // The deleted shape dies with the history; nothing refers to it afterwards.
    window.UndoStack()->clear();
    window.PopupItemRefreshClick();

    // Pasted, edited, and the paste undone.
    window.ApplySelection({b});
    window.PopupItemCopyClick();
    window.PopupItemPasteClick();
    TNwCustomShape *pasted = shapes.ShapeAt(shapes.Count() - 1);
    press({15, 15});
    release({15, 15});
    ASSERT_EQ(window.CurrentShape(), pasted);
    send(QEvent::MouseButtonDblClick, {15, 15}, Qt::LeftButton);
    EXPECT_EQ(window.EditedShape(), pasted);
    window.UndoStack()->undo();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->FrameSrConfig1->TreeView->topLevelItemCount(), 0);
    window.UndoStack()->clear();

    // Closing the editor rebuilds the scheme.
    press({150, 30});
    release({150, 30});
    send(QEvent::MouseButtonDblClick, {150, 30}, Qt::LeftButton);
    b->Rect()->SetSize(20, 500);
    editor->done(QDialog::Rejected);
    EXPECT_EQ(window.PaintBox->height(), 2 * 520 + 2);
}

// Ctrl+Z and Ctrl+Shift+Z work while the keyboard is in the scheme, and only in edit mode.
TEST_F(SchemeEditor, UndoKeys)
{
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    drag({{30, 30}, {60, 60}});
    ASSERT_EQ(rectOf(a).topLeft(), QPoint(50, 50));
    QTest::mouseClick(window.PaintBox, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(QApplication::focusWidget(), window.PaintBox);
    QTest::keyClick(window.PaintBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rectOf(a).topLeft(), QPoint(20, 20));
    QTest::keyClick(window.PaintBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(rectOf(a).topLeft(), QPoint(50, 50));
    window.SetEditMode(false);
    QTest::keyClick(window.PaintBox, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(rectOf(a).topLeft(), QPoint(50, 50));
}

// The history goes when the shapes are replaced, and when the frame applies its settings again (login,
// logout, the workspace editor, which may have changed the shapes behind the window's back).
TEST(SchemeHistory, ClearedWhenTheShapesMayHaveChangedElsewhere)
{
    TWorkspace::SetRightsSource([] { return 1u << TWorkspace::kRightEditWorkspace; });
    QWidget page;
    TArmFrameGraph frame;
    auto *shape = static_cast<TNwCustomShape *>(frame.Shapes()->AddObjectItem(QStringLiteral("shape")));
    frame.Build(&page);
    TFrameGraph *window = frame.Window();
    ASSERT_TRUE(window && window->EditMode());
    window->ApplySelection({shape});
    window->PopupItemDupClick();
    EXPECT_EQ(window->UndoStack()->count(), 1);
    frame.ApplySettings();
    EXPECT_EQ(window->UndoStack()->count(), 0);
    EXPECT_EQ(frame.Shapes()->Count(), 2);

    window->ApplySelection({shape});
    window->PopupItemDupClick();
    TNwShapeCollection other;
    window->SetShapes(&other);
    EXPECT_EQ(window->UndoStack()->count(), 0);
    window->SetShapes(frame.Shapes());
    TWorkspace::SetRightsSource({});
}

// In edit mode the drawing area is twice the shapes' extent.
TEST_F(SchemeEditor, DrawingAreaSizesOfBothModes)
{
    EXPECT_EQ(window.PaintBox->size(), QSize(602, 402));
    window.SetEditMode(false);
    window.Rebuild();
    EXPECT_EQ(window.PaintBox->size(), QSize(302, 202));
}

// The stencil's shapes from stencil.xml in the working folder, buttons dead; a drop puts a copy of the
// chosen shape on the grid, only in edit mode and only from the stencil.
class StencilDrop : public SchemeEditor
{
protected:
    void SetUp() override
    {
        SchemeEditor::SetUp();
        ASSERT_TRUE(dir.isValid());
        old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        TNwShapeCollection patterns;
        auto *display = static_cast<TNwCustomShape *>(patterns.AddObjectItem(QStringLiteral("display")));
        display->Rect()->SetPosition(10, 10);
        display->Rect()->SetSize(80, 24);
        display->SetText(QStringLiteral("0,0"));
        auto *button =
            static_cast<TNwCustomShape *>(patterns.AddObjectItem(QStringLiteral("command_button")));
        button->Rect()->SetPosition(10, 50);
        TProjectConfigLoader saver(QStringLiteral("stencil.xml"));
        saver.SetRootNode(QStringLiteral("Stencil"));
        saver.SaveToFile(dir.filePath(QStringLiteral("stencil.xml")), &patterns);
        ASSERT_EQ(saver.LastError().toStdString(), "");
        stencil = TFormStencil::Instance();
        stencil->LoadStencil();
    }
    void TearDown() override
    {
        QDir::setCurrent(old);
        stencil->LoadStencil(); // no file there: empty
        // The stencil outlives the test's scheme window. Left shown, it carried its exposure and
        // activation into the next test, where giving it a new owner hides and shows it again: on X the
        // old state goes only when the server's unmap arrives, so that test's waits for the stencil
        // passed at once, before the server had mapped it again, and the activation the platform keeps
        // until the map then came after that test's drop and took the keyboard back from the scheme.
        stencil->hide();
        EXPECT_TRUE(TestUtil::waitFor(
            [&] { return !stencil->windowHandle() || !stencil->windowHandle()->isExposed(); }, 5000));
        SchemeEditor::TearDown();
    }
    QTemporaryDir dir;
    QString old;
    TFormStencil *stencil = nullptr;
};

TEST_F(StencilDrop, DropCopiesTheChosenShapeOntoTheGrid)
{
    ASSERT_EQ(stencil->Shapes()->Count(), 2);
    EXPECT_EQ(stencil->windowTitle(), QStringLiteral("Фигуры"));
    EXPECT_EQ(stencil->PaintBox1->size(), QSize(92, 82));
    EXPECT_FALSE(window.AcceptsDrop(stencil->PaintBox1)); // nothing chosen
    stencil->ChooseAt({20, 20});
    ASSERT_NE(stencil->ChosenShape(), nullptr);
    EXPECT_FALSE(window.AcceptsDrop(nullptr));
    EXPECT_FALSE(window.AcceptsDrop(&window));
    EXPECT_TRUE(window.AcceptsDrop(stencil->PaintBox1));

    window.ApplySelection({a});
    ASSERT_TRUE(window.DropFrom(stencil->PaintBox1, {43, 356}));
    ASSERT_EQ(shapes.Count(), 4);
    TNwCustomShape *dropped = shapes.ShapeAt(3);
    EXPECT_EQ(shapes.GetItemLabel(dropped), QStringLiteral("display"));
    EXPECT_EQ(rectOf(dropped), QRect(40, 360, 80, 24)); // ((43 + 5) / 10 * 10, (356 + 5) / 10 * 10)
    EXPECT_EQ(window.CurrentShape(), dropped);
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{dropped}));
    EXPECT_EQ(dropped->Canvas(), window.Canvas());
    EXPECT_TRUE(stencil->ChosenShape()->Selected()); // the pattern stays chosen in the stencil
    window.UndoStack()->undo();
    EXPECT_EQ(shapes.Count(), 3);
    EXPECT_EQ(selected(), (std::vector<TNwCustomShape *>{a}));

    window.SetEditMode(false);
    EXPECT_FALSE(window.AcceptsDrop(stencil->PaintBox1));
    EXPECT_FALSE(window.DropFrom(stencil->PaintBox1, {43, 56}));
    EXPECT_EQ(shapes.Count(), 3);
}

// A stencil button is a pattern: attached with buttons disabled, its control takes no click.
TEST_F(StencilDrop, StencilButtonsAreDead)
{
    auto *button = dynamic_cast<TNwCommandButton *>(stencil->Shapes()->ShapeAt(1));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->ButtonsEnabled());
    ASSERT_NE(button->Button()->Control(), nullptr);
    EXPECT_FALSE(button->Button()->Control()->isEnabled());
    EXPECT_EQ(button->Button()->Control()->parentWidget(), stencil->PaintBox1);

    // Dropped onto a scheme whose buttons are enabled, the copy takes the scheme's flag.
    window.SetButtonsEnabled(true);
    window.Rebuild();
    stencil->ChooseAt({20, 60});
    ASSERT_TRUE(window.DropFrom(stencil->PaintBox1, {200, 300}));
    auto *copy = dynamic_cast<TNwCommandButton *>(shapes.ShapeAt(shapes.Count() - 1));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ButtonsEnabled());
    EXPECT_EQ(copy->Button()->Control()->parentWidget(), window.PaintBox);
}

TEST_F(StencilDrop, MissingStencilGivesAnEmptyWindowQuietly)
{
    boxes.clear();
    stencil->LoadStencil(dir.filePath(QStringLiteral("none.xml")));
    EXPECT_EQ(stencil->Shapes()->Count(), 0);
    TestUtil::writeFile(dir.filePath(QStringLiteral("broken.xml")), "<Stencil app=\"RodaRureze\"><Items>");
    stencil->LoadStencil(dir.filePath(QStringLiteral("broken.xml")));
    EXPECT_EQ(stencil->Shapes()->Count(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}
} // namespace

namespace {
// The demo's stencil holds one shape of every kind a scheme knows.
TEST_F(StencilDrop, DemoStencilHasEveryKind)
{
    stencil->LoadStencil(TestUtil::sourceDir() + QStringLiteral("/examples/demo/stencil.xml"));
    QStringList kinds;
    stencil->Shapes()->FillItemLabels(&kinds);
    QStringList present;
    for (int i = 0; i < stencil->Shapes()->Count(); ++i)
        present << stencil->Shapes()->GetItemLabel(stencil->Shapes()->ShapeAt(i));
    for (const QString &kind : kinds)
        EXPECT_TRUE(present.contains(kind)) << kind.toStdString();
    // Nothing overlaps: every pattern can be picked.
    for (int i = 0; i < stencil->Shapes()->Count(); ++i)
        for (int j = i + 1; j < stencil->Shapes()->Count(); ++j)
            EXPECT_FALSE(
                stencil->Shapes()->ShapeAt(i)->Bounds().intersects(stencil->Shapes()->ShapeAt(j)->Bounds()))
                << i << " " << j;
}

// A real drag on the X window system: the pointer, driven from outside, takes the stencil's display onto
// the scheme. Only on the xcb platform (scripts run it under Xvfb) and with xdotool at hand.
TEST_F(StencilDrop, RealDragOnTheWindowSystem)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
        GTEST_SKIP() << "needs the xcb platform and xdotool";
    stencil->move(0, 0);
    stencil->show();
    window.setWindowFlag(Qt::Window);
    window.move(650, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stencil));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
    const QPoint from = stencil->PaintBox1->mapToGlobal(QPoint(30, 20));
    const QPoint to = window.PaintBox->mapToGlobal(QPoint(203, 318));
    auto at = [](QPoint p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
    };
    QStringList args = at(from);
    args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
         << QStringLiteral("0.2");
    for (int step = 1; step <= 6; ++step)
        args << at(from + (to - from) * step / 6) << QStringLiteral("sleep") << QStringLiteral("0.2");
    args << at(to + QPoint(1, 1)) << QStringLiteral("sleep") << QStringLiteral("0.3")
         << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess pointer;
    pointer.start(xdotool, args);
    ASSERT_TRUE(TestUtil::waitFor([&] { return shapes.Count() == 4; }, 10000));
    pointer.waitForFinished(5000);
    TNwCustomShape *dropped = shapes.ShapeAt(3);
    EXPECT_EQ(shapes.GetItemLabel(dropped), QStringLiteral("display"));
    EXPECT_EQ(rectOf(dropped).topLeft(), QPoint(200, 320)); // the drop point (204, 319) on the grid
    EXPECT_EQ(window.UndoStack()->count(), 1);

    // The drop gave the scheme the keyboard: Ctrl+Z typed on the server's keyboard undoes it.
    QProcess keys;
    keys.start(xdotool, {QStringLiteral("key"), QStringLiteral("ctrl+z")});
    EXPECT_TRUE(TestUtil::waitFor([&] { return shapes.Count() == 3; }, 10000)) << "Ctrl+Z undid the drop";
    keys.waitForFinished(5000);
}

// The stencil is a tool window of the scheme's window: it stays above it (the window system is told
// so: transient for it, of the utility kind), and a drop gives the scheme the keyboard, so that Ctrl+Z
// undoes it at once.
TEST_F(StencilDrop, StencilStaysAboveTheSchemeAndTheDropTakesTheKeyboard)
{
    window.setWindowFlag(Qt::Window);
    window.show();
    // A window not yet mapped cannot take the keyboard on X.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.ShowStencil();
    stencil = TFormStencil::instance();
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->parentWidget(), &window);
    EXPECT_EQ(stencil->windowType(), Qt::Tool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stencil));
    stencil->activateWindow();
    // The operator works in the stencil before dropping.
    ASSERT_TRUE(QTest::qWaitForWindowActive(stencil));
    stencil->ChooseAt({20, 20});
    ASSERT_TRUE(window.DropFrom(stencil->PaintBox1, {43, 356}));
    // The window system's answer may take its time on a busy machine.
    EXPECT_TRUE(TestUtil::waitFor([&] { return QApplication::focusWidget() == window.PaintBox; }, 15000));
    ASSERT_EQ(shapes.Count(), 4);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shapes.Count(), 3) << "Ctrl+Z undid the drop";

    const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (QGuiApplication::platformName() != QLatin1String("xcb") || xprop.isEmpty())
        return;
    QProcess query;
    query.start(xprop, {QStringLiteral("-id"), QString::number(stencil->winId()),
                        QStringLiteral("WM_TRANSIENT_FOR"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
    ASSERT_TRUE(query.waitForFinished(5000));
    const QString props = QString::fromLatin1(query.readAllStandardOutput());
    EXPECT_TRUE(props.contains(QStringLiteral("0x%1").arg(window.winId(), 0, 16))) << props.toStdString();
    EXPECT_TRUE(props.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"))) << props.toStdString();
}

// The demo names an operator who may edit its schemes.
TEST(DemoPlant, EngineerHoldsTheEditRight)
{
    TConvPlant plant;
    ASSERT_EQ(plant.LoadFromFile(TestUtil::sourceDir() + QStringLiteral("/examples/demo/Project/plant.xml")),
              QString());
    ASSERT_TRUE(plant.Staff()->TryLogin(QStringLiteral("engineer"), QStringLiteral("Sxema")));
    EXPECT_EQ(plant.Staff()->CurrentRights(), 31u);
}

// Pictures for a person to look at (run on the xcb platform under Xvfb for the real window system):
// edit mode with its grid, a band being drawn and selection marks, and the stencil.
TEST_F(StencilDrop, Screenshots)
{
    // The demo's working folder, for its pictures.
    QDir::setCurrent(TestUtil::sourceDir() + QStringLiteral("/examples/demo"));
    ResetConfigRootForTests();
    stencil->LoadStencil();
    stencil->ChooseAt({60, 60});
    stencil->show();
    window.ApplySelection({a, b});
    press({200, 230}, Qt::ControlModifier);
    move({330, 330});
    const QString folder = QDir(TestUtil::binDir()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    QCoreApplication::processEvents();
    const QImage scheme = window.grab().toImage();
    // The grid, the band's dots and the marks are there.
    EXPECT_EQ(scheme.pixelColor(400, 50), QColor(128, 128, 128));
    EXPECT_TRUE(scheme.save(QDir(folder).filePath(QStringLiteral("scheme_edit.png"))));
    EXPECT_TRUE(stencil->grab().toImage().save(QDir(folder).filePath(QStringLiteral("stencil.png"))));
    release({330, 330});
    stencil->hide();
    ResetConfigRootForTests();
}
} // namespace
