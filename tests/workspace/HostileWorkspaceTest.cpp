#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmTabCollection.h"
#include "TFrameGraph.h"
#include "TNwCanvas.h"
#include "TSrConfigPaths.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUARVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARVEL_ASAN 1
#endif
#endif

namespace {
// One frame of 1 x 1 pixel: enough for the player to run and for the picture to be copied.
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000ff000000000021f90400000000002c00000000010001"
                        "000002024401003b");

qint64 peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// A workspace file is edited by hand and copied between plants: whatever it holds, the scheme loads
// and paints in bounded time and memory (a huge picture spread, a font as tall as a building, a shape
// two billion pixels wide, paddings and positions at the ends of int).
class HostileWorkspaceTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        ASSERT_TRUE(TestUtil::writeFile(dir.filePath(QStringLiteral("Img/belt.gif")), kGif));
        const QString fixture = TestUtil::sourceDir() + QStringLiteral("/tests/workspace/fixtures/Hostile/") +
                                QString::fromLatin1(GetParam());
        ASSERT_TRUE(TestUtil::writeFile(dir.filePath(QStringLiteral("Project/arm.xml")),
                                        TestUtil::readFile(fixture)));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }

    QTemporaryDir dir;
    QString previous;
};

TEST_P(HostileWorkspaceTest, LoadsAndPaintsWithinBounds)
{
    TArmTabCollection tabs;
    tabs.LoadTabs();
    ASSERT_EQ(tabs.LastError().toStdString(), "");
    ASSERT_GT(tabs.Count(), 0);
    QTabWidget pages;
    pages.resize(1024, 768);
    tabs.BuildTabs(&pages);
    pages.show();
    int schemes = 0;
    for (int i = 0; i < pages.count(); ++i) {
        pages.setCurrentIndex(i);
        const QImage shot = pages.grab().toImage();
        EXPECT_FALSE(shot.isNull());
    }
    for (int t = 0; t < tabs.Count(); ++t) {
        TArmFrameCollection *frames = tabs.item(t)->Frames();
        for (int f = 0; f < frames->Count(); ++f) {
            auto *graph = dynamic_cast<TArmFrameGraph *>(frames->FrameAt(f));
            if (!graph || !graph->Window())
                continue;
            ++schemes;
            TFrameGraph *window = graph->Window();
            const QSize surface = window->Canvas()->Size();
            EXPECT_LE(qint64(surface.width()) * surface.height(), TFrameGraph::kMaxSurfacePixels)
                << surface.width() << " x " << surface.height();
            // Whatever the text's size, writing it leaves no picture per character behind.
            EXPECT_FALSE(window->Canvas()->Font().pixelSize() > TNwCanvas::kMaxGlyphHeight &&
                         window->Canvas()->UsesGlyphPictures(QStringLiteral("0")));
        }
    }
    EXPECT_GT(schemes, 0);
#ifndef QUARVEL_ASAN
    // The sanitizers' shadow memory would dwarf the figure; the bounds above hold there too.
    EXPECT_LT(peakResidentKb(), 200 * 1024);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileWorkspaceTest, ::testing::Values("spread.xml", "font.xml", "wide.xml", "padding.xml"),
    [](const ::testing::TestParamInfo<const char *> &info) {
        return QString::fromLatin1(info.param).section(QLatin1Char('.'), 0, 0).toStdString();
    });
} // namespace
