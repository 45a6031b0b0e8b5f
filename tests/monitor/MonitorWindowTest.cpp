/*
 * Exercises the monitor window (TFormConvField) against a field built in code inside an empty
 * temporary configuration root, checking its log, object tree, grid cells, journal pages,
 * configuration page and port status. The MonitorWindow fixture moves the working directory into a
 * temporary folder and routes every message box to a recorder that answers with a chosen button.
 * It also builds the data module before the form that is constructed from it. Tests add ports,
 * terminals and conveyors, call Rebuild and then BuildTree, select tree nodes and read cells
 * through MonitorCellAt. FakeJournal and FakeTerm let a test write journal records and drive read
 * progress without any device, and MonitorPorts runs one body over three transports.
 */
#include "FieldTestUtil.h"
#include "MonitorCells.h"
#include "MonitorJournalText.h"
#include "TClock.h"
#include "TConvField.h"
#include "TConvTermCollection.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TDataModuleField.h"
#include "TDravel.h"
#include "TDravel25.h"
#include "TDrawGrid.h"
#include "TFieldClock.h"
#include "TFormConvField.h"
#include "TFrameSrConfig.h"
#include "TJournal.h"
#include "TMsgBox.h"
#include "TSrConfigPaths.h"
#include "TSrValueListEditor.h"
#include "TVesPortCollection.h"
#include "TVesPortMBRTU.h"
#include "TVesPortMBTCP.h"
#include "TWinMessage.h"

#include "TestUtil.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// A journal whose records the test writes.
class FakeJournal : public TJournal
{
public:
    // Passes 1 and the record count to TJournal; the record count is what Capacity returns later
    // in finish.
    explicit FakeJournal(int size) : TJournal(1, size) {}
    // The progress the form shows comes only from m_read, so the test drives the progress bar
    // through progress and finish.
    int RecordsRead() const override { return m_read; }
    // Writes straight into the journal's storage through recordAt, so no reading is involved.
    void set(int index, const TJournalRecord &rec) { recordAt(index) = rec; }
    void progress(int read) { m_read = read; }
    // Marks the journal as fully read. The count jumps to Capacity before completeRead, so when
    // the form notices the end it reports every record as read.
    void finish()
    {
        m_read = Capacity();
        completeRead();
    }

private:
    // Starts at zero, so a newly forced read shows an empty bar.
    int m_read = 0;
};

// A terminal whose values and journal the test sets.
class FakeTerm : public TDravel
{
public:
    TJournal *GetJournal() const override { return journal.get(); }
    // Restarts only a journal the test attached; a terminal made without one ignores forcing,
    // which is how the tests get a "нет журнала" row.
    void ForceJournal() override
    {
        if (journal)
            journal->Restart();
    }
    // Stays empty when addTerm is called with journalSize zero.
    std::unique_ptr<FakeJournal> journal;
};

// Builds a journal record from plain ints, narrowing year through hour to 16 bits; Flags keeps
// whatever a default record holds.
TJournalRecord record(int y, int mo, int d, int h, std::uint32_t counter, std::uint32_t kg,
                      std::uint16_t worked, std::uint16_t stopped)
{
    TJournalRecord r;
    r.Year = static_cast<std::uint16_t>(y);
    r.Month = static_cast<std::uint16_t>(mo);
    r.Day = static_cast<std::uint16_t>(d);
    r.Hour = static_cast<std::uint16_t>(h);
    r.Counter = counter;
    r.SummKg = kg;
    r.Worked = worked;
    r.Stopped = stopped;
    return r;
}

