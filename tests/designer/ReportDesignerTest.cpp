/*
 * Tests the report designer window on a copy of the demo's daily summary template, with hours read
 * from a SQLite ReportDb built from the demo plant. Helper functions imitate the user: drop sends
 * the enter, move and drop events of a drag, mouseDrag sends a press, four moves and a release,
 * and dragOf takes the mime data that dragging a data-tree field would carry. Positions are
 * checked in the objects' own units, tenths of a millimetre, and tests also check the undo stack's
 * steps, saved files and the PDF text given by pdftotext. Modal flows are handled by a TMsgBox
 * answerer or by QTimer::singleShot callbacks, which run inside the modal loop.
 */
#include "ReportFixture.h"

#include "TConvPlant.h"
#include "TDataModuleReports.h"
#include "TFormReportDesigner.h"
#include "TFrameReportPage.h"
#include "TFrameSrConfig.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TReportContext.h"
#include "TRptBand.h"
#include "TRptExport.h"
#include "TRptObject.h"
#include "TRptObjectCollection.h"
#include "TRptPage.h"
#include "TRptPreview.h"
#include "TRptReport.h"
#include "TRptText.h"
#include "TSrValueListEditor.h"
#include "TTreeReportData.h"
#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace DbTest;
using namespace ReportTest;

