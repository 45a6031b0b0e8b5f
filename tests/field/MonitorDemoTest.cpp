#include "MonitorDemoPlant.h"
#include "TArmFrameCollection.h"
#include "TArmFrameGraph.h"
#include "TArmTabCollection.h"
#include "TConvField.h"
#include "TConvPlant.h"
#include "TConvTermCollection.h"
#include "TConveyerCollection.h"
#include "TMainConfig.h"
#include "TMainConfigLoader.h"
#include "TNwShapeCollection.h"
#include "TPlantViewCollection.h"
#include "TProjectConfigLoader.h"
#include "TSheduler.h"
#include "TSrConfigPaths.h"
#include "TVesPortCollection.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The demo configuration is the builders' objects saved once with the loaders. The test saves the
// builders' objects and what the shipped files load to, and wants the same text from both: a shipped
// file edited by hand into something the loader reads differently, or a builder changed without
// regenerating the files, fails here. QUARVEL_WRITE_DEMO=1 writes the shipped files anew.
namespace {
QString demoDir()
{
    return QDir(TestUtil::sourceDir()).filePath(QStringLiteral("examples/demo"));
}

QString saveField(TConvField &field, const QString &path)
{
    TProjectConfigLoader loader(QStringLiteral("field.xml"));
    loader.SetRootNode(QStringLiteral("Field"));
    loader.SaveToFile(path, &field);
    return loader.LastError();
}

QString loadField(TConvField &field, const QString &path)
{
    TProjectConfigLoader loader(QStringLiteral("field.xml"));
    loader.SetRootNode(QStringLiteral("Field"));
    loader.LoadFromFile(path, &field);
    return loader.LastError();
}

// Saves the builders' objects into a configuration root.
void writeDemo(const QString &root)
{
    QDir().mkpath(QDir(root).filePath(QStringLiteral("Project")));
    TConvField field;
    MonitorDemoPlant::buildField(field);
    ASSERT_EQ(saveField(field, QDir(root).filePath(QStringLiteral("Project/field.xml"))), QString());
    TConvPlant plant;
    MonitorDemoPlant::buildPlant(plant);
    ASSERT_EQ(plant.SaveToFile(QDir(root).filePath(QStringLiteral("Project/plant.xml"))), QString());
    TArmTabCollection tabs;
    MonitorDemoPlant::buildWorkspace(tabs);
    ASSERT_EQ(tabs.SaveToFile(QDir(root).filePath(QStringLiteral("Project/arm.xml"))), QString());
    ASSERT_TRUE(MonitorDemoPlant::writePictures(QDir(root).filePath(QStringLiteral("Project/Img"))));
    TMainConfig config;
    MonitorDemoPlant::buildSettings(config);
    const QString saved = QDir::currentPath();
    QDir::setCurrent(root);
    ResetConfigRootForTests();
    TMainConfigLoader settings(QStringLiteral("ConvSettings.ini"));
    settings.Save(&config);
    QDir::setCurrent(saved);
    ResetConfigRootForTests();
    ASSERT_EQ(settings.LastError(), QString());
}
} // namespace

TEST(MonitorDemoTest, ShippedFilesAreTheBuildersObjects)
{
    QTemporaryDir built;
    ASSERT_TRUE(built.isValid());
    writeDemo(built.path());
    if (qEnvironmentVariableIntValue("QUARVEL_WRITE_DEMO") == 1) {
        writeDemo(demoDir());
        GTEST_SKIP() << "demo files written to " << demoDir().toStdString();
    }

    // field.xml: loaded and saved again, it must read as the builder's field.
    TConvField shippedField;
    ASSERT_EQ(loadField(shippedField, QDir(demoDir()).filePath(QStringLiteral("Project/field.xml"))),
              QString());
    QTemporaryDir again;
    ASSERT_EQ(saveField(shippedField, again.filePath(QStringLiteral("field.xml"))), QString());
    EXPECT_EQ(TestUtil::readFile(again.filePath(QStringLiteral("field.xml"))),
              TestUtil::readFile(built.filePath(QStringLiteral("Project/field.xml"))));
    EXPECT_EQ(shippedField.Ports()->Count(), 3);
    EXPECT_EQ(shippedField.Terms()->Count(), 5);
    EXPECT_EQ(shippedField.Convs()->Count(), 5);

    TConvPlant shippedPlant;
    ASSERT_EQ(shippedPlant.LoadFromFile(QDir(demoDir()).filePath(QStringLiteral("Project/plant.xml"))),
              QString());
    ASSERT_EQ(shippedPlant.SaveToFile(again.filePath(QStringLiteral("plant.xml"))), QString());
    EXPECT_EQ(TestUtil::readFile(again.filePath(QStringLiteral("plant.xml"))),
              TestUtil::readFile(built.filePath(QStringLiteral("Project/plant.xml"))));
    EXPECT_EQ(shippedPlant.Conveyers()->Count(), 6);
    EXPECT_EQ(shippedPlant.Sheduler()->Count(), 3);

    // arm.xml and the scheme's pictures.
    TArmTabCollection shippedTabs;
    ASSERT_EQ(shippedTabs.LoadFromFile(QDir(demoDir()).filePath(QStringLiteral("Project/arm.xml"))),
              QString());
    ASSERT_EQ(shippedTabs.SaveToFile(again.filePath(QStringLiteral("arm.xml"))), QString());
    EXPECT_EQ(TestUtil::readFile(again.filePath(QStringLiteral("arm.xml"))),
              TestUtil::readFile(built.filePath(QStringLiteral("Project/arm.xml"))));
    ASSERT_GE(shippedTabs.Count(), 1);
    auto *scheme = dynamic_cast<TArmFrameGraph *>(shippedTabs.item(0)->Frames()->FrameAt(0));
    ASSERT_NE(scheme, nullptr);
    EXPECT_GT(scheme->Shapes()->Count(), 100);
    for (const QString &name : MonitorDemoPlant::pictureNames()) {
        const QString path = QDir(demoDir()).filePath(QStringLiteral("Project/Img/") + name);
        if (name.endsWith(QLatin1String(".gif"))) {
            QMovie movie(path, "gif");
            EXPECT_TRUE(movie.isValid()) << name.toStdString();
            EXPECT_EQ(movie.frameCount(), 5) << name.toStdString();
        } else {
            EXPECT_FALSE(QImageReader(path).read().isNull()) << name.toStdString();
        }
    }

    EXPECT_EQ(TestUtil::readFile(QDir(demoDir()).filePath(QStringLiteral("ConvSettings.ini"))),
              TestUtil::readFile(built.filePath(QStringLiteral("ConvSettings.ini"))));
}

// The first bytes every project file of the product starts with: the declaration in the Windows code
// page and the root element with the application's name and version.
TEST(MonitorDemoTest, ProjectFilesCarryTheProductHeader)
{
    const std::pair<const char *, const char *> files[] = {
        {"Project/field.xml", "<Field app=\"RodaRureze\" ver=\"2.5\""},
        {"Project/plant.xml", "<Plant app=\"RodaRureze\" ver=\"2.5\""},
        {"Project/arm.xml", "<Tabs app=\"RodaRureze\" ver=\"2.5\""},
    };
    for (const auto &[file, root] : files) {
        const QByteArray text = TestUtil::readFile(QDir(demoDir()).filePath(QString::fromLatin1(file)));
        EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"")) << file;
        EXPECT_TRUE(text.contains(root)) << file;
    }
}
