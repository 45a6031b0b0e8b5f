#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {
// Starts the real workstation on an empty configuration root with a private runtime folder.
class Workstation
{
public:
    Workstation(const QString &runtimeDir, const QString &workDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workDir);
        process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~Workstation()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void start() { process.start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")), {}); }
    bool outputContains(const QByteArray &text)
    {
        output += process.readAll();
        return output.contains(text);
    }

    QProcess process;
    QByteArray output;
};
} // namespace

TEST(SingleInstanceTest, SecondCopyActivatesFirstAndStaleLockDoesNotBlock)
{
    QTemporaryDir runtime, work;
    ASSERT_TRUE(runtime.isValid() && work.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    Workstation first(runtime.path(), work.path());
    first.start();
    ASSERT_TRUE(first.process.waitForStarted(10000));
    // The first copy is ready once its socket exists.
    const QString socketPath = QDir(runtime.path()).filePath(QStringLiteral("OyfjOlbdIexZrfulvr.sock"));
    ASSERT_TRUE(TestUtil::waitFor([&] { return QFile::exists(socketPath); }, 20000));

    Workstation second(runtime.path(), work.path());
    second.start();
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(TestUtil::waitFor([&] { return first.outputContains("UM_ACTIVATE"); }, 10000))
        << first.output.constData();

    // A crash leaves the lock file behind; the next copy must still start.
    first.process.kill();
    ASSERT_TRUE(first.process.waitForFinished(10000));

    Workstation third(runtime.path(), work.path());
    third.start();
    ASSERT_TRUE(third.process.waitForStarted(10000));
    EXPECT_FALSE(third.process.waitForFinished(3000)) << "a new copy exited instead of running";
    ASSERT_EQ(third.process.state(), QProcess::Running);

    // The running workstation holds its configuration root against a service of any user as well.
    QProcess service;
    service.setWorkingDirectory(work.path());
    service.start(QDir(TestUtil::binDir()).filePath(QStringLiteral("quarvel")), {QStringLiteral("-Service")});
    ASSERT_TRUE(service.waitForFinished(20000));
    EXPECT_EQ(service.exitCode(), 3);
    EXPECT_TRUE(
        QString::fromUtf8(service.readAllStandardError()).contains(QStringLiteral("уже используется")));

    // SIGTERM ends it like the end of a desktop session: no question, exit code 0.
    ::kill(static_cast<pid_t>(third.process.processId()), SIGTERM);
    ASSERT_TRUE(third.process.waitForFinished(20000));
    EXPECT_EQ(third.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third.process.exitCode(), 0);

    // The system log also went to the root's log file: the missing field.xml of this empty root.
    const QString log =
        QString::fromUtf8(TestUtil::readFile(QDir(work.path()).filePath(QStringLiteral("log/quarvel.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("field.xml"))) << log.toStdString();
}
