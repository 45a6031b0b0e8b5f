// Takes the pictures of the operator's manual: the program's windows on the demo plant, with a few
// stored hours, grabbed from the window system it runs on (scripts/manual-screenshots.sh runs it on a
// virtual X server beside the terminal simulators, so that the pictures show live values).
// Usage: manualshots <demo folder> <output folder> [<TCP port A> <TCP port B> <RTU device>]
// The optional three point the demo's two Modbus TCP stations and its RTU line at the simulators.
#include "TDMDB.h"
#include "TDataModuleReports.h"
#include "TFormAbout.h"
#include "TFormConvDb.h"
#include "TFormConvField.h"
#include "TFormLogin.h"
#include "TFormQuarvel.h"
#include "TFormReportDesigner.h"
#include "TFormSrConfig.h"
#include "TFrameReportPage.h"
#include "TFrameTimeSelector.h"
#include "THourRow.h"
#include "TMainConfig.h"
#include "TQuarvelApplication.h"
#include "TQuarvelModules.h"
#include "TSqlDialect.h"
#include "TStatSchema.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {
// Absolute output folder for every picture, set once in main before any shot.
QString g_out;
// Pictures that could not be written plus a missing report template; any of them makes the exit
// code 1.
int g_failed = 0;

// Keeps the event loop running for about ms milliseconds in short slices, so windows paint,
// layouts settle and line data arrive before a picture is taken; a plain sleep would freeze all of
// that.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Shows and raises the widget, lets it settle for 400 ms, then saves the widget's own rendering as
// name.png in the output folder. A failed save is reported and counted, and the run goes on.
void shot(QWidget *w, const char *name)
{
    w->show();
    w->raise();
    settle(400);
    const QString path = QDir(g_out).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "manualshots: cannot write %s\n", qUtf8Printable(path));
        ++g_failed;
        return;
    }
    std::printf("%s\n", qUtf8Printable(path));
}

// Copies the folder recursively, returning false as soon as a folder cannot be made or a file
// cannot be copied. QFile::copy refuses an existing target, so the destination is expected to be
// new.
bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!QDir().mkpath(to))
        return false;
    for (const QFileInfo &fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir() ? !copyTree(fi.filePath(), target) : !QFile::copy(fi.filePath(), target))
            return false;
    }
    return true;
}