namespace {
// The demo project in the source tree provides plant.xml and the templates under Rpt.
QString demoFolder()
{
    return TestUtil::sourceDir() + QStringLiteral("/examples/demo/Project");
}

// The daily summary of the demo over two days of the fixture, as text of its PDF.
QString pdfText(ReportDb &db, const TRptReport &report, const QString &folder)
{
    // The interval runs from 1 March 08:00 to 3 March 00:00, which covers the demo hours the
    // fixture adds; the context is shared, so this also changes later builds on the same db.
    TReportContext &c = db.Context();
    c.IntervalStart = At(2026, 3, 1, 8);
    c.IntervalEnd = At(2026, 3, 3, 0);
    c.IntervalCaption = QStringLiteral("Сутки");
    TRptPrepared prepared;
    db.Run([&] { prepared = TDataModuleReports::Build(report, c); });
    const QString pdf = QDir(folder).filePath(QStringLiteral("render.pdf"));
    // ToPdf returns an empty string on success, otherwise the error text.
    EXPECT_EQ(TRptExport::ToPdf(prepared, pdf), QString());
    QProcess text;
    // -layout keeps columns in place and "-" sends the text to standard output, so two renders can
    // be compared as plain strings.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // If pdftotext cannot start or does not finish within 60 s, the result is empty and the caller
    // skips the test.
    if (!text.waitForFinished(60000))
        return QString();
    QFile::remove(pdf);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Returns the first master-data band bound to dataSet, or -1 when no band matches.
int masterBand(const TFrameReportPage &page, const QString &dataSet)
{
    for (int i = 0; i < page.BandCount(); ++i)
        if (page.Band(i)->BandType() == TRptBand::btMasterData && page.Band(i)->DataSet() == dataSet)
            return i;
    return -1;
}

// What dragging an entry of the data tree carries.
QMimeData *dragOf(TTreeReportData *tree, const QString &dataSet, const QString &field)
{
    // A field name can appear under several data sets, so only the item whose parent node is
    // dataSet counts; the caller owns the returned mime data, and nullptr means no match.
    const auto found = tree->findItems(field, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem *item : found) {
        if (item->parent() && item->parent()->text(0) == dataSet) {
            tree->setCurrentItem(item);
            return tree->model()->mimeData({tree->currentIndex()});
        }
    }
    return nullptr;
}

void drop(QWidget *target, QMimeData *mime, const QPoint &pos)
{
    // Each of the three events must be accepted. A failed ASSERT here returns only from this
    // helper, and the calling test goes on with the failure recorded.
    QDragEnterEvent enter(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent dropEvent(pos, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
    ASSERT_TRUE(dropEvent.isAccepted());
}

// A drag with the left button held: press, moves in small steps, release.
void mouseDrag(QWidget *target, const QPoint &from, const QPoint &to)
{
    // Four moves lead from press to release, so the widget sees a drag in progress and not a jump.
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 4; ++step) {
        // QPoint division rounds, so for 21 px across the moves fall at +5, +11, +16 and +21.
        const QPoint pos = from + (to - from) * step / 4;
        // The event reports the left button as held in the buttons mask while the button that
        // changed is NoButton, as a move event should.
        QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

QRect boundsOf(const TRptObject *o)
{
    // The object's geometry in its own units, tenths of a millimetre, not screen pixels.
    return QRect(o->Left(), o->Top(), o->Width(), o->Height());
}

// Members are built in declaration order, so root and dir exist before db and file use dir's path.
struct DesignerFixture
{
    ConfigRoot root; // the module keeps its settings there
    QTemporaryDir dir;
    // Reports run against a SQLite database under the temporary folder, built from the demo plant.
    ReportDb db{Backend::SQLite, dir.path(), demoFolder() + QStringLiteral("/plant.xml")};
    TDataModuleReports reports;
    QString file = dir.filePath(QStringLiteral("Сутки.fr3"));

    DesignerFixture()
    {
        // The module and the database share one plant object, so the data tree and the reports see
        // the same conveyors.
        db.AddDemoHours();
        reports.Plant = &db.Plant();
        EXPECT_TRUE(QFile::copy(demoFolder() + QStringLiteral("/Rpt/Сутки.fr3"), file));
        // QFile::copy takes over the source's permissions, so owner read and write are set here to
        // let Save overwrite the copy.
        QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
};
} // namespace

TEST(ReportDesigner, FieldFromTheTreeMovedResizedUndoneSavedAndReloadedRendersTheSame)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    designer.SetDesignData(f.reports.DesignData());
    // OpenFile returns an empty string on success and the error text otherwise.
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    // The pixel arithmetic below counts at 0.4 pixels per tenth of a millimetre.
    designer.PagePanel->SetScale(0.4);
    // A render before any edit is the baseline; an empty result means pdftotext is not available.
    const QString original = pdfText(f.db, *designer.Report(), f.dir.path());
    if (original.isEmpty())
        GTEST_SKIP() << "pdftotext is unavailable";

    TFrameReportPage *page = designer.PagePanel;
    const int band = masterBand(*page, QStringLiteral("Сутки"));
    ASSERT_GE(band, 0);
    // The new object is expected at index before, at the end of the band's collection.
    const int before = page->Band(band)->Objects()->Count();
    const QRect body = page->BandRect(band);
    QMimeData *mime = dragOf(designer.TreeData, QStringLiteral("Сутки"), QStringLiteral("SUMM_1"));
    ASSERT_NE(mime, nullptr);
    // Dropping does not take ownership of the mime data, so the test frees it.
    const std::unique_ptr<QMimeData> owned(mime);
    // Somewhere off the grid: the text lands on the nearest grid point.
    drop(page, mime, body.topLeft() + QPoint(43, 1));
    // One drop adds exactly one object to the band under the point.
    ASSERT_EQ(page->Band(band)->Objects()->Count(), before + 1);
    TRptObject *added = page->Band(band)->Objects()->ObjectAt(before);
    auto *text = dynamic_cast<TRptText *>(added);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), QStringLiteral("[Сутки.\"SUMM_1\"]"));
    // The dropped object becomes the selection on its own.
    EXPECT_EQ(page->SelectedObjects(), QList<int>{before});
    const int step = page->GridStep();
    // The grid step is 25 tenths (2.5 mm); both coordinates are snapped to it.
    EXPECT_EQ(text->Left() % step, 0);
    EXPECT_EQ(text->Top() % step, 0);
    EXPECT_EQ(text->Left(), 100); // 43 px at 0.4 px per tenth: 107.5, on the 2.5 mm grid 100
    // Dropping from the tree is a single undo step and marks the form modified.
    EXPECT_EQ(designer.UndoStack->count(), 1);
    EXPECT_TRUE(designer.IsModified());
    // Kept to check that undoing the move returns exactly here.
    const QRect dropped = boundsOf(text);

    // Moved right by 21 px (52.5 tenths): to the nearest grid point, 50 tenths on.
    const QPoint center = page->ObjectRect(band, before).center();
    // The drag starts at the object's centre, so it moves the object instead of grabbing a resize
    // handle.
    mouseDrag(page, center, center + QPoint(21, 0));
    text = dynamic_cast<TRptText *>(page->Band(band)->Objects()->ObjectAt(before));
    const QRect moved = boundsOf(text);
    // The move shows in Left only, by 50 tenths, two grid steps.
    EXPECT_EQ(moved, dropped.translated(50, 0));
    // Resized at the handle: 30 px wider (75 tenths, on the grid).
    const QPoint corner = page->ObjectRect(band, before).bottomRight();
    mouseDrag(page, corner, corner + QPoint(30, 0));
    text = dynamic_cast<TRptText *>(page->Band(band)->Objects()->ObjectAt(before));
    const QRect resized = boundsOf(text);
    EXPECT_EQ(resized.topLeft(), moved.topLeft());
    EXPECT_EQ(resized.width(), moved.width() + 75);
    // Three steps: the drop, the move and the resize.
    EXPECT_EQ(designer.UndoStack->count(), 3);

    // Undo restores each step exactly, redo brings them back.
    designer.UndoStack->undo();
    // Each undo takes back one step: first the resize, then the move.
    EXPECT_EQ(boundsOf(page->Band(band)->Objects()->ObjectAt(before)), moved);
    designer.UndoStack->undo();
    EXPECT_EQ(boundsOf(page->Band(band)->Objects()->ObjectAt(before)), dropped);
    designer.UndoStack->undo();
    EXPECT_EQ(page->Band(band)->Objects()->Count(), before);
    // With the stack back to where it was opened, the form counts as unmodified again.
    EXPECT_FALSE(designer.IsModified());
    // After three redos the text is back and has the resized bounds.
    for (int i = 0; i < 3; ++i)
        designer.UndoStack->redo();
    ASSERT_EQ(page->Band(band)->Objects()->Count(), before + 1);
    EXPECT_EQ(boundsOf(page->Band(band)->Objects()->ObjectAt(before)), resized);

    // The edited template must render differently, otherwise the reload check below would prove
    // nothing.
    const QString edited = pdfText(f.db, *designer.Report(), f.dir.path());
    EXPECT_NE(edited, original);
    // templateSaved must fire once, with the path of the template file.
    QStringList saved;
    QObject::connect(&designer, &TFormReportDesigner::templateSaved,
                     [&saved](const QString &p) { saved << p; });
    ASSERT_TRUE(designer.Save());
    EXPECT_EQ(saved, QStringList{f.file});
    EXPECT_FALSE(designer.IsModified());

    // A plain TRptReport loaded from the saved file must render the same text as the edited one in
    // the designer.
    TRptReport reloaded;
    ASSERT_EQ(reloaded.LoadFromFile(f.file), QString());
    EXPECT_EQ(pdfText(f.db, reloaded, f.dir.path()), edited);
    // A second designer that opens the file finds the text at the same band and index with the
    // same bounds.
    TFormReportDesigner second;
    ASSERT_EQ(second.OpenFile(f.file), QString());
    const TRptObject *again = second.PagePanel->Band(band)->Objects()->ObjectAt(before);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(boundsOf(again), resized);

    // The designer on the demo's daily summary, for the eye (QUARVEL_SCREENSHOTS names the folder).
    const QString shots = qEnvironmentVariable("QUARVEL_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        designer.resize(1280, 800);
        QTest::qWait(200);
        EXPECT_TRUE(designer.grab().save(QDir(shots).filePath(QStringLiteral("report-designer.png"))));
    }
}

TEST(ReportDesigner, EditingCommandsEachMakeOneUndoStep)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    TFrameReportPage *page = designer.PagePanel;
    const int band = masterBand(*page, QStringLiteral("Сутки"));
    ASSERT_GE(band, 0);
    TRptObjectCollection *objects = page->Band(band)->Objects();
    const int count = objects->Count();
    ASSERT_GE(count, 2);

    // Objects 0 and 1 of the band are copied and pasted as one step; the copies are added at the
    // end of the band.
    page->Select(band, {0, 1});
    designer.CopySelected();
    designer.Paste();
    ASSERT_EQ(objects->Count(), count + 2);
    EXPECT_EQ(page->SelectedObjects(), (QList<int>{count, count + 1}));
    // Pasted copies are offset one grid step to the right and get names of their own.
    EXPECT_EQ(objects->ObjectAt(count)->Left(), objects->ObjectAt(0)->Left() + page->GridStep());
    EXPECT_NE(objects->ObjectAt(count)->Name(), objects->ObjectAt(0)->Name());
    EXPECT_EQ(dynamic_cast<TRptText *>(objects->ObjectAt(count))->Text(),
              dynamic_cast<TRptText *>(objects->ObjectAt(0))->Text());

    // Setters change the object without an undo step; Commit records the change as one step.
    objects->ObjectAt(count + 1)->SetTop(objects->ObjectAt(count)->Top() + 25);
    designer.Commit(QStringLiteral("Свойство"));
    // Aligning tops gives the second copy the first copy's top.
    designer.AlignSelected(TFormReportDesigner::alTop);
    EXPECT_EQ(objects->ObjectAt(count + 1)->Top(), objects->ObjectAt(count)->Top());
    // Width and left differ before the next two commands, so each of them has something to change.
    objects->ObjectAt(count + 1)->SetWidth(objects->ObjectAt(count)->Width() + 130);
    objects->ObjectAt(count + 1)->SetLeft(objects->ObjectAt(count)->Left() + 50);
    designer.Commit(QStringLiteral("Свойство"));
    // After same width, the right edges still differ by 50 tenths; aligning right moves the second
    // copy to close that gap.
    designer.AlignSelected(TFormReportDesigner::alSameWidth);
    EXPECT_EQ(objects->ObjectAt(count + 1)->Width(), objects->ObjectAt(count)->Width());
    designer.AlignSelected(TFormReportDesigner::alRight);
    EXPECT_EQ(objects->ObjectAt(count + 1)->Left() + objects->ObjectAt(count + 1)->Width(),
              objects->ObjectAt(count)->Left() + objects->ObjectAt(count)->Width());

    // Deleting the selection removes both copies and brings the count back to the start.
    designer.DeleteSelected();
    EXPECT_EQ(objects->Count(), count);
    const int bands = page->BandCount();
    // Selecting the band alone makes the new band go right after it, at index band + 1.
    page->Select(band);
    TRptBand *added = designer.AddBand(TRptBand::btMasterData);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(page->BandCount(), bands + 1);
    EXPECT_EQ(page->Band(band + 1), added);
    // The new master-data band gets the next free name, MasterData2.
    EXPECT_EQ(added->Name(), QStringLiteral("MasterData2"));
    // Deleting the selected band removes the band just added, so the band count returns.
    designer.DeleteSelectedBand();
    EXPECT_EQ(page->BandCount(), bands);
    // paste, top edit, top, width edit, same width, right, delete, band added, band deleted; a command that
    // changes nothing makes no step
    QStringList steps;
    for (int i = 0; i < designer.UndoStack->count(); ++i)
        steps << designer.UndoStack->text(i);
    // The expected nine steps are listed in the comment above; on failure the step texts are
    // printed.
    EXPECT_EQ(designer.UndoStack->count(), 9) << steps.join('|').toStdString();
    while (designer.UndoStack->canUndo())
        designer.UndoStack->undo();
    EXPECT_FALSE(designer.IsModified());
    TRptReport original;
    ASSERT_EQ(original.LoadFromFile(f.file), QString());
    const QString copy = f.dir.filePath(QStringLiteral("copy.fr3"));
    // SaveAs writes the fully undone report to a second file to compare with the untouched
    // original.
    ASSERT_TRUE(designer.SaveAs(copy));
    QFile a(f.file), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()); // everything undone: the very same file
}

