// Window titles as the X server holds them. On X11 Qt appends the application display name to every
// title it gives the window system, which windowTitle() does not show; this test reads the titles back
// from the X server with xdotool. It runs under xvfb-run on the xcb platform and skips elsewhere.
#include "TDataModuleField.h"
#include "TFormAbout.h"
#include "TFormConvDb.h"
#include "TFormConvField.h"
#include "TFormLogin.h"
#include "TFormQuarvel.h"
#include "TMainConfig.h"
#include "TMsgBox.h"
#include "TQuarvelApplication.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
QString xWindowName(const QWidget *w)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(w->winId())});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("<xdotool failed: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString shownTitle(QWidget *w)
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w, 5000))
        return QStringLiteral("<not exposed>");
    return xWindowName(w);
}

// The title of the message box that TMsgBox shows with the given caption.
QString messageBoxTitle(const QString &caption)
{
    QString title = QStringLiteral("<no box>");
    QTimer::singleShot(0, [&title] {
        TestUtil::waitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        if (QTest::qWaitForWindowExposed(box, 5000))
            title = xWindowName(box);
        box->close();
    });
    TMsgBox::show(nullptr, QStringLiteral("Закрыть АРМ оператора?"), caption, QMessageBox::Ok,
                  QMessageBox::Warning);
    return title;
}

class WindowTitles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        SetApplicationTitle();
    }
    void TearDown() override
    {
        if (!previous.isEmpty())
            QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }
    QTemporaryDir dir;
    QString previous;
};
} // namespace

TEST_F(WindowTitles, TitleBarsShowTheCaptionsExactly)
{
    TFormQuarvel main;
    EXPECT_EQ(shownTitle(&main).toStdString(), "КАРНЕЛ-2 АРМ оператора вер.2.5.11.0");
    TDataModuleField field;
    TFormConvField monitor(field);
    EXPECT_EQ(shownTitle(&monitor).toStdString(), "КАРНЕЛ-2 Служба сбора данных");
    TMainConfig config;
    TFormConvDb editor(&config);
    EXPECT_EQ(shownTitle(&editor).toStdString(), "КАРНЕЛ-2 База данных");
    TFormLogin login;
    EXPECT_EQ(shownTitle(&login).toStdString(), "КАРНЕЛ-2 Регистрация");
    TFormAbout about;
    EXPECT_EQ(shownTitle(&about).toStdString(), "Информация о ПО");

    EXPECT_EQ(messageBoxTitle(QStringLiteral("Подтверждение")).toStdString(), "Подтверждение");
    // A box without a caption of its own carries the application title, once.
    EXPECT_EQ(messageBoxTitle(QString()).toStdString(), "КАРНЕЛ-2 АРМ оператора");
}