// Collects the column-0 texts of a node's direct children in order, so a whole tree level can be
// compared at once.
QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList out;
    for (int i = 0; i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Returns the text the grid would show at col, row for the form's current selection, without
// painting anything.
QString cellText(const TFormConvField &form, int col, int row)
{
    return MonitorCellAt(form.Field(), form.Selection(), col, row).text;
}

QTreeWidgetItem *root(const TFormConvField &form, int index)
{
    return form.TreeViewMon->topLevelItem(index);
}

// A monitor in an empty configuration root: no field.xml, so the tests build the field in code.
class MonitorWindow : public ::testing::Test
{
protected:
    // The working directory must point at the temporary folder before ResetConfigRootForTests runs
    // and before the form is built. Only then are the config root and its missing field.xml looked
    // up there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        // Each message box is appended to asked and answered with the current reply, so a test can
        // change reply between calls and count the prompts.
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            asked.push_back(r);
            return reply;
        });
        module = std::make_unique<TDataModuleField>();
        // The form is constructed from the module, so the module has to exist first.
        form = std::make_unique<TFormConvField>(*module);
    }
    void TearDown() override
    {
        // Destroys the form before the module it was built on, then clears every global hook. A
        // later test then starts with real dialogs, the real clock and the original directory.
        form.reset();
        module.reset();
        TMsgBox::setAnswerer({});
        TFormConvField::SetSaveFileChooser({});
        TClock::setSource(nullptr);
        QDir::setCurrent(saved);
        ResetConfigRootForTests();
    }

    TConvField &field() { return *form->Field(); }
    // Adds a FakeTerm to the field's terminal collection; a journalSize of zero leaves it without
    // a journal. The returned pointer stays owned by the collection.
    FakeTerm *addTerm(int journalSize = 0)
    {
        auto term = std::make_unique<FakeTerm>();
        if (journalSize > 0)
            term->journal = std::make_unique<FakeJournal>(journalSize);
        return field().Terms()->Add(std::move(term));
    }
    // The tree shows the conveyor as "#convId : title", and termId links it to the terminal with
    // that number.
    TConveyer *addConv(int convId, int termId, const QString &title)
    {
        auto conv = std::make_unique<TConveyer>();
        conv->SetConvId(convId);
        conv->SetTermId(termId);
        conv->SetTitle(title);
        return field().Convs()->Add(std::move(conv));
    }
    // Selects a group root, or its child when child is not negative. Changing the current item is
    // what updates the form's Selection and its grid.
    void select(int rootIndex, int child = -1)
    {
        QTreeWidgetItem *node = root(*form, rootIndex);
        form->TreeViewMon->setCurrentItem(child < 0 ? node : node->child(child));
    }

    // Serves as both the working directory and the configuration root, and is removed when the
    // fixture is destroyed.
    QTemporaryDir dir;
    QString saved;
    std::unique_ptr<TDataModuleField> module;
    std::unique_ptr<TFormConvField> form;
    // Holds every message box request in the order asked; tests index into it to check the text,
    // caption and icon.
    std::vector<TMsgBox::Request> asked;
    // This button answers every prompt until a test changes it.
    QMessageBox::StandardButton reply = QMessageBox::Ok;
};
} // namespace

TEST_F(MonitorWindow, LogKeepsTheNewest201LinesWithTheirTime)
{
    // A fixed clock gives every log line the same stamp, printed as dd.MM.yy hh:mm:ss.
    TClock::setSource([] { return QDateTime(QDate(2024, 3, 15), QTime(7, 5, 9)); });
    // Adds 250 lines, of which only the newest 201 are kept. The first 49 (0 to 48) are dropped,
    // so the first kept line is "строка 49".
    for (int i = 0; i < 250; ++i)
        form->AddLog(QStringLiteral("строка %1").arg(i));
    const QStringList lines = form->LogLines();
    ASSERT_EQ(lines.size(), 201);
    EXPECT_EQ(lines.first(), QStringLiteral("15.03.24 07:05:09 | строка 49"));
    EXPECT_EQ(lines.last(), QStringLiteral("15.03.24 07:05:09 | строка 249"));
    // The page shows exactly the kept lines.
    EXPECT_EQ(form->MemoLog->toPlainText(), lines.join(QLatin1Char('\n')));
}

TEST_F(MonitorWindow, MissingFieldFileIsLoggedAndGroupsStayEmpty)
{
    // The form logs the missing field.xml while it is being constructed, before any startup
    // message.
    ASSERT_FALSE(form->LogLines().isEmpty());
    EXPECT_TRUE(form->LogLines().first().contains(QStringLiteral("Не найден файл")))
        << form->LogLines().first().toStdString();
    // Startup is posted as a window message, so the test waits for the event loop to build the
    // tree.
    PostWinMessage(form.get(), UM_STARTUP);
    ASSERT_TRUE(TestUtil::waitFor([&] { return form->BuiltTree(); }, 2000));
    ASSERT_EQ(form->TreeViewMon->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root(*form, i)->childCount(), 0);
    // With nothing loaded, the conveyors group (the third root) is selected by default and
    // acquisition is not running.
    EXPECT_EQ(form->TreeViewMon->currentItem(), root(*form, 2));
    EXPECT_EQ(form->Selection().kind, MonitorSelection::Convs);
    EXPECT_FALSE(field().AcquisitionRunning());
}