TEST(ReportDesigner, ArrowKeysNudgeTheSelectionOneUndoStepPerPress)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    TFrameReportPage *page = designer.PagePanel;
    const int band = masterBand(*page, QStringLiteral("Сутки"));
    ASSERT_GE(band, 0);
    TRptObjectCollection *objects = page->Band(band)->Objects();
    ASSERT_GE(objects->Count(), 2);
    TRptObject *a = objects->ObjectAt(0);
    TRptObject *b = objects->ObjectAt(1);
    // Object a starts 40 tenths from the band's left edge and b at 500, both at the same top; one
    // Commit records the set-up.
    a->SetLeft(40);
    a->SetTop(30);
    b->SetLeft(500);
    b->SetTop(30);
    designer.Commit(QStringLiteral("Свойство"));
    // Steps are counted from here, after the set-up step.
    const int base = designer.UndoStack->count();
    // Both objects are selected and the page takes keyboard focus, so arrow keys go to the page.
    page->Select(band, {0, 1});
    page->setFocus();
    const int grid = page->GridStep();
    const int fine = TFrameReportPage::kFineStep;
    ASSERT_LT(fine, grid);

    // {key, Shift, expected move of both objects}; at the left edge the pair stops as a whole.
    const struct
    {
        Qt::Key key;
        bool shift;
        QPoint move;
    } presses[] = {
        {Qt::Key_Right, false, {grid, 0}}, {Qt::Key_Down, false, {0, grid}},
        {Qt::Key_Up, true, {0, -fine}},    {Qt::Key_Left, true, {-fine, 0}},
        {Qt::Key_Left, false, {-grid, 0}}, {Qt::Key_Left, false, {-grid, 0}},
        {Qt::Key_Left, false, {-10, 0}},
    };
    // With grid 25 and fine step 5, a's Left runs 40, 65, 65, 65, 60, 35, 10, and the last Left
    // press can move only 10 to reach 0, so b also moves only 10 and ends at 460.
    ASSERT_EQ(40 + grid - fine - 2 * grid, 10); // the last press finds the pair 1 mm from the edge
    // history[i] holds a's bounds before press i, which is what each undo below must restore.
    QList<QRect> history{boundsOf(a)};
    for (const auto &p : presses) {
        const QRect beforeA = boundsOf(a), beforeB = boundsOf(b);
        QTest::keyClick(page, p.key, p.shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(boundsOf(a), beforeA.translated(p.move)) << p.key;
        EXPECT_EQ(boundsOf(b), beforeB.translated(p.move)) << p.key;
        history << boundsOf(a);
    }
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(b->Left(), 460);
    // Each press is one undo step, seven in all.
    EXPECT_EQ(designer.UndoStack->count(), base + 7);
    // Steps from key presses carry the move text.
    EXPECT_EQ(designer.UndoStack->text(base), QStringLiteral("Перемещение"));
    // At the edge a press moves nothing and records nothing.
    QTest::keyClick(page, Qt::Key_Left);
    EXPECT_EQ(a->Left(), 0);
    EXPECT_EQ(designer.UndoStack->count(), base + 7);
    // Each press is undone on its own.
    for (int i = 6; i >= 0; --i) {
        designer.UndoStack->undo();
        // Undoing press i puts the pair back where it was before that press.
        EXPECT_EQ(boundsOf(page->Band(band)->Objects()->ObjectAt(0)), history[i]) << i;
    }
    // Without objects selected the keys move nothing.
    page->Select(band);
    QTest::keyClick(page, Qt::Key_Right);
    // index() is checked, not count(), because after the undos the count stays at base + 7; a new
    // step here would move the index to base + 1.
    EXPECT_EQ(designer.UndoStack->index(), base);
}

