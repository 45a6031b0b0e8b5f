// Command and parameter buttons on a scheme window, against the terminal simulator over loopback
// Modbus TCP: the simulator prints every command and set value it receives.

#include "FieldTestUtil.h"
#include "TButton1.h"
#include "TCommandCollection.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConveyer.h"
#include "TConveyerCollection.h"
#include "TFrameGraph.h"
#include "TMsgBox.h"
#include "TNwCommandButton.h"
#include "TNwParamButton.h"
#include "TNwShapeCollection.h"
#include "TParamCollection.h"
#include "TShapeRect.h"
#include "TSrConfigPaths.h"
#include "TWorkspace.h"
#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
// termsim with every line it prints kept.
class Simulator
{
public:
    explicit Simulator(const QStringList &args)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(FieldTest::termsimPath(), args);
        m_ok = m_process.waitForStarted(5000) &&
               TestUtil::waitFor([this] { return tcpPort() != 0 || m_process.state() != QProcess::Running; },
                                 10000) &&
               tcpPort() != 0;
    }
    ~Simulator()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    bool ok() const { return m_ok; }
    int tcpPort() const
    {
        for (const QString &l : m_lines) {
            const auto m = QRegularExpression(QStringLiteral("^ready.*tcp=(\\d+)")).match(l);
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
        return 0;
    }
    // The writes received: command and set value lines, in order.
    QStringList writes() const
    {
        QStringList out;
        for (const QString &l : m_lines)
            if (l.startsWith(QLatin1String("command ")) || l.startsWith(QLatin1String("setpoint ")) ||
                l.startsWith(QLatin1String("write ")))
                out << l;
        return out;
    }

private:
    QProcess m_process;
    QStringList m_lines;
    bool m_ok = false;
};

class Buttons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        ResetConfigRootForTests();
        QDir(m_dir.path()).mkpath(QStringLiteral("Project"));
        m_sim = std::make_unique<Simulator>(QStringList{QStringLiteral("--tcp"), QStringLiteral("0"),
                                                        QStringLiteral("--slaves"),
                                                        QStringLiteral("1:dravel-25,2:dravel-usd")});
        ASSERT_TRUE(m_sim->ok());
        QByteArray xml = TestUtil::readFile(TestUtil::sourceDir() +
                                            QStringLiteral("/tests/workspace/fixtures/Buttons/field.xml"));
        xml.replace("@TCP_PORT@", QByteArray::number(m_sim->tcpPort()));
        ASSERT_TRUE(TestUtil::writeFile(m_dir.filePath(QStringLiteral("Project/field.xml")), xml));
        ASSERT_EQ(m_field.LoadField().toStdString(), "");
        m_field.Rebuild();
        m_field.StartAcquisition();
        ASSERT_TRUE(TestUtil::waitFor(
            [this] {
                return m_field.Convs()->FindByConvId(11)->Live().IsValid() &&
                       m_field.Convs()->FindByConvId(12)->Live().IsValid();
            },
            15000));
        m_plant.Bind(&m_field);
        TWorkspace::SetPlant(&m_plant);
        TWorkspace::SetRightsSource([this] { return m_rights; });
        TMsgBox::setAnswerer([this](const TMsgBox::Request &r) {
            m_boxes << r;
            return m_answer;
        });
        m_window.resize(400, 300);
        m_window.SetButtonsEnabled(true);
        m_window.SetShapes(&m_shapes);
    }
    void TearDown() override
    {
        m_field.StopAcquisition();
        m_window.SetShapes(nullptr);
        TMsgBox::setAnswerer({});
        TWorkspace::SetRightsSource({});
        TWorkspace::SetPlant(nullptr);
        QDir::setCurrent(m_oldCurrent);
        ResetConfigRootForTests();
    }

    template<class T> T *addButton(const char *label, int top)
    {
        auto *b = static_cast<T *>(m_shapes.AddObjectItem(QString::fromLatin1(label)));
        b->Rect()->SetPosition(10, top);
        b->Rect()->SetSize(100, 30);
        b->ButtonRect()->SetSize(100, 30);
        return b;
    }
    TNwCommandButton *commandButton(int top, std::initializer_list<std::pair<int, int>> items)
    {
        auto *b = addButton<TNwCommandButton>("command_button", top);
        for (const auto &[convId, code] : items) {
            TCommandItem *item = b->Commands()->add();
            item->SetConvId(convId);
            item->SetCommand(code);
        }
        return b;
    }
    void show()
    {
        m_window.Rebuild();
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    static void click(TNwButton *b) { QTest::mouseClick(b->Button()->Control(), Qt::LeftButton); }
    // Clicks a parameter button and types the text into its input dialog.
    static void enter(TNwParamButton *b, const QString &text)
    {
        QString prompt;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
                prompt = dialog->windowTitle() + QLatin1Char('|') + dialog->labelText() + QLatin1Char('|') +
                         dialog->textValue();
                dialog->setTextValue(text);
                dialog->accept();
            }
        });
        timer.start(20);
        click(b);
        EXPECT_EQ(prompt.toStdString(), "Ввод значения|" + b->Title().toStdString() + "|120");
    }
    // Waits until the simulator has received this many writes; then those to one terminal, joined.
    // Each terminal keeps the order of its writes; the two terminals share the line in turns.
    std::string writesAfter(qsizetype count, int address = 1)
    {
        TestUtil::waitFor([&] { return m_sim->writes().size() >= count; }, 5000);
        QStringList out;
        for (const QString &l : m_sim->writes())
            if (l.section(QLatin1Char(' '), 1, 1).toInt() == address)
                out << l;
        return out.join(QLatin1Char('|')).toStdString();
    }

    QTemporaryDir m_dir;
    QString m_oldCurrent = QDir::currentPath();
    std::unique_ptr<Simulator> m_sim;
    TConvField m_field;
    TConvPlant m_plant;
    TNwShapeCollection m_shapes;
    TFrameGraph m_window;
    quint32 m_rights = 1u << TWorkspace::kRightButtons;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    QList<TMsgBox::Request> m_boxes;
};
} // namespace