TEST_F(MonitorWindow, TreeListsPortsTerminalsAndConveyors)
{
    // Ports and terminals are named by position from 1, so the 25th terminal is "Терминал 25".
    for (int i = 0; i < 2; ++i)
        field().Ports()->Add(std::make_unique<TVesPortMBTCP>());
    for (int i = 0; i < 25; ++i)
        addTerm();
    addConv(7, 1, QStringLiteral("Подача"));
    addConv(12, 2, QStringLiteral("Склад"));
    // Rebuild must run before BuildTree so the tree reads the collections as they now stand.
    field().Rebuild();
    form->BuildTree();

    EXPECT_EQ(root(*form, 0)->text(0), QStringLiteral("Порты"));
    EXPECT_EQ(root(*form, 1)->text(0), QStringLiteral("Терминалы"));
    EXPECT_EQ(root(*form, 2)->text(0), QStringLiteral("Конвейеры"));
    EXPECT_EQ(childTexts(root(*form, 0)), (QStringList{"Порт 1", "Порт 2"}));
    EXPECT_EQ(childTexts(root(*form, 1)).value(24), QStringLiteral("Терминал 25"));
    EXPECT_EQ(childTexts(root(*form, 2)), (QStringList{"#7 : Подача", "#12 : Склад"}));
    // The journal combo box gets one entry per terminal and starts at the first.
    EXPECT_EQ(form->ComboBoxTermJournal->count(), 25);
    EXPECT_EQ(form->ComboBoxTermJournal->currentIndex(), 0);
    EXPECT_EQ(form->Selection().kind, MonitorSelection::Convs);

    // The terminals group needs 26 rows; choosing a smaller group afterwards keeps them.
    EXPECT_EQ(form->GridMon->rowCount(), TFormConvField::DefaultGridRows);
    select(1);
    EXPECT_EQ(form->GridMon->rowCount(), 26);
    // In a group view, column 0 lists the members from row 1 down, and row 0 of column 1 holds the
    // group's name.
    EXPECT_EQ(cellText(*form, 0, 25), QStringLiteral("Терминал 25"));
    EXPECT_EQ(cellText(*form, 1, 0), QStringLiteral("Терминалы"));
    select(2);
    EXPECT_EQ(form->GridMon->rowCount(), 26);
    // Row 2 of the conveyors group is the second conveyor, shown by its title only.
    EXPECT_EQ(cellText(*form, 0, 2), QStringLiteral("Склад"));
}

TEST_F(MonitorWindow, TerminalRowsShowLiveAndHourValues)
{
    FakeTerm *term = addTerm();
    addTerm(); // never answers
    field().Rebuild();
    form->BuildTree();
    // Live and HourStat are written directly; the grid formats them when read, with a comma as
    // decimal separator.
    TLiveRecord &live = term->Live();
    live.Load = 12.345f;
    live.Speed = 1.5f;
    live.Productivity = 250.0f;
    live.Setpoint = 230.0f;
    live.Deviation = -0.25f;
    live.Accumulated = 1000.5f;
    live.CounterLo = 123456789;
    live.CounterHi = 4;
    THourStat &hour = term->HourStat();
    hour.Summ = 12.3456;
    hour.Stopped = 600;
    hour.Worked = 3000;
    hour.FCounter = 123456000;

    select(1, 0);
    struct Row
    {
        int row;
        const char *caption;
        const char *value;
    };
    // Live values show two decimals (12.345 becomes "12,35"), counters show as integers, and the
    // hour sum shows three decimals (12.3456 becomes "12,346"). Rows 9 to 12 are bit rows and are
    // checked below.
    const Row rows[] = {
        {1, "Нагрузка", "12,35"},        {2, "Скорость", "1,50"},    {3, "Производительность", "250,00"},
        {4, "Задание", "230,00"},        {5, "Отклонение", "-0,25"}, {6, "Наработка", "1000,50"},
        {7, "Счетчик мл.", "123456789"}, {8, "Счетчик ст.", "4"},    {13, "Наработка за час", "12,346"},
        {14, "Простой", "600"},          {15, "Работа", "3000"},     {16, "Счетчик кг", "123456000"}};
    for (const Row &r : rows) {
        EXPECT_EQ(cellText(*form, 0, r.row), QString::fromUtf8(r.caption)) << r.row;
        const MonitorCell value = MonitorCellAt(form->Field(), form->Selection(), 1, r.row);
        EXPECT_EQ(value.text, QString::fromUtf8(r.value)) << r.row;
        EXPECT_EQ(value.align, MonitorCell::Right) << r.row;
    }
    // Row 0 of a terminal's own view holds its name, centred.
    const MonitorCell header = MonitorCellAt(form->Field(), form->Selection(), 1, 0);
    EXPECT_EQ(header.text, QStringLiteral("Терминал 1"));
    EXPECT_EQ(header.align, MonitorCell::Centre);

    // Word rows are bit boxes: alarms red, the others green, inputs and outputs 8 bits wide.
    struct Bits
    {
        int row, count;
        qint32 fill, outline;
    };
    // Rows 9 and 10 draw 16 boxes and rows 11 and 12 draw 8. Fill and outline are compared as the
    // integer colour values the cell carries.
    for (const Bits &b : {Bits{9, 16, 255, 128}, Bits{10, 16, 65280, 0x8000}, Bits{11, 8, 65280, 0x8000},
                          Bits{12, 8, 65280, 0x8000}}) {
        const MonitorCell c = MonitorCellAt(form->Field(), form->Selection(), 1, b.row);
        EXPECT_TRUE(c.bits) << b.row;
        EXPECT_EQ(c.count, b.count) << b.row;
        EXPECT_EQ(c.fill, b.fill) << b.row;
        EXPECT_EQ(c.outline, b.outline) << b.row;
    }

    // A terminal without a counter shows its captions and nothing else, and "ошибка" in its group.
    select(1, 1);
    // For the second terminal, the captions stay in column 0 on rows 1 to 16, while every value
    // cell is empty and is not a bit row.
    for (int row = 1; row <= 16; ++row) {
        EXPECT_FALSE(cellText(*form, 0, row).isEmpty()) << row;
        const MonitorCell c = MonitorCellAt(form->Field(), form->Selection(), 1, row);
        EXPECT_TRUE(c.text.isEmpty() && !c.bits) << row;
    }
    // In the terminals group the first terminal reads "ок" and the one that never answered reads
    // "ошибка".
    select(1);
    EXPECT_EQ(cellText(*form, 1, 1), QStringLiteral("ок"));
    EXPECT_EQ(cellText(*form, 1, 2), QStringLiteral("ошибка"));
}

