/*
 * Drives the conveyor database editor against a scratch database that the saver has filled. It
 * checks that a corrected hour is written, logged to the audit file and the program log, and keeps
 * its old check value so that it reads as altered. SetUp queues three hours and ticks the saver.
 * It then installs a message-box answerer that records each text, sets the rights, and builds the
 * form with a scripted password prompt, loading conveyor 3 on kDay. TearDown releases the form
 * before it removes the answerer and tears down the fixture. ConvDbEditor runs on every backend,
 * while ConvDbEditorRules runs on SQLite only.
 */
#include "SaverFixture.h"

#include "TChartReader.h"
#include "TClock.h"
#include "TFormConvDb.h"
#include "THourRow.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QApplication>
#include <QBrush>
#include <QDateEdit>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace DbTest;

namespace {
// The hour is the lowest byte of the key, so kYmdh7 + 1 is hour 8 of the same day.
constexpr int kYmdh7 = 402853639; // 15 March 2024, hour 7
const QDate kDay(2024, 3, 15);

// The editor on a scratch database holding two hours of conveyor 3 and one of conveyor 4 on kDay, the
// hours written by the saver with their check values. An operator with the database right is logged in.
class ConvDbEditor : public SaverFixture
{
protected:
    void SetUp() override
    {
        SaverFixture::SetUp();
        if (IsSkipped())
            return;
        // The values after the hour are Summ, FCounter, Worked and Stopped, as the row checks
        // below confirm. Conveyor 4 shares hour 7, so an update keyed by YMDH alone would change
        // it too.
        TStatQueues::EmitHour(MakeHour(3, 2024, 3, 15, 7, 10.125, 7000, 3000, 600));
        TStatQueues::EmitHour(MakeHour(3, 2024, 3, 15, 8, 20.25, 9000, 3100, 500));
        TStatQueues::EmitHour(MakeHour(4, 2024, 3, 15, 7, 1.5, 100, 10, 3590));
        // One tick makes the saver write the queued hours; the count check stops the test early if
        // the table stayed empty.
        Tick();
        ASSERT_EQ(Count("HOURSTAT"), 3);
        // Every box is answered Ok and its text kept in boxes, so tests can check what the
        // operator would see without a modal window.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            boxes << r.text;
            return QMessageBox::Ok;
        });
        config.SetCurrentRights(8);
        form = std::make_unique<TFormConvDb>(&config);
        // The name has a tab, but the audit line expects "Мастер смены" with a blank, so the tab
        // must not reach the tab-separated audit fields.
        form->SetOperatorName(QStringLiteral("Мастер\tсмены"));
        // Stands in for the password dialog: it counts each prompt and returns typed as accepted,
        // so a test only changes typed to act out a wrong password.
        form->AskPassword = [this](QString *password) {
            ++asked;
            *password = typed;
            return true;
        };
        form->EditConv->setText(QStringLiteral("3"));
        form->DateTimePicker1->setDate(kDay);
        form->ButtonRefreshClick();
        // Only conveyor 3's two hours are loaded; conveyor 4's row must not show up.
        ASSERT_EQ(form->TableConv->rowCount(), 2);
    }
    void TearDown() override
    {
        form.reset();
        TMsgBox::setAnswerer({});
        SaverFixture::TearDown();
    }

    // Edits through the model, as the grid would; the result is false when the model refuses the
    // text.
    bool Edit(int row, TConvDbTable::Column column, const QString &text)
    {
        return form->TableConv->setData(form->TableConv->index(row, column), text);
    }
    QStringList AuditLines() const
    {
        // Splits the audit file on newlines and drops empty pieces, so each correction counts as
        // one line.
        return QString::fromUtf8(TestUtil::readFile(ConfigPath(QString::fromLatin1(TFormConvDb::kAuditFile))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TMainConfig config;
    std::unique_ptr<TFormConvDb> form;
    QStringList boxes;
    // The password the prompt returns unless a test changes it; the form accepts it until the
    // settings name another one.
    QString typed = QStringLiteral("@dune");
    int asked = 0;
};

TEST_P(ConvDbEditor, CorrectionIsStoredAuditedAndLeavesTheChecksumUnmatched)
{
    // StoredRow gives the values as last read from the database, apart from any pending edit.
    const TConvDbTable::Row first = form->TableConv->StoredRow(0);
    EXPECT_EQ(first.dt, QDateTime(kDay, QTime(7, 59, 59)));
    EXPECT_EQ(first.ymdh, kYmdh7);
    EXPECT_EQ(form->TableConv->StoredRow(1).dt, QDateTime(kDay, QTime(8, 59, 59)));
    EXPECT_TRUE(first.ChecksumMatches());
    // The time column shows the day and month, two blanks, then the time of day.
    EXPECT_EQ(form->TableConv->index(0, TConvDbTable::ColDt).data().toString(),
              QStringLiteral("15.03  07:59:59"));

    // Both edits stay pending on row 0 until Post, which asks for the password once, writes the
    // row and ends editing.
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("12.5")));
    ASSERT_TRUE(Edit(0, TConvDbTable::ColStopped, QStringLiteral("450")));
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_FALSE(form->TableConv->Editing());

    const QList<HourRow> rows = HourRows(3, kYmdh7);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].summ, 12.5);
    EXPECT_EQ(rows[0].worked, 3000);
    EXPECT_EQ(rows[0].stopped, 450);
    EXPECT_EQ(rows[0].fcounter, 7000);
    // The check value is the saver's, over the old figures: the row now reads as altered.
    EXPECT_EQ(rows[0].checksum, first.checksum);
    THourStat corrected = MakeHour(3, 2024, 3, 15, 7, 12.5, 7000, 3000, 450).Stat;
    EXPECT_NE(static_cast<quint32>(rows[0].checksum), THourRow::Checksum(corrected));
    EXPECT_FALSE(form->TableConv->StoredRow(0).ChecksumMatches());
    // The grid paints the values of a row whose check value does not match in red.
    EXPECT_EQ(
        form->TableConv->index(0, TConvDbTable::ColSumm).data(Qt::ForegroundRole).value<QBrush>().color(),
        QColor(Qt::red));
    EXPECT_TRUE(form->TableConv->StoredRow(1).ChecksumMatches());
    // Conveyor 4 has the same key and stays unchanged, which shows that the update also filters on
    // CONV_ID.
    EXPECT_EQ(HourRows(4, kYmdh7)[0].summ, 1.5);
    // The chart of that day draws the corrected hour as altered (red), the other one as it was.
    std::vector<TConvProdData> bars;
    // The chart reader finds the same mismatch: bar 0 carries the new value but is marked not
    // valid.
    TChartReader::Read(m_scratch->check(), false, 3, SrDateTime::fromDate(kDay),
                       SrDateTime::fromDate(kDay.addDays(1)), bars);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].value, 12.5);
    EXPECT_FALSE(bars[0].valid);
    EXPECT_TRUE(bars[1].valid);

    const QStringList audit = AuditLines();
    ASSERT_EQ(audit.size(), 1);
    // The audit line is tab-separated: operator, conveyor, key, time, then each value as old->new,
    // with Worked listed even though it did not change.
    for (const char *part :
         {"\tМастер смены\t", "\tCONV_ID=3\t", "\tYMDH=402853639\t", "\tDT=15.03.2024 07:59:59\t",
          "\tSUMM=10.125->12.5\t", "\tWORKED=3000->3000\t", "\tSTOPPED=600->450"})
        EXPECT_TRUE(audit[0].contains(QString::fromUtf8(part)))
            << audit[0].toStdString() << " lacks " << part;
    EXPECT_TRUE(
        m_log->contains(QStringLiteral("Исправлена часовая запись: конвейер 3, 15.03.2024 07 ч, наработка "
                                       "10.125 -> 12.5, время работы 3000 -> 3000, простой 600 -> 450, "
                                       "оператор Мастер смены")))
        << m_log->lines().join('\n').toStdString();

    // The password is asked once per run: the next row, and a row of another day, go straight in.
    form->GridConv->setCurrentIndex(form->TableConv->index(1, TConvDbTable::ColWorked));
    ASSERT_TRUE(Edit(1, TConvDbTable::ColWorked, QStringLiteral("1200")));
    form->GridConv->setCurrentIndex(
        form->TableConv->index(0, TConvDbTable::ColSumm)); // leaving the row posts
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(HourRows(3, kYmdh7 + 1)[0].worked, 1200);
    EXPECT_EQ(AuditLines().size(), 2);
    // After a reload, row 1 shows the new Worked and its check value no longer matches.
    form->ButtonRefreshClick();
    EXPECT_EQ(form->TableConv->StoredRow(1).worked, 1200);
    EXPECT_FALSE(form->TableConv->StoredRow(1).ChecksumMatches());
}