TEST_F(Buttons, CommandButtonWritesItsCodesInOrderAfterConfirmation)
{
    // Two codes for the feed, one for a conveyor that does not exist, one item without code, and the
    // second terminal's.
    auto *start = commandButton(10, {{11, 7}, {99, 3}, {11, 0}, {11, 9}, {12, 5}});
    auto *asked = commandButton(50, {{11, 4}});
    asked->SetAlert(QStringLiteral("Запустить?"));
    show();
    ASSERT_TRUE(start->Button()->Control()->isEnabled());
    EXPECT_EQ(start->Button()->Control()->parentWidget(), m_window.PaintBox) << "scrolls with the scheme";

    click(start);
    EXPECT_EQ(writesAfter(3), "command 1 7|command 1 9");
    EXPECT_EQ(writesAfter(3, 2), "command 2 5");
    EXPECT_TRUE(m_boxes.isEmpty()) << "no question without Alert";

    // Cancelled, then confirmed: only the confirmed click writes.
    m_answer = QMessageBox::Cancel;
    click(asked);
    m_answer = QMessageBox::Ok;
    click(asked);
    ASSERT_EQ(m_boxes.size(), 2);
    EXPECT_EQ(m_boxes[0].text.toStdString(), "Запустить?");
    EXPECT_EQ(m_boxes[0].caption.toStdString(), "Подтверждение");
    EXPECT_EQ(m_boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(m_boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(writesAfter(4), "command 1 7|command 1 9|command 1 4");
    EXPECT_EQ(m_sim->writes().size(), 4);
}

TEST_F(Buttons, ParamButtonScalesTheEnteredValuePerConveyor)
{
    auto *task = addButton<TNwParamButton>("param_button", 10);
    task->SetTitle(QStringLiteral("Задание, т/ч"));
    task->SetTask(120.0);
    for (const auto &[convId, factor] : {std::pair{11, 1.0}, std::pair{12, 0.5}}) {
        TParamItem *item = task->Params()->add();
        item->SetConvId(convId);
        item->SetParam(factor);
    }
    show();
    enter(task, QStringLiteral("120"));
    EXPECT_EQ(writesAfter(2), "setpoint 1 120");
    EXPECT_EQ(writesAfter(2, 2), "setpoint 2 60");
    EXPECT_DOUBLE_EQ(task->Task(), 120.0) << "the next click proposes the same value";

    // Refused input: a message, nothing written; a write after it shows that nothing was queued.
    enter(task, QStringLiteral("nan"));
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text.toStdString(), "Некорректное значение");
    enter(task, QStringLiteral("0,5"));
    EXPECT_EQ(writesAfter(4), "setpoint 1 120|setpoint 1 0.5");
    EXPECT_EQ(writesAfter(4, 2), "setpoint 2 60|setpoint 2 0.25");
}

TEST(ButtonValue, OnlyFiniteValuesFromOneThousandthAreWritten)
{
    TNwParamButton b;
    TParamItem *item = b.Params()->add();
    item->SetParam(1000.0);
    const struct
    {
        const char *text;
        bool accepted;
    } cases[] = {{"0.001", true}, {"0,001", true},  {"0.0009", false}, {"0", false},   {"-5", false},
                 {"", false},     {"abc", false},   {"nan", false},    {"NaN", false}, {"inf", false},
                 {"-inf", false}, {"1e308", false}, // finite as a double, not after scaling to single
                 {"4e35", false},                   // finite as single, not after the factor
                 {"3e35", true},  {" 120 ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(b.ReadValue(QString::fromLatin1(c.text)).has_value(), c.accepted);
    }
}

// In edit mode a click on a button shape, on its control, selects the shape and sends nothing; out of
// edit mode the same click acts again.
TEST_F(Buttons, EditModeClickSelectsTheButtonAndSendsNothing)
{
    auto *feed = commandButton(10, {{11, 7}});
    auto *task = addButton<TNwParamButton>("param_button", 50);
    task->Params()->add()->SetConvId(11);
    m_window.SetEditMode(true);
    show();
    // Through the window, as the pointer does: the window system picks the widget under the point.
    const auto clickOnWindow = [this](TNwButton *b) {
        QWidget *control = b->Button()->Control();
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {},
                          control->mapTo(&m_window, control->rect().center()));
    };
    clickOnWindow(feed);
    EXPECT_EQ(m_window.CurrentShape(), feed);
    EXPECT_TRUE(feed->Selected());
    clickOnWindow(task);
    EXPECT_EQ(m_window.CurrentShape(), task);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no input dialog in edit mode";
    EXPECT_TRUE(m_boxes.isEmpty()) << "no confirmation asked";

    m_window.SetEditMode(false);
    m_window.Rebuild();
    auto *witness = commandButton(90, {{11, 8}});
    m_window.Rebuild();
    click(witness);
    EXPECT_EQ(writesAfter(1), "command 1 8");
    EXPECT_EQ(m_sim->writes().size(), 1) << "the edit-mode clicks wrote nothing";
}

TEST_F(Buttons, NothingIsWrittenWithoutTheRightAtThePressOrFromAStencil)
{
    auto *first = commandButton(10, {{11, 7}});
    auto *task = addButton<TNwParamButton>("param_button", 50);
    task->SetTask(120.0);
    task->Params()->add()->SetConvId(11);
    task->Params()->item(0)->SetParam(1.0);
    auto *witness = commandButton(90, {{11, 8}});
    show();

    // The right is taken away while the scheme stays open with its controls enabled.
    m_rights = ~(1u << TWorkspace::kRightButtons);
    click(first);
    click(task);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no input dialog without the right";

    // A stencil attaches its shapes with buttons disabled: nothing, whatever the rights.
    m_rights = 1u << TWorkspace::kRightButtons;
    m_window.SetButtonsEnabled(false);
    m_window.Rebuild();
    EXPECT_FALSE(first->Button()->Control()->isEnabled());
    first->Click();
    task->Click();

    // Writes go out in order: once the witness's code arrives, nothing before it was sent.
    m_window.SetButtonsEnabled(true);
    m_window.Rebuild();
    click(witness);
    EXPECT_EQ(writesAfter(1), "command 1 8");
    EXPECT_EQ(m_sim->writes().size(), 1);
    EXPECT_TRUE(m_boxes.isEmpty());
}