TEST_F(MonitorWindow, ConveyorRowsFollowTheLinkedTerminal)
{
    // Conveyor 3 links to terminal 1; conveyor 4 links to terminal 9, which does not exist.
    FakeTerm *term = addTerm();
    TConveyer *conv = addConv(3, 1, QStringLiteral("Дробилка"));
    addConv(4, 9, QStringLiteral("Без терминала"));
    field().Rebuild();
    form->BuildTree();
    term->Live().Productivity = 312.456f;
    term->Live().CounterLo = 5000;
    // The clock's date and hour match the hour stat's, so Update takes this hour's values from the
    // terminal.
    TFieldClock clock;
    clock.Year = 2024;
    clock.Month = 3;
    clock.Day = 15;
    clock.Hour = 10;
    THourStat &hour = term->HourStat();
    hour.Year = 2024;
    hour.Month = 3;
    hour.Day = 15;
    hour.Hour = 10;
    hour.FCounter = 5000;
    hour.Summ = 7.126;
    hour.Worked = 1800;
    hour.Stopped = 60;
    // Update copies the linked terminal's values into the conveyor, and the conveyor rows show
    // them only after this call.
    conv->Update(clock);

    // The conveyor view uses two decimals, so 312.456 gives "312,46" and the hour sum 7.126 gives
    // "7,13". Its rows end at 10, so row 11 has no caption.
    select(2, 0);
    EXPECT_EQ(cellText(*form, 0, 3), QStringLiteral("Производительность"));
    EXPECT_EQ(cellText(*form, 1, 3), QStringLiteral("312,46"));
    EXPECT_EQ(cellText(*form, 0, 7), QStringLiteral("Наработка за час"));
    EXPECT_EQ(cellText(*form, 1, 7), QStringLiteral("7,13"));
    EXPECT_EQ(cellText(*form, 1, 8), QStringLiteral("60"));
    EXPECT_EQ(cellText(*form, 1, 9), QStringLiteral("1800"));
    EXPECT_EQ(cellText(*form, 0, 10), QStringLiteral("Счетчик кг"));
    EXPECT_EQ(cellText(*form, 1, 10), QStringLiteral("5000"));
    EXPECT_EQ(cellText(*form, 0, 11), QString());

    // In the group view a linked conveyor shows its productivity with a unit; the unlinked one
    // shows its title and an empty value.
    select(2);
    EXPECT_EQ(cellText(*form, 1, 1), QStringLiteral("312,46 т/ч"));
    EXPECT_EQ(cellText(*form, 0, 2), QStringLiteral("Без терминала"));
    EXPECT_EQ(cellText(*form, 1, 2), QString());
}