INSTANTIATE_TEST_SUITE_P(Backends, ConvDbEditor, EveryBackend(), BackendParamName);

// Rules that do not depend on the server.
class ConvDbEditorRules : public ConvDbEditor
{
};

TEST_P(ConvDbEditorRules, WrongOrCancelledPasswordDiscardsTheEditAndAsksAgain)
{
    // This differs from the accepted password only in letter case, so it must be refused.
    typed = QStringLiteral("@Dune");
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("99")));
    EXPECT_FALSE(form->Post());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form->TableConv->Editing());
    // The discarded edit brings back the stored value, shown in the current locale's number
    // format.
    EXPECT_EQ(form->TableConv->index(0, TConvDbTable::ColSumm).data().toString(), QLocale().toString(10.125));
    ASSERT_EQ(boxes.size(), 1);
    // The refusal names no part of the password.
    EXPECT_EQ(boxes[0], QStringLiteral("Неверный пароль модификации. Изменения записи отменены"));

    // A prompt that returns false ends the attempt even though the right text was filled in:
    // nothing is written and nothing is audited.
    form->AskPassword = [this](QString *password) {
        ++asked;
        *password = QStringLiteral("@dune"); // typed, then the box was cancelled
        return false;
    };
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("99")));
    EXPECT_FALSE(form->Post());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(HourRows(3, kYmdh7)[0].summ, 10.125);
    EXPECT_TRUE(AuditLines().isEmpty());
}

