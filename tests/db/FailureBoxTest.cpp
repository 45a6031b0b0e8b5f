// An unattended workstation whose database is gone: the hour table asks again on every stored batch
// and shift change while the first failure's box still waits for an operator. One box at a time.
#include "DbTestSupport.h"

#include "TDMDB.h"
#include "TFormDbConnect.h"
#include "TMsgBox.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace DbTest;

namespace {
TEST(FailureBox, AFailureWhileABoxIsOpenOpensNoSecondOne)
{
    ConfigRoot root;
    LogCapture log;
    log.clear();
    TFormDbConnect dialog;
    TDMDB db;
    TDbParams p;
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        p.HostPort = closed.serverPort();
    }
    p.Provider = QStringLiteral("PostgreSQL");
    p.Host = QStringLiteral("127.0.0.1");
    p.Db = QStringLiteral("nothing");
    p.TryCount = 1;
    p.TryPause = 0;
    db.ApplyParams(p);

    int open = 0, deepest = 0, boxes = 0, failures = 0, actions = 0;
    auto again = [&] {
        db.Execute(
            true, [&](TDMDB &) { ++failures; }, [&](TDMDB &) { ++actions; });
    };
    // The answerer stands for the box's own event loop, in which the table's timers go on firing.
    TMsgBox::setAnswerer([&](const TMsgBox::Request &) {
        ++boxes;
        deepest = std::max(deepest, ++open);
        if (boxes == 1) {
            again();
            again();
        }
        --open;
        return QMessageBox::Ok;
    });
    again();
    TMsgBox::setAnswerer({});
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(failures, 3) << "every request hears of its failure";
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(log.lines().filter(db.ConnectError()).size(), 3) << log.lines().join('\n').toStdString();

    // Closed, the next failure shows its box again.
    TMsgBox::setAnswerer([&](const TMsgBox::Request &) {
        ++boxes;
        return QMessageBox::Ok;
    });
    again();
    TMsgBox::setAnswerer({});
    EXPECT_EQ(boxes, 2);
}
} // namespace