// The boxes are really painted into the grid: bit 0 of the alarms at the right of the value cell.
TEST_F(MonitorWindow, GridPaintsAlarmBits)
{
    FakeTerm *term = addTerm();
    field().Rebuild();
    form->BuildTree();
    term->Live().CounterLo = 1;
    term->Live().Alarms = 0x0001;
    term->Live().State = 0x0002;
    // The form must be shown at a set size so the viewport can be grabbed with real cell
    // rectangles.
    form->resize(800, 700);
    form->show();
    select(1, 0);
    const QImage img = form->GridMon->viewport()->grab().toImage();
    const QRect alarms = form->GridMon->visualRect(form->GridMon->model()->index(9, 1));
    const QRect state = form->GridMon->visualRect(form->GridMon->model()->index(10, 1));
    // The boxes are 8 pixels high and centred in the cell, so ya is their middle row. Bit 0's
    // outline sits 10 pixels in from the cell's right edge, each higher bit is 10 pixels further
    // left, and the pixel 3 right of an outline lies in the fill. Example: a cell with left 100
    // and width 200 gives xa 290, with bit 1 at 280.
    const int ya = alarms.top() + (alarms.height() - 8) / 2 + 4;
    const int xa = alarms.left() + alarms.width() - 10;
    EXPECT_EQ(img.pixel(xa, ya), qRgb(128, 0, 0));              // outline of bit 0
    EXPECT_EQ(img.pixel(xa + 3, ya), qRgb(255, 0, 0));          // its fill
    // Alarms is 0x0001, so bit 1 is drawn clear in grey; State is 0x0002, so its bit 1 is set and
    // drawn green with a darker outline.
    EXPECT_EQ(img.pixel(xa - 10 + 3, ya), qRgb(192, 192, 192)); // bit 1 clear
    const int ys = state.top() + (state.height() - 8) / 2 + 4;
    EXPECT_EQ(img.pixel(xa - 10 + 3, ys), qRgb(0, 255, 0)); // state bit 1 set
    EXPECT_EQ(img.pixel(xa - 10, ys), qRgb(0, 128, 0));
}

// Selects the transport: an RTU line on a pseudo-terminal with nobody on the other end, a TCP
// server that accepts but never replies, or a TCP port with no listener.
enum class Line { SilentRtu, SilentTcp, AbsentTcp };

struct PortCase
{
    // Used as the suffix of the generated test name.
    const char *name;
    Line line;
    const char *logMarker; // the transport's line that tells the port's state is settled
    const char *group;     // the ports group's value
    const char *status;    // the bus's own "Статус"
};

class MonitorPorts : public MonitorWindow, public ::testing::WithParamInterface<PortCase>
{
};