TEST_P(ConvDbEditorRules, CorrectionThatCannotBeAuditedIsNotMade)
{
    // A folder in the audit file's place: it cannot be appended to.
    ASSERT_TRUE(QDir().mkpath(ConfigPath(QString::fromLatin1(TFormConvDb::kAuditFile))));
    // Post must give up before the database update, so the row keeps the saver's figures.
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("99")));
    EXPECT_FALSE(form->Post());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Журнал исправлений "))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral("Исправление не сохранено"))) << boxes[0].toStdString();
    EXPECT_EQ(HourRows(3, kYmdh7)[0].summ, 10.125);
    // The edit stays, so that it can be written once the file is back.
    EXPECT_TRUE(form->TableConv->Editing());
    ASSERT_TRUE(QDir().rmdir(ConfigPath(QString::fromLatin1(TFormConvDb::kAuditFile))));
    // Once the folder is gone, the same pending edit posts without being entered again.
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(HourRows(3, kYmdh7)[0].summ, 99.0);
    EXPECT_EQ(AuditLines().size(), 1);
}

TEST_P(ConvDbEditorRules, PasswordComesFromTheSettings)
{
    // The password is read from the settings when posting, not when the form is built.
    config.ConvDb()->Password = QStringLiteral("Смена-2");
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("11")));
    EXPECT_FALSE(form->Post()); // the built-in default no longer opens it
    typed = QStringLiteral("Смена-2");
    // The refused post threw the edit away, so it has to be entered again.
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("11")));
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(HourRows(3, kYmdh7)[0].summ, 11.0);
}

TEST_P(ConvDbEditorRules, RightsAreCheckedWhenWritingAndLogoutClosesTheWindow)
{
    // The form is shown so that the check at the end can see ApplyRights hide it.
    form->show();
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("11")));
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(asked, 1);

    // The operator logs out while the window is open with an edit pending.
    ASSERT_TRUE(Edit(1, TConvDbTable::ColSumm, QStringLiteral("33")));
    // Rights are checked when writing: with none left, Post refuses before asking for the
    // password, shows one box and leaves the stored value at 20.25.
    config.SetCurrentRights(0);
    EXPECT_FALSE(form->Post());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Нет права на изменение базы данных")});
    EXPECT_EQ(HourRows(3, kYmdh7 + 1)[0].summ, 20.25);
    ASSERT_TRUE(Edit(1, TConvDbTable::ColSumm, QStringLiteral("33")));
    // ApplyRights without the right closes the window and drops the pending edit.
    form->ApplyRights();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TableConv->Editing());

    // The next operator with the right gives the password again.
    config.SetCurrentRights(8);
    // Once the rights were lost, the password is asked again (asked goes to 2), and a different
    // operator name asks once more (3).
    form->SetOperatorName(QStringLiteral("Мастер смены"));
    ASSERT_TRUE(Edit(0, TConvDbTable::ColSumm, QStringLiteral("12")));
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(asked, 2);
    form->SetOperatorName(QStringLiteral("Другой мастер"));
    ASSERT_TRUE(Edit(1, TConvDbTable::ColSumm, QStringLiteral("33")));
    EXPECT_TRUE(form->Post());
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(HourRows(3, kYmdh7 + 1)[0].summ, 33.0);
}