TEST(ReportDesigner, BandHeightsReadInMillimetres)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    TFrameReportPage *page = designer.PagePanel;
    // Heights in tenths are shown in millimetres with a decimal comma: 125 shows as 12,5 and 3 as
    // 0,3.
    const std::pair<int, const char *> heights[] = {
        {60, "6 мм"}, {125, "12,5 мм"}, {0, "0 мм"}, {3, "0,3 мм"}};
    for (const auto &[tenths, text] : heights) {
        page->Band(0)->SetHeight(tenths);
        EXPECT_EQ(page->BandHeightText(0), QString::fromUtf8(text));
    }

    // The property grid names the units the values are kept in, not the font's pixels.
    const TSrValueListEditor *grid = designer.FrameProps->Editor;
    // With the band selected, the grid's Height row is labelled in tenths of a millimetre, and its
    // hint says so in words.
    page->Select(0);
    int row = grid->RowOf(QStringLiteral("Height"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->KeyTextAt(row), QStringLiteral("Высота, 0,1 мм"));
    EXPECT_TRUE(grid->GetPropHint(row).contains(QStringLiteral("десятых долях миллиметра")))
        << grid->GetPropHint(row).toStdString();
    // With a text object selected, the four geometry rows also end in the same unit label.
    page->Select(masterBand(*page, QStringLiteral("Сутки")), {0});
    ASSERT_NE(dynamic_cast<TRptText *>(page->SelectedItems().value(0)), nullptr);
    for (const char *name : {"Left", "Top", "Width", "Height"}) {
        row = grid->RowOf(QString::fromLatin1(name));
        ASSERT_GE(row, 0) << name;
        EXPECT_TRUE(grid->KeyTextAt(row).endsWith(QStringLiteral(", 0,1 мм"))) << name;
    }
}