// Yesterday's hours of conveyor 1 as the saver writes them; the 10 o'clock hour afterwards corrected
// by hand, so that its check value no longer matches.
void storeHours(TDMDB &db, const QDate &day)
{
    // Twelve rows for hours 6 to 17, written with the connection Execute hands in. Worked and
    // Stopped always sum to 3600 seconds. For hour 10 the check value comes from s.Summ, 40 + 10 ×
    // 2.25 = 62.5, while 71.5 is stored.
    db.Execute(false, {}, [day](TDMDB &m) {
        QSqlQuery q(m.Connection());
        q.prepare(QString::fromLatin1(TStatSchema::HourInsert));
        for (int hour = 6; hour < 18; ++hour) {
            THourStat s;
            s.Summ = 40.0 + hour * 2.25;
            s.FCounter = static_cast<std::uint32_t>(1200000 + hour * 45000);
            s.Worked = static_cast<std::uint32_t>(3600 - hour * 20);
            s.Stopped = static_cast<std::uint32_t>(hour * 20);
            s.Year = static_cast<std::uint16_t>(day.year());
            s.Month = static_cast<std::uint16_t>(day.month());
            s.Day = static_cast<std::uint16_t>(day.day());
            s.Hour = static_cast<std::uint16_t>(hour);
            q.bindValue(QStringLiteral(":DT"), m.DateTimeParam(QDateTime(day, THourRow::Time(s))));
            q.bindValue(QStringLiteral(":YMDH"), THourRow::Ymdh(s));
            q.bindValue(QStringLiteral(":CONV_ID"), 1);
            q.bindValue(QStringLiteral(":SUMM"), hour == 10 ? 71.5 : s.Summ);
            q.bindValue(QStringLiteral(":FCOUNTER"), static_cast<qint64>(s.FCounter));
            q.bindValue(QStringLiteral(":WORKED"), static_cast<int>(s.Worked));
            q.bindValue(QStringLiteral(":STOPPED"), static_cast<int>(s.Stopped));
            q.bindValue(QStringLiteral(":CHECKSUM"), THourRow::ChecksumColumn(s));
            q.exec();
        }
    });
}
// The demo's lines pointed at the simulators that the script started.
bool pointDemoAt(const QString &root, const QString &portA, const QString &portB, const QString &device)
{
    // Edits field.xml in the copy by plain text replacement of exact attribute values. Returns
    // false if the file cannot be read or rewritten, or if no value matched and the text is
    // unchanged.
    QFile file(QDir(root).filePath(QStringLiteral("Project/field.xml")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray xml = file.readAll();
    file.close();
    const QByteArray before = xml;
    auto attr = [](const char *name, const QString &value) -> QByteArray {
        return QByteArray(name) + QByteArray("=\"") + value.toUtf8() + QByteArray("\"");
    };
    xml.replace(attr("IpPort", QStringLiteral("15020")), attr("IpPort", portA));
    xml.replace(attr("IpPort", QStringLiteral("15021")), attr("IpPort", portB));
    xml.replace(attr("Device", QStringLiteral("/tmp/quarvel-demo/ttyV0")), attr("Device", device));
    if (xml == before || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(xml) == xml.size();
}
} // namespace

int main(int argc, char **argv)
{
    TQuarvelApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 6) {
        std::fprintf(stderr, "usage: manualshots <demo folder> <output folder> [<tcp port A> <tcp port B> "
                             "<rtu device>]\n");
        return 2;
    }
    g_out = QDir(args.at(2)).absolutePath();
    QDir().mkpath(g_out);
    // Everything runs on a temporary copy of the demo, so the field.xml edits never touch the
    // given folder; the copy is removed when root goes out of scope.
    QTemporaryDir root;
    if (!root.isValid() || !copyTree(args.at(1), root.path())) {
        std::fprintf(stderr, "manualshots: cannot copy %s\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    if (args.size() == 6 && !pointDemoAt(root.path(), args.at(3), args.at(4), args.at(5))) {
        std::fprintf(stderr, "manualshots: cannot point the demo's lines at the simulators\n");
        return 1;
    }
    // Made current before the modules, which are created next.
    QDir::setCurrent(root.path());
    SetApplicationTitle();

    TQuarvelModules modules;
    TFormQuarvel *main = modules.mainWindow.get();
    main->show();
    // Time for the lines to connect and the terminals' figures to arrive.
    settle(args.size() == 6 ? 6000 : 1500);
    main->LoginFromCommandLine({QStringLiteral("-Login:admin"), QStringLiteral("-Password:Tilda")});
    main->ApplyRights();
    shot(main, "main-reports");
    const QDate yesterday = QDate::currentDate().addDays(-1);
    // Stored after the first picture and before the charts are refreshed, so yesterday's day chart
    // shows them.
    storeHours(*modules.db, yesterday);
    main->PageControl1->setCurrentIndex(1);
    main->FrameTimeSelectorCharts->SetMode(TFrameTimeSelector::tmDay);
    main->FrameTimeSelectorCharts->ShowDate(SrDateTime::fromDate(yesterday));
    main->ButtonUpdateCharts->click();
    shot(main, "main-charts");
    main->PageControl1->setCurrentIndex(0);

    for (QMenu *menu :
         {main->MenuItemUser, main->MenuItemService, main->MenuItemConfig, main->MenuItemHelp}) {
        menu->popup(main->mapToGlobal(QPoint(40, 40)));
        // The picture name is the menu's object name without its first eight characters,
        // lower-cased; an object name MenuItemUser would give menu-user.
        shot(menu, qPrintable(QStringLiteral("menu-") + menu->objectName().mid(8).toLower()));
        menu->hide();
    }

    modules.monitor->resize(1000, 620);
    shot(modules.monitor.get(), "field-monitor");
    modules.monitor->ShowLogPage();
    shot(modules.monitor.get(), "field-monitor-log");
    modules.monitor->hide();

    main->MenuItemConvDbClick();
    // Without an editor the hour-editor picture is not taken and nothing is counted as failed.
    if (TFormConvDb *editor = main->FormConvDb()) {
        editor->DateTimePicker1->setDate(yesterday);
        editor->ButtonRefreshClick();
        shot(editor, "hour-editor");
        editor->hide();
    }

    TFormLogin login;
    login.EditLogin->setText(QStringLiteral("admin"));
    shot(&login, "login");
    login.hide();

    TFormSrConfig *editor = TFormSrConfig::ShowConfigEditor(main->MainConfig(), QStringLiteral("MainConfig"),
                                                            QStringLiteral("Параметры"));
    editor->resize(720, 560);
    shot(editor, "settings");
    editor->hide();

    shot(modules.about.get(), "about");
    modules.about->hide();

    // The report designer on the demo's shift summary, with its palette.
    if (auto *reports = TDataModuleReports::instance()) {
        TFormReportDesigner designer(main);
        designer.SetDesignData(reports->DesignData());
        designer.TemplateFolder = TDataModuleReports::TemplateFolder();
        // An empty result from OpenFile is taken as success; anything else counts as a missing
        // template and a failure.
        if (designer
                .OpenFile(QDir(TDataModuleReports::TemplateFolder()).filePath(QStringLiteral("Сводка.fr3")))
                .isEmpty()) {
            designer.resize(1200, 760);
            designer.show();
            settle(300);
            designer.PagePanel->Select(2, {0});
            shot(&designer, "report-designer");
            designer.hide();
        } else {
            std::fprintf(stderr, "manualshots: the demo has no Сводка.fr3\n");
            ++g_failed;
        }
    }

    // The first workspace tab: the scheme with the terminals' live figures.
    main->PageControl1->setCurrentIndex(2);
    shot(main, "main-scheme");
    main->PageControl1->setCurrentIndex(0);
    return g_failed == 0 ? 0 : 1;
}