// An open line nobody answers on reads "нет связи" in the group and "ок" for its bus; a TCP server
// that is not there, "ошибка" in both.
TEST_P(MonitorPorts, PortsGroupTellsOpenFromAnswering)
{
    // pty and silent are declared for every case, but each case's transport uses only one of them.
    const PortCase &c = GetParam();
    FieldTest::PtyPair pty;
    QTcpServer silent;
    if (c.line == Line::SilentRtu) {
        ASSERT_TRUE(pty.ok());
        auto rtu = std::make_unique<TVesPortMBRTU>();
        rtu->SetDevice(pty.a());
        // Short timeouts keep each case inside the waits below.
        rtu->SetTimeout(60);
        field().Ports()->Add(std::move(rtu));
    } else {
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        auto tcp = std::make_unique<TVesPortMBTCP>();
        // In the absent case the port gets a free port number and the listening server is then
        // closed, so the connection attempt fails.
        tcp->SetIpPort(c.line == Line::SilentTcp ? silent.serverPort() : FieldTest::freeTcpPort());
        tcp->SetTimeoutConnect(100);
        tcp->SetTimeoutReceive(60);
        field().Ports()->Add(std::move(tcp));
        if (c.line == Line::AbsentTcp)
            silent.close();
    }
    // A real driver, so that the bus has requests to send.
    field().Terms()->Add(std::make_unique<TDravel25>());
    field().Rebuild();
    form->BuildTree();
    // Starts acquisition, after which the transport logs its state change; the wait below looks
    // for that line through the case's marker.
    form->StartFromMainWindow();
    const QString marker = QString::fromUtf8(c.logMarker);
    ASSERT_TRUE(TestUtil::waitFor(
        [&] {
            const QStringList lines = form->LogLines();
            return std::any_of(lines.begin(), lines.end(),
                               [&](const QString &l) { return l.contains(marker); });
        },
        3000))
        << form->LogLines().join(QLatin1Char('\n')).toStdString();
    // Two answer time-outs later the state is the same.
    TestUtil::waitFor([] { return false; }, 300);
    // In the ports group view, column 1 of the port's row gives the group's verdict.
    select(0);
    EXPECT_EQ(cellText(*form, 0, 1), QStringLiteral("Порт 1"));
    EXPECT_EQ(cellText(*form, 1, 1), QString::fromUtf8(c.group));
    select(0, 0);
    // Refresh runs after selecting the bus so its cells show current counters. "Прием" stays 0
    // because nothing ever answers.
    form->Refresh();
    EXPECT_EQ(cellText(*form, 0, 1), QStringLiteral("Статус"));
    EXPECT_EQ(cellText(*form, 1, 1), QString::fromUtf8(c.status));
    EXPECT_EQ(cellText(*form, 0, 3), QStringLiteral("Прием"));
    EXPECT_EQ(cellText(*form, 1, 3), QStringLiteral("0"));
    // Acquisition is stopped before the fixture tears the form down.
    field().StopAcquisition();
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(
    Lines, MonitorPorts,
    ::testing::Values(PortCase{"SilentRtuLine", Line::SilentRtu, "открыт,", "нет связи", "ок"},
                      PortCase{"SilentTcpServer", Line::SilentTcp, " подключен", "нет связи", "ок"},
                      PortCase{"TcpServerAbsent", Line::AbsentTcp, "не удалось подключиться", "ошибка",
                               "ошибка"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MonitorWindow, JournalPageShowsAndExportsRecords)
{
    // The first terminal holds three records; the second has no journal at all.
    FakeTerm *withJournal = addTerm(3);
    addTerm(); // no journal reader
    field().Rebuild();
    form->BuildTree();
    withJournal->journal->set(0, record(2024, 3, 15, 7, 1234567, 2500, 3000, 600));
    withJournal->journal->set(1, record(2024, 3, 15, 6, 1232067, 1234567, 3600, 0));
    // February 30 is not a real date, which marks this record "СБОЙ".
    withJournal->journal->set(2, record(2024, 2, 30, 5, 0, 0, 0, 0));

    // Fills GridJournal from the selected terminal's journal, one row per record.
    form->ButtonReadJournalClick();
    QTableWidget *grid = form->GridJournal;
    ASSERT_EQ(grid->rowCount(), 3);
    auto row = [grid](int r) {
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return out;
    };
    // The kilogram sum is shown divided by 1000 with three decimals: 2500 becomes "2,500", and
    // 1234567 becomes "1 234,567" with a non-breaking space between digit groups. Zero shows as
    // "0" and the flags as eight hex digits.
    EXPECT_EQ(row(0),
              (QStringList{"1", "2024-03-15/07", "1234567", "2,500", "3000", "600", "00000000", "ок"}));
    EXPECT_EQ(row(1).value(3), QStringLiteral("1\u00a0234,567"));
    EXPECT_EQ(row(2).value(3), QStringLiteral("0"));
    EXPECT_EQ(row(2).value(7), QStringLiteral("СБОЙ"));
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), QStringLiteral("Флаги"));

    // Export with the proposed name, into the chosen file.
    QString proposed;
    const QString path = dir.filePath(QStringLiteral("export.txt"));
    // The chooser stands in for the save dialog: it receives the proposed name and returns the
    // path to write.
    TFormConvField::SetSaveFileChooser([&](const QString &name) {
        proposed = name;
        return path;
    });
    form->ButtonSaveJournalClick();
    // The proposed name is "Terminal" followed by the terminal's number.
    EXPECT_EQ(proposed, QStringLiteral("Terminal1.txt"));
    const QStringList lines = QString::fromUtf8(TestUtil::readFile(path)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    // The file keeps raw kilograms in fixed-width columns and adds an "h" after the flags. A
    // successful save asks no question.
    EXPECT_EQ(lines[0],
              QStringLiteral("   №       Дата/Час    Счетчик Наработка Работа Простой     Флаги Проверка"));
    EXPECT_EQ(lines[1],
              QStringLiteral("   1  2024-03-15/07    1234567      2500   3000     600 00000000h  ок "));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("СБОЙ")));
    EXPECT_TRUE(asked.empty());

    // A folder that does not exist: the error is shown and nothing else changes.
    TFormConvField::SetSaveFileChooser(
        [&](const QString &) { return dir.filePath(QStringLiteral("no/such/dir/x.txt")); });
    // Writing into a folder that does not exist produces exactly one critical message.
    form->ButtonSaveJournalClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Ошибка сохранения"));
    EXPECT_EQ(asked[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(asked[0].text.isEmpty());

    // The second terminal has no reader: numbers stay, the other columns are emptied; nothing to save.
    form->UpDownTermJournalChangingEx(1);
    EXPECT_EQ(form->ComboBoxTermJournal->currentIndex(), 1);
    // Moves the combo by the given step; a step past the last entry leaves it where it is.
    form->UpDownTermJournalChangingEx(1); // beyond the list: ignored
    EXPECT_EQ(form->ComboBoxTermJournal->currentIndex(), 1);
    // Reading a terminal without a journal keeps the row number in column 0 and blanks every other
    // column.
    form->ButtonReadJournalClick();
    EXPECT_EQ(row(1), (QStringList{"2", "", "", "", "", "", "", ""}));
    int chooserCalls = 0;
    TFormConvField::SetSaveFileChooser([&](const QString &) {
        ++chooserCalls;
        return path;
    });
    // With nothing read there is nothing to save, so the chooser is never called.
    form->ButtonSaveJournalClick();
    EXPECT_EQ(chooserCalls, 0);
}

TEST_F(MonitorWindow, ForcedReadShowsProgressAndLogsItsEnd)
{
    // Of the three terminals only the first is both enabled and has a journal, so the log counts
    // one.
    FakeTerm *a = addTerm(24);
    addTerm(); // no journal
    FakeTerm *off = addTerm(10);
    off->SetEnabled(false);
    field().Rebuild();
    form->BuildTree();

    // Forcing switches to the journal tab and makes the form visible.
    form->ForceJournals();
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetJournal);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->LogLines().last().endsWith(QStringLiteral("Чтение журналов: терминалов 1")));
    // Each row of GridJournalRead holds a progress bar in column 1 and a state text in column 2.
    auto bar = [&](int r) { return qobject_cast<QProgressBar *>(form->GridJournalRead->cellWidget(r, 1)); };
    auto state = [&](int r) { return form->GridJournalRead->item(r, 2)->text(); };
    ASSERT_EQ(form->GridJournalRead->rowCount(), 3);
    EXPECT_EQ(state(0), QStringLiteral("чтение"));
    EXPECT_EQ(state(1), QStringLiteral("нет журнала"));
    EXPECT_EQ(state(2), QStringLiteral("отключен"));

    // After progress(12), Refresh alone updates the bar to 12 of 24, without a processing cycle.
    a->journal->progress(12);
    form->Refresh();
    EXPECT_EQ(bar(0)->value(), 12);
    EXPECT_EQ(bar(0)->maximum(), 24);
    EXPECT_EQ(bar(0)->text(), QStringLiteral("12 из 24"));

    // The end of a read is noticed by Process, not by Refresh; a second Process must not log it
    // again.
    a->journal->finish();
    field().Process(); // a processing cycle notices the end
    EXPECT_EQ(state(0), QStringLiteral("прочитан"));
    EXPECT_EQ(bar(0)->value(), 24);
    EXPECT_TRUE(form->LogLines().last().endsWith(QStringLiteral("Терминал 1: журнал прочитан, записей 24")));
    // Logged once.
    const auto logged = form->LogLines().size();
    field().Process();
    EXPECT_EQ(form->LogLines().size(), logged);
}