TEST(ReportDesigner, FailedSaveSaysWhyAndClosingWithChangesAsks)
{
    DesignerFixture f;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    // The answerer records each message text and returns answer by reference, so setting answer
    // later changes the reply to the next box.
    TMsgBox::setAnswerer([&](const TMsgBox::Request &r) {
        boxes << r.text;
        return answer;
    });
    {
        TFormReportDesigner designer;
        ASSERT_EQ(designer.OpenFile(f.file), QString());
        designer.show();
        designer.PagePanel->Band(0)->SetHeight(designer.PagePanel->Band(0)->Height() + 50);
        designer.Commit(QStringLiteral("Высота бэнда"));
        ASSERT_TRUE(designer.IsModified());

        // A folder that does not exist: the reason is shown, nothing counts as saved.
        EXPECT_FALSE(designer.SaveAs(f.dir.filePath(QStringLiteral("нет/Сутки.fr3"))));
        // A failed SaveAs shows one box whose text goes on past the fixed prefix with the reason,
        // keeps the form modified and keeps the old file name.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Форма не сохранена:\n")))
            << boxes.first().toStdString();
        EXPECT_GT(boxes.first().size(), QStringLiteral("Форма не сохранена:\n").size());
        EXPECT_TRUE(designer.IsModified());
        EXPECT_EQ(designer.FileName(), f.file);

        boxes.clear();
        // Closing with changes asks whether to save them; Cancel leaves the window open.
        designer.reject(); // Cancel: stays open
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Сохранить изменения формы?")});
        EXPECT_TRUE(designer.isVisible());
        // Yes saves to the current file, then closes, so the window hides and the form is clean.
        answer = QMessageBox::Yes; // saved, then closed
        designer.reject();
        EXPECT_FALSE(designer.isVisible());
        EXPECT_FALSE(designer.IsModified());
    }
    // The saved band 0 is 50 tenths taller than in the demo's template.
    TRptReport saved;
    ASSERT_EQ(saved.LoadFromFile(f.file), QString());
    TRptReport demo;
    ASSERT_EQ(demo.LoadFromFile(demoFolder() + QStringLiteral("/Rpt/Сутки.fr3")), QString());
    EXPECT_EQ(saved.Pages()->item(0)->Bands()->item(0)->Height(),
              demo.Pages()->item(0)->Bands()->item(0)->Height() + 50);
    {
        // No: closes and leaves the file alone.
        TFormReportDesigner designer;
        // A second designer on the saved file changes the height to 10 and is closed with No.
        ASSERT_EQ(designer.OpenFile(f.file), QString());
        designer.show();
        designer.PagePanel->Band(0)->SetHeight(10);
        designer.Commit(QStringLiteral("Высота бэнда"));
        answer = QMessageBox::No;
        designer.reject();
        EXPECT_FALSE(designer.isVisible());
    }
    // The file still holds the +50 height, so No closed the window without writing.
    ASSERT_EQ(saved.LoadFromFile(f.file), QString());
    EXPECT_EQ(saved.Pages()->item(0)->Bands()->item(0)->Height(),
              demo.Pages()->item(0)->Bands()->item(0)->Height() + 50);
    TMsgBox::setAnswerer({});
}

TEST(ReportDesigner, FormEditorButtonOpensTheDesignerOnlyWithTheRightAndNewTemplatesAreListed)
{
    DesignerFixture f;
    // Templates are listed from Project/Rpt under the config root, so the copy goes there.
    const QString rpt = f.root.file(QStringLiteral("Project/Rpt"));
    QDir().mkpath(rpt);
    ASSERT_TRUE(QFile::copy(f.file, rpt + QStringLiteral("/Сутки.fr3")));
    QStringList boxes;
    TMsgBox::setAnswerer([&boxes](const TMsgBox::Request &r) {
        boxes << r.text;
        return QMessageBox::No;
    });
    TMainConfig config;
    f.reports.MainConfig = &config;
    // ListTemplates gives template names without the .fr3 extension.
    EXPECT_EQ(f.reports.ListTemplates(), QStringList{QStringLiteral("Сутки")});
    f.reports.TemplateIndex = 0;
    f.reports.IntervalStart = At(2026, 3, 1, 8);
    f.reports.IntervalEnd = At(2026, 3, 3, 0);
    // With no rights the button only shows the refusal box and opens no designer.
    config.SetCurrentRights(0);
    f.reports.ButtonFormEdit1Click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Редактирование форм недоступно")});

    boxes.clear();
    // This right bit lets the button open the designer.
    config.SetCurrentRights(1u << 1);
    int changed = 0;
    QObject::connect(&f.reports, &TDataModuleReports::templatesChanged, [&changed] { ++changed; });
    bool opened = false;
    // A zero-time timer fires once the designer's modal loop is running, so the checks run with
    // the window open.
    QTimer::singleShot(0, [&] {
        // The designer is looked for as the active modal widget first, then among the visible
        // top-level windows.
        auto *designer = qobject_cast<TFormReportDesigner *>(QApplication::activeModalWidget());
        if (!designer) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TFormReportDesigner *>(w); d && d->isVisible())
                    designer = d;
        }
        ASSERT_NE(designer, nullptr);
        // opened records that the callback found the designer, since a failure inside the callback
        // does not stop the outer test.
        opened = true;
        EXPECT_EQ(designer->FileName(), rpt + QStringLiteral("/Сутки.fr3"));
        EXPECT_FALSE(
            designer->TreeData->findItems(QStringLiteral("SUMM_1"), Qt::MatchExactly | Qt::MatchRecursive)
                .isEmpty());
        // The preview renders the template as it stands with the current data.
        int previewPages = -1;
        // The connection may be opened first: wait for the preview window itself.
        QTimer poll;
        // Every 20 ms the timer looks for the preview window; it reads the page count and closes
        // the window, so the wait below can end.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(w);
                if (dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Просмотр")) {
                    poll.stop();
                    if (auto *preview = dialog->findChild<TRptPreview *>())
                        previewPages = preview->PageCount();
                    dialog->reject();
                    return;
                }
            }
        });
        poll.start(20);
        ASSERT_TRUE(designer->ActionPreview->isEnabled());
        // The preview action must be enabled for a template opened from the module.
        designer->ActionPreview->trigger();
        // The report's rows are read off the GUI thread: the preview comes when they are there.
        EXPECT_TRUE(TestUtil::waitFor([&] { return previewPages != -1; }, 20000));
        EXPECT_EQ(previewPages, 1);
        // A new template from scratch, saved beside the others.
        designer->NewReport();
        // NewReport starts an empty form; a text bound to Enterprise goes at the top-left of band
        // 0 and becomes one step.
        TFrameReportPage *page = designer->PagePanel;
        page->AddText(0, page->BandRect(0).topLeft(), QStringLiteral("[Enterprise]"));
        designer->Commit(QStringLiteral("Поле из данных"));
        EXPECT_TRUE(designer->SaveAs(rpt + QStringLiteral("/Новый.fr3")));
        // Closing after SaveAs leaves no unsaved changes, so no question box appears and boxes
        // stays empty.
        designer->reject();
    });
    // The button returns only after the designer closes, and by then the callback has run.
    f.reports.ButtonFormEdit1Click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    // Saving a new template inside the folder makes the module send templatesChanged once.
    EXPECT_EQ(changed, 1);
    QStringList names = f.reports.ListTemplates();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Новый"), QStringLiteral("Сутки")}));
    TMsgBox::setAnswerer({});
}

