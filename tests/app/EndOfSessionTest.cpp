// The end of the desktop session, through the application's own message loop. A program of its own:
// once the loop has ended by quitting, the application is closing and no further window test could
// run in the same process.

#include "TFormQuarvel.h"
#include "TMsgBox.h"
#include "TWinMessage.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

// The end of the desktop session ends the message loop without a question and without the close
// steps: the placement file stays as it was.
TEST(EndOfSession, EndsTheLoopWithoutAskingAndWithoutSavingThePlacement)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir::setCurrent(dir.path());
    int asked = 0;
    TMsgBox::setAnswerer([&](const TMsgBox::Request &) {
        ++asked;
        return QMessageBox::Ok;
    });
    const QByteArray placement("[FormQuarvel]\r\nLeft=7\r\nTop=9\r\nWidth=1000\r\nHeight=700\r\n");
    ASSERT_TRUE(TestUtil::writeFile(QDir::current().filePath(QStringLiteral("ConvSpace.ini")), placement));
    TFormQuarvel window;
    window.show();
    ASSERT_TRUE(TestUtil::waitFor([&] { return window.Started(); }, 5000));
    window.move(120, 80);
    window.resize(900, 650);
    QTimer::singleShot(0, &window, [&] { PostWinMessage(&window, WM_QUERYENDSESSION); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the loop ended by the session's end";
    EXPECT_EQ(window.CloseMode(), TFormQuarvel::cmShutdown);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(TestUtil::readFile(QDir::current().filePath(QStringLiteral("ConvSpace.ini"))), placement);
    TMsgBox::setAnswerer({});
}