TEST_F(MonitorWindow, ConfigPageSavesAndRestarts)
{
    addTerm();
    field().Rebuild();
    form->BuildTree();

    // Answering Cancel gives exactly one prompt and writes nothing.
    reply = QMessageBox::Cancel;
    form->ButtonSaveClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Сохранить проект?"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("Подтверждение"));
    EXPECT_EQ(asked[0].icon, QMessageBox::Question);
    const QString file = dir.filePath(QStringLiteral("Project/field.xml"));
    EXPECT_FALSE(QFile::exists(file));

    // Without the project folder the save fails and says why.
    reply = QMessageBox::Ok;
    // With Ok but no Project folder, two prompts are added, the question and a critical error, for
    // a total of 3.
    form->ButtonSaveClick();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].icon, QMessageBox::Critical);
    EXPECT_NE(asked[2].text, QStringLiteral("Проект сохранен"));

    // Once the folder exists the save succeeds: the question and "Проект сохранен" bring the total
    // to 5.
    QDir(dir.path()).mkpath(QStringLiteral("Project"));
    form->ButtonSaveClick();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[4].text, QStringLiteral("Проект сохранен"));
    // Either marker of a saved terminal is accepted.
    EXPECT_TRUE(TestUtil::readFile(file).contains("class=\"dravel-25\"") ||
                TestUtil::readFile(file).contains("<Terms>"));

    // A terminal added in the editor appears after the restart; Cancel changes nothing.
    addTerm();
    // The new terminal is already in the field's collection, but the tree shows it only after a
    // confirmed restart.
    reply = QMessageBox::Cancel;
    form->ButtonRestartClick();
    EXPECT_EQ(asked.back().text, QStringLiteral("Перезапустить систему сбора данных?"));
    EXPECT_EQ(asked.back().caption, QStringLiteral("Предупреждение"));
    EXPECT_EQ(asked.back().icon, QMessageBox::Warning);
    EXPECT_EQ(root(*form, 1)->childCount(), 1);
    reply = QMessageBox::Ok;
    form->ButtonRestartClick();
    EXPECT_EQ(root(*form, 1)->childCount(), 2);
    EXPECT_EQ(form->ComboBoxTermJournal->count(), 2);

    // Hiding the configuration page also cuts off its actions, so neither save nor restart asks
    // anything afterwards.
    form->SetConfigPageVisible(false);
    EXPECT_FALSE(form->PageControl1->isTabVisible(form->PageControl1->indexOf(form->TabSheetConfig)));
    // Without the right the buttons do nothing, however they are reached.
    const auto before = asked.size();
    form->ButtonSaveClick();
    form->ButtonRestartClick();
    EXPECT_EQ(asked.size(), before);
}