TEST(ReportDesigner, AfterSaveAsTheHighlightThePreviewAndTheNextDesignerNameTheSavedTemplate)
{
    DesignerFixture f;
    const QString rpt = f.root.file(QStringLiteral("Project/Rpt"));
    QDir().mkpath(rpt);
    // The three demo templates are copied into the project folder the module lists from.
    for (const char *name : {"Детализация", "Сводка", "Сутки"})
        ASSERT_TRUE(QFile::copy(demoFolder() + QStringLiteral("/Rpt/%1.fr3").arg(QString::fromUtf8(name)),
                                rpt + QStringLiteral("/%1.fr3").arg(QString::fromUtf8(name))));
    // Every question box is answered No.
    TMsgBox::setAnswerer([](const TMsgBox::Request &) { return QMessageBox::No; });
    TMainConfig config;
    config.SetCurrentRights(1u << 1);
    QListWidget list;
    QWidget panel;
    f.reports.MainConfig = &config;
    f.reports.PreviewPanel = &panel;
    // Filling the list widget lets the test check which row the module highlights after a save.
    f.reports.ListTemplates(&list);
    f.reports.TemplateIndex =
        static_cast<int>(f.reports.ListTemplates(&list).indexOf(QStringLiteral("Детализация")));
    list.setCurrentRow(f.reports.TemplateIndex);
    f.reports.IntervalStart = At(2026, 3, 1, 8);
    f.reports.IntervalEnd = At(2026, 3, 2, 8);

    // Each run saves the template under a new name, and the next run must open what the last one saved.
    QString expectedOpen = rpt + QStringLiteral("/Детализация.fr3");
    // Each pass saves under a new name; the first opens Детализация and saves Копия, the second
    // opens Копия and saves Ещё копия.
    for (const char *saveAs : {"Копия", "Ещё копия"}) {
        const QString target = rpt + QStringLiteral("/%1.fr3").arg(QString::fromUtf8(saveAs));
        QString opened;
        // The callback runs inside the designer's modal loop: it changes the title so the next
        // preview shows which file it came from, then saves under the new name and closes.
        QTimer::singleShot(0, [&] {
            TFormReportDesigner *designer = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TFormReportDesigner *>(w); d && d->isVisible())
                    designer = d;
            ASSERT_NE(designer, nullptr);
            opened = designer->FileName();
            designer->Report()->SetTitle(QString::fromUtf8(saveAs));
            designer->Commit(QStringLiteral("Заголовок"));
            EXPECT_TRUE(designer->SaveAs(target));
            designer->reject();
        });
        f.reports.ButtonFormEdit1Click();
        // Paths are compared in canonical form because the same file can be reached by paths that
        // differ in text.
        EXPECT_EQ(QFileInfo(opened).canonicalFilePath(), QFileInfo(expectedOpen).canonicalFilePath())
            << saveAs;
        // After Save As the list highlights the new name, and TemplateIndex points at the saved
        // file.
        ASSERT_NE(list.currentItem(), nullptr);
        EXPECT_EQ(list.currentItem()->text(), QString::fromUtf8(saveAs));
        EXPECT_EQ(QFileInfo(f.reports.TemplateFile(f.reports.TemplateIndex)).canonicalFilePath(),
                  QFileInfo(target).canonicalFilePath());
        // The report is shown again once the connection is there.
        EXPECT_TRUE(TestUtil::waitFor(
            [&] {
                return f.reports.Preview() &&
                       f.reports.Preview()->Report().title == QString::fromUtf8(saveAs);
            },
            10000))
            << saveAs;
        expectedOpen = target;
    }
    TMsgBox::setAnswerer({});
}