TEST_P(ConvDbEditorRules, ConveyorNumberDateStepsAndValues)
{
    struct Case
    {
        const char *conv;
        int rows; // -1: refused, the table keeps its rows
    };
    // Trimmed digits are accepted. Letters, zero, empty text and a negative number are refused
    // with one box, and the table keeps its rows. 1000 is accepted and simply has no rows, so the
    // check concerns the text, not whether the conveyor exists.
    for (const Case c : {Case{"4", 1}, Case{"abc", -1}, Case{"0", -1}, Case{"", -1}, Case{"-3", -1},
                         Case{"1000", 0}, Case{" 3 ", 2}}) {
        const int before = form->TableConv->rowCount();
        boxes.clear();
        form->EditConv->setText(QString::fromLatin1(c.conv));
        form->ButtonRefreshClick();
        if (c.rows < 0) {
            EXPECT_EQ(boxes, QStringList{QStringLiteral("Неверный идентификатор конвейера")}) << c.conv;
            EXPECT_EQ(form->TableConv->rowCount(), before) << c.conv;
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << c.conv;
            EXPECT_EQ(form->TableConv->rowCount(), c.rows) << c.conv;
        }
    }
    // The next day has no rows; the editor never moves past today.
    form->ButtonDatePrevClick(1);
    EXPECT_EQ(form->DateTimePicker1->date(), kDay.addDays(1));
    EXPECT_EQ(form->TableConv->rowCount(), 0);
    // Today is the workstation's: a leap day, in its last second.
    TClock::setSource([] { return QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59)); });
    form->DateTimePicker1->setDate(QDate(2028, 2, 28));
    form->ButtonDateNext->click();
    EXPECT_EQ(form->DateTimePicker1->date(), QDate(2028, 2, 29));
    form->ButtonDateNext->click();
    EXPECT_EQ(form->DateTimePicker1->date(), QDate(2028, 2, 29));
    form->ButtonDatePrev->click();
    EXPECT_EQ(form->DateTimePicker1->date(), QDate(2028, 2, 28));

    // Values the columns cannot hold are refused before anything is written.
    form->DateTimePicker1->setDate(kDay);
    form->EditConv->setText(QStringLiteral("3"));
    form->ButtonRefreshClick();
    // Each text must be refused: a negative, non-numeric or infinite Summ, a Worked above 32767 or
    // with a fraction, a negative Stopped, and any edit of the counter or time columns.
    for (const auto &[column, text] : std::initializer_list<std::pair<TConvDbTable::Column, const char *>>{
             {TConvDbTable::ColSumm, "-1"},
             {TConvDbTable::ColSumm, "abc"},
             {TConvDbTable::ColSumm, "inf"},
             {TConvDbTable::ColWorked, "32768"},
             {TConvDbTable::ColStopped, "-5"},
             {TConvDbTable::ColWorked, "1.5"},
             {TConvDbTable::ColFCounter, "5"},
             {TConvDbTable::ColDt, "5"}})
        EXPECT_FALSE(Edit(0, column, QString::fromLatin1(text))) << text;
    // A refused edit leaves nothing pending; 32767 is accepted as the largest Worked.
    EXPECT_FALSE(form->TableConv->Editing());
    EXPECT_TRUE(Edit(0, TConvDbTable::ColWorked, QStringLiteral("32767")));
}

TEST_P(ConvDbEditorRules, WindowAsBuilt)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("КАРНЕЛ-2 База данных"));
    EXPECT_EQ(form->minimumSize(), QSize(740, 300));
    EXPECT_EQ(form->ButtonRefresh->text(), QStringLiteral("Обновить"));
    QStringList titles;
    for (int c = 0; c < form->TableConv->columnCount(); ++c)
        titles << form->TableConv->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{"Время", "Конвейер", "Наработка", "Счетчик", "Время работы", "Простой"}));
    // The statement changes only the three corrected columns and keys on both YMDH and CONV_ID.
    EXPECT_EQ(QString::fromLatin1(TFormConvDb::UpdateSql),
              QStringLiteral("update HOURSTAT set\nSUMM=:SUMM,\nWORKED=:WORKED,\nSTOPPED=:STOPPED\n"
                             "where YMDH=:YMDH and CONV_ID=:CONV_ID"));
}

TEST_P(ConvDbEditorRules, PasswordBoxAsksMasked)
{
    TFormConvDb fresh(&config);
    QString title, label, style;
    int echo = -1;
    // The prompt is modal and blocks inside AskPassword, so this zero-delay timer, queued before
    // the call, runs inside the dialog's event loop. It waits up to 2 s for the dialog, records
    // its settings, fills in the text and accepts.
    QTimer::singleShot(0, [&] {
        TestUtil::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // If no input dialog is found, nothing is recorded and the checks below fail on empty
        // values.
        if (!box)
            return;
        title = box->windowTitle();
        label = box->labelText();
        if (auto *edit = box->findChild<QLineEdit *>()) {
            echo = edit->echoMode();
            style = edit->styleSheet();
        }
        box->setTextValue(QStringLiteral("@dune"));
        box->accept();
    });
    QString entered;
    EXPECT_TRUE(fresh.AskPassword(&entered));
    EXPECT_EQ(entered, QStringLiteral("@dune"));
    EXPECT_EQ(title, QStringLiteral("Пароль модификации"));
    EXPECT_EQ(label, QStringLiteral("Введите пароль"));
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_TRUE(style.contains(QStringLiteral("lineedit-password-character: 42")));
}

// The rules do not depend on the server, so they run on SQLite alone.
INSTANTIATE_TEST_SUITE_P(SQLite, ConvDbEditorRules, ::testing::Values(Backend::SQLite), BackendParamName);
} // namespace