TEST(MonitorJournalTextTest, ExportLineOfTheReferenceRecord)
{
    // Columns are right-aligned at fixed widths. Month 13 makes the record "СБОЙ", and the flags
    // are printed in upper-case hex with a trailing "h".
    EXPECT_EQ(MonitorJournalText::fileLine(1, record(2024, 3, 15, 7, 1234567, 2500, 3000, 600)),
              QStringLiteral("   1  2024-03-15/07    1234567      2500   3000     600 00000000h  ок "));
    TJournalRecord bad = record(2024, 13, 1, 0, 5, 5, 0, 0);
    bad.Flags = 0xDEADBEEF;
    EXPECT_EQ(MonitorJournalText::fileLine(12, bad),
              QStringLiteral("  12  2024-13-01/00          5         5      0       0 DEADBEEFh СБОЙ"));
}

// The configuration page edits the monitor's own field, under the names of the shipped tables.
TEST_F(MonitorWindow, ConfigPageShowsTheFieldWithRussianNames)
{
    field().Ports()->Add(std::make_unique<TVesPortMBRTU>());
    field().Terms()->Add(std::make_unique<TDravel25>());
    addConv(1, 1, QStringLiteral("Подача"));
    // Fills the configuration tree from the given object, rooted under the name "Field".
    form->FrameSrConfig1->ShowObject(form->Field(), QStringLiteral("Field"));
    QTreeWidget *tree = form->FrameSrConfig1->TreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem *top = tree->topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("Система сбора данных"));
    EXPECT_EQ(childTexts(top), (QStringList{"Порты", "Терминалы", "Конвейеры"}));
    EXPECT_EQ(childTexts(top->child(0)), (QStringList{"Порт 1 : Modbus RTU"}));
    EXPECT_EQ(childTexts(top->child(1)), (QStringList{"Терминал 1 : dravel-25"}));
    tree->setCurrentItem(top->child(1)->child(0));
    // Called after selecting the terminal so the editor lists that terminal's properties under
    // their Russian names.
    form->FrameSrConfig1->TreeViewChange();
    QStringList names;
    for (int r = 0; r < form->FrameSrConfig1->Editor->rowCount(); ++r)
        names << form->FrameSrConfig1->Editor->KeyTextAt(r);
    EXPECT_TRUE(names.contains(QStringLiteral("Номер порта"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Глубина журнала, ч")));
}

TEST(MonitorCellsTest, BusShowsItsRequestRateAndShareOfTheLine)
{
    // A field built with no form: AddObjectItem creates a port by its class name, and Build
    // prepares the field for reading.
    TConvField field;
    field.Ports()->AddObjectItem(QStringLiteral("mbtcp"));
    field.Build();
    MonitorSelection sel;
    sel.kind = MonitorSelection::Bus;
    sel.index = 0;
    EXPECT_EQ(MonitorCellAt(&field, sel, 0, 4).text, QStringLiteral("Запросов в секунду"));
    EXPECT_EQ(MonitorCellAt(&field, sel, 0, 5).text, QStringLiteral("Загрузка линии"));
    // Until sampled is set, the rate and share cells stay empty.
    EXPECT_EQ(MonitorCellAt(&field, sel, 1, 4).text, QString()) << "nothing before the first period";
    // Once sampled, the rate shows one decimal (14.84 gives "14,8 запр/с") and the line share
    // shows as a rounded percentage (0.967 gives "97 %"). Row 6 has no caption.
    sel.busTraffic.sampled = true;
    sel.busTraffic.rate = 14.84;
    sel.busTraffic.lineShare = 0.967;
    EXPECT_EQ(MonitorCellAt(&field, sel, 1, 4).text, QStringLiteral("14,8 запр/с"));
    EXPECT_EQ(MonitorCellAt(&field, sel, 1, 5).text, QStringLiteral("97 %"));
    EXPECT_EQ(MonitorCellAt(&field, sel, 1, 5).align, MonitorCell::Right);
    EXPECT_EQ(MonitorCellAt(&field, sel, 0, 6).text, QString());
}