TEST(ReportDesigner, PalettePlacesEachObjectByClickOrDropAsOneUndoStep)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    TFrameReportPage *page = designer.PagePanel;
    const int band = masterBand(*page, QStringLiteral("Сутки"));
    ASSERT_GE(band, 0);
    // Each palette action, with the name its drag carries and the class of the object it creates.
    const struct
    {
        QAction *action;
        const char *label, *className;
    } kinds[] = {{designer.ActionAddText, "text", "TRptText"},
                 {designer.ActionAddLine, "line", "TRptLine"},
                 {designer.ActionAddPicture, "picture", "TRptPicture"},
                 {designer.ActionAddCross, "cross", "TRptCross"}};
    for (const auto &k : kinds) {
        ASSERT_NE(k.action, nullptr) << k.label;
        EXPECT_TRUE(designer.ToolBarObjects->isVisible());
        // Chosen, then a click on the band: the object lands there, the choice is done.
        int count = page->Band(band)->Objects()->Count();
        const int steps = designer.UndoStack->count();
        // Triggering the action checks it and waits for a click on a band.
        k.action->trigger();
        EXPECT_TRUE(k.action->isChecked());
        // The click lands 60 px right of the band's top-left, inside the band.
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier,
                          page->BandRect(band).topLeft() + QPoint(60, 4));
        ASSERT_EQ(page->Band(band)->Objects()->Count(), count + 1) << k.label;
        EXPECT_EQ(page->Band(band)->Objects()->ObjectAt(count)->className(),
                  QString::fromLatin1(k.className));
        EXPECT_EQ(page->SelectedObjects(), QList<int>{count});
        // Placing the object clears the choice, so the next click selects again instead of
        // placing.
        EXPECT_FALSE(k.action->isChecked());
        EXPECT_EQ(designer.UndoStack->count(), steps + 1);
        // Dragged from the palette and dropped.
        count = page->Band(band)->Objects()->Count();
        auto *mime = new QMimeData;
        // The palette's mime type carries the kind's label as its bytes.
        mime->setData(TFrameReportPage::PaletteMimeType(), QByteArray(k.label));
        // The test keeps ownership of the mime data, as in the drop from the tree.
        const std::unique_ptr<QMimeData> owned(mime);
        drop(page, mime, page->BandRect(band).topLeft() + QPoint(120, 4));
        ASSERT_EQ(page->Band(band)->Objects()->Count(), count + 1) << k.label;
        EXPECT_EQ(page->Band(band)->Objects()->ObjectAt(count)->className(),
                  QString::fromLatin1(k.className));
        EXPECT_EQ(designer.UndoStack->count(), steps + 2);
    }
    // A choice given up: a click outside every band places nothing.
    const int total = page->Band(band)->Objects()->Count();
    // Choosing text and then clicking at (2, 2), outside every band, cancels the choice and places
    // nothing.
    designer.ActionAddText->trigger();
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(designer.ActionAddText->isChecked());
    EXPECT_EQ(page->Band(band)->Objects()->Count(), total);
}

TEST(ReportDesigner, OpensFittedToTheWidthZoomsInStepsAndEveryToolFitsTheWindow)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    designer.SetDesignData(f.reports.DesignData());
    // The widest demo form: the hourly detail on a landscape sheet, its title centred on it.
    ASSERT_EQ(designer.OpenFile(demoFolder() + QStringLiteral("/Rpt/Детализация.fr3")), QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    // Lets queued events run so the fit-to-width layout is done before sizes are read.
    QTest::qWait(50);
    TFrameReportPage *page = designer.PagePanel;
    // On opening, the page fits the viewport's width: no horizontal scroll bar, and the centred
    // title lies fully inside.
    const QRect visible = designer.ScrollBoxPage->viewport()->rect();
    EXPECT_LE(page->width(), visible.width());
    EXPECT_FALSE(designer.ScrollBoxPage->horizontalScrollBar()->isVisible());
    const QRect title = page->ObjectRect(0, 0);
    EXPECT_TRUE(visible.contains(title)) << title.x() << "+" << title.width() << " in " << visible.width();

    // From 100 % one step in gives 125 and two steps out give 75, so each step here is 25 points.
    designer.ZoomActualSize();
    EXPECT_EQ(designer.ZoomPercent(), 100);
    EXPECT_EQ(designer.LabelZoom->text().trimmed(), QStringLiteral("100 %"));
    designer.ZoomIn();
    EXPECT_EQ(designer.ZoomPercent(), 125);
    designer.ZoomOut();
    designer.ZoomOut();
    EXPECT_EQ(designer.ZoomPercent(), 75);
    // Fitting to the width again brings the page back inside the viewport.
    designer.ZoomFitWidth();
    EXPECT_LE(page->width(), designer.ScrollBoxPage->viewport()->width());

    // At the window's default size no tool falls into an overflow menu.
    for (QToolBar *bar : {designer.ToolBarMain, designer.ToolBarObjects})
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            // An action pushed into the toolbar's overflow has a hidden widget, so each visible
            // widget means the tool is on the bar itself.
            QWidget *w = bar->widgetForAction(a);
            ASSERT_NE(w, nullptr) << a->text().toStdString();
            EXPECT_TRUE(w->isVisible()) << "in the overflow: " << a->text().toStdString();
        }
    // Both trees show their names whole (the object tree scrolls rather than cut one), and the data
    // tree's pane is as wide as its names.
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(designer.TreeData), designer.FrameProps->TreeView}) {
        // Expanding all nodes makes the column's size hint cover every name, including nested
        // ones.
        tree->expandAll();
        // QTreeView's sizeHintForColumn is protected, so the call goes through the public
        // QAbstractItemView one and still reaches the tree's override.
        EXPECT_GE(tree->header()->sectionSize(0),
                  static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0))
            << tree->objectName().toStdString();
        EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    }
    // The data tree's pane is at least as wide as its longest name.
    EXPECT_GE(designer.TreeData->viewport()->width(),
              static_cast<QAbstractItemView *>(designer.TreeData)->sizeHintForColumn(0));
}

TEST(ReportDesigner, PropertyGridNamesColoursAlignmentsAndFrameSidesInRussian)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    designer.show();
    TFrameReportPage *page = designer.PagePanel;
    const int band = masterBand(*page, QStringLiteral("Сутки"));
    ASSERT_GE(band, 0);
    auto *text = dynamic_cast<TRptText *>(page->Band(band)->Objects()->ObjectAt(0));
    ASSERT_NE(text, nullptr);
    // Left and right frame sides, centred text and frame colour 0 are set directly, then the
    // object is selected so the grid shows them.
    text->SetFrame((1u << TRptText::ftLeft) | (1u << TRptText::ftRight));
    text->SetHAlign(TRptText::haCenter);
    text->SetFrameColor(0);
    page->Select(band, {0});
    TSrValueListEditor *grid = designer.FrameProps->Editor;
    // Frame sides are listed by their Russian names, joined with commas.
    EXPECT_EQ(grid->ValueAt(grid->RowOf(QStringLiteral("Frame"))),
              QStringLiteral("Линия слева,Линия справа"));
    EXPECT_EQ(grid->ValueAt(grid->RowOf(QStringLiteral("HAlign"))), QStringLiteral("По центру"));
    EXPECT_EQ(grid->ValueAt(grid->RowOf(QStringLiteral("FrameColor"))), QStringLiteral("Чёрный"));
    EXPECT_TRUE(grid->ItemPropAt(grid->RowOf(QStringLiteral("FrameColor")))
                    .PickList.contains(QStringLiteral("Красный")));
    // The Russian texts are read back too.
    grid->DoOnValidate(grid->RowOf(QStringLiteral("FrameColor")), QStringLiteral("Красный"), true);
    // Validating a Russian colour name stores the matching colour value, and a list of side names
    // sets the matching frame bits.
    EXPECT_EQ(text->FrameColor(), 0x0000FF);
    grid->DoOnValidate(grid->RowOf(QStringLiteral("Frame")), QStringLiteral("Линия сверху,Линия снизу"),
                       true);
    EXPECT_EQ(text->Frame(), (1u << TRptText::ftTop) | (1u << TRptText::ftBottom));
}

TEST(ReportDesigner, ObjectsDraggedIntoAnotherBandMoveThereAsOneUndoStep)
{
    DesignerFixture f;
    TFormReportDesigner designer;
    ASSERT_EQ(designer.OpenFile(f.file), QString());
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));
    TFrameReportPage *page = designer.PagePanel;
    const int data = masterBand(*page, QStringLiteral("Сутки"));
    // The data band must not be band 0, so the drag really goes from the title band into another
    // band.
    ASSERT_GT(data, 0);
    const int title = 0;
    const int titleCount = page->Band(title)->Objects()->Count();
    const int dataCount = page->Band(data)->Objects()->Count();
    ASSERT_GT(titleCount, 0);
    const QString name = page->Band(title)->Objects()->ObjectAt(0)->Name();
    // The drag starts 3 px inside the object's top-left corner, so it grabs the object and not a
    // band edge.
    const QPoint from = page->ObjectRect(title, 0).topLeft() + QPoint(3, 3);
    const QPoint to(from.x(), page->BandRect(data).top() + 3);
    mouseDrag(page, from, to);
    EXPECT_EQ(page->Band(title)->Objects()->Count(), titleCount - 1);
    ASSERT_EQ(page->Band(data)->Objects()->Count(), dataCount + 1);
    // The moved object is appended last in the data band, keeps its name, and gets a Top that
    // places it inside that band.
    const TRptObject *moved = page->Band(data)->Objects()->ObjectAt(dataCount);
    EXPECT_EQ(moved->Name(), name);
    EXPECT_GE(moved->Top(), 0);
    EXPECT_LE(moved->Top() + moved->Height(), std::max(moved->Height(), page->Band(data)->Height()));
    // The band that received the object becomes the selected band.
    EXPECT_EQ(page->SelectedBand(), data);
    EXPECT_EQ(designer.UndoStack->count(), 1);
    // One undo puts the object back at index 0 of the title band and leaves the data band as it
    // was.
    designer.UndoStack->undo();
    EXPECT_EQ(page->Band(title)->Objects()->Count(), titleCount);
    EXPECT_EQ(page->Band(title)->Objects()->ObjectAt(0)->Name(), name);
    EXPECT_EQ(page->Band(data)->Objects()->Count(), dataCount);
}
