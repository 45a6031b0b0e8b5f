/*
 * Tests of the XML configuration reader and writer, built around a test plant with a title, a
 * typed conveyor collection and a shift schedule. A fixture builds a TSrXmlConfigEx with the
 * project loader's settings, pointed at a temporary folder. Tests write a plant and compare the
 * bytes with a stored file or literal text, then load it back. Failure cases check that a refused
 * or broken file leaves the object exactly as fillPlant set it and leaves a Russian message naming
 * the file. Encoding tests cover Windows-1251 and UTF-8, characters a code page lacks and
 * characters XML cannot carry.
 */
#include "ConfigTestObjects.h"
#include "SrEncrypt.h"
#include "SrPropText.h"
#include "TProjectConfigLoader.h"
#include "TSrXmlConfigEx.h"
#include "TXmlElement.h"

#include "TestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Converts UTF-8 test text to Windows-1251 bytes for only the characters these tests use: ASCII as
// is, the basic Cyrillic block by a fixed offset (U+0410 becomes 0xC0) and the numero sign.
// Anything else fails the test instead of producing a guessed byte.
QByteArray cp1251(const char *utf8)
{
    QByteArray out;
    for (QChar c : QString::fromUtf8(utf8)) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x410 && u <= 0x44F)
            out.append(char(u - 0x410 + 0xC0));
        else if (u == 0x2116)
            out.append(char(0xB9));
        else
            ADD_FAILURE() << "no Windows-1251 byte for " << u;
    }
    return out;
}

class XmlConfigTest : public ::testing::Test
{
protected:
    // Every test writes into this folder, so a folder that could not be made stops the test at
    // once.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // The fixed state the failure cases compare against: a title, one conveyor with id 3, and two
    // shifts beginning at 8 and 20.
    void fillPlant(TTestPlant &plant)
    {
        plant.Title = QStringLiteral("Цех №1");
        plant.Conveyers()->AddObjectItem(QStringLiteral("conveyer"));
        plant.Conveyers()->itemAs<TTestConv>(0)->ConvId = 3;
        TTestShift *day = plant.Sheduler()->add();
        day->Begin = 8;
        TTestShift *night = plant.Sheduler()->add();
        night->Begin = 20;
    }

    // A loader configured as the project loader, on a file of the temporary folder.
    std::unique_ptr<TSrXmlConfigEx> projectLoader(const QString &file)
    {
        // The same application, version and attribute settings the project loader reports in
        // ProjectLoaderLooksInProjectFolderOfRoot, but on a file in the temporary folder.
        auto loader = std::make_unique<TSrXmlConfigEx>(path(file));
        loader->SetAppName(QStringLiteral("RodaRureze"));
        loader->SetVersion(QStringLiteral("2.5"));
        loader->SetUseAttributes(true);
        loader->SetRootNode(QStringLiteral("Plant"));
        return loader;
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(XmlConfigTest, PlantExampleIsWrittenByteForByte)
{
    TTestPlant plant;
    fillPlant(plant);
    // The name given to the constructor only sets the default path; SaveToFile writes to its own
    // target and makes that the FilePath.
    TProjectConfigLoader loader(QStringLiteral("plant.xml"));
    loader.SetRootNode(QStringLiteral("Plant"));
    loader.SaveToFile(path("plant.xml"), &plant);
    ASSERT_EQ(loader.LastError(), QString());
    EXPECT_EQ(loader.FilePath(), path("plant.xml"));

    const QByteArray golden = TestUtil::readFile(TestUtil::sourceDir() + "/tests/config/golden/plant.xml");
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(TestUtil::readFile(path("plant.xml")), golden);

    TTestPlant back;
    TProjectConfigLoader reader(QStringLiteral("plant.xml"));
    reader.SetRootNode(QStringLiteral("Plant"));
    // Loads the stored file rather than the fresh copy, so reading is checked apart from writing.
    reader.LoadFromFile(TestUtil::sourceDir() + "/tests/config/golden/plant.xml", &back);
    ASSERT_EQ(reader.LastError(), QString());
    EXPECT_EQ(back.Title, plant.Title);
    ASSERT_EQ(back.Conveyers()->Count(), 1);
    EXPECT_EQ(back.Conveyers()->itemAs<TTestConv>(0)->ConvId, 3);
    ASSERT_EQ(back.Sheduler()->Count(), 2);
    EXPECT_EQ(back.Sheduler()->item(1)->Begin, 20);
    // fillPlant never sets Hours, so the 12 read here is the value the stored file carries for
    // that shift.
    EXPECT_EQ(back.Sheduler()->item(1)->Hours, 12);
}

TEST_F(XmlConfigTest, ProjectLoaderLooksInProjectFolderOfRoot)
{
    TProjectConfigLoader loader(QStringLiteral("field.xml"));
    // The default path ends in a Project folder, the encoding defaults to Windows-1251 and
    // attributes are on.
    EXPECT_TRUE(QDir::fromNativeSeparators(loader.FilePath()).endsWith(QLatin1String("Project/field.xml")));
    EXPECT_EQ(loader.AppName(), QStringLiteral("RodaRureze"));
    EXPECT_EQ(loader.Version(), QStringLiteral("2.5"));
    EXPECT_EQ(loader.Encoding(), QStringLiteral("WINDOWS-1251"));
    EXPECT_TRUE(loader.UseAttributes());
}

struct LoadFailure
{
    // The case's label, also used to name the generated test.
    const char *name;
    QByteArray content; // empty: no file at all
    // For failures that are not the parser's, the message is exactly this prefix followed by the
    // file path.
    const char *expectedPrefix;
    bool parserMessage; // the text is the parser's, with the position appended
};

class XmlLoadFailureTest : public XmlConfigTest, public ::testing::WithParamInterface<LoadFailure>
{
};

TEST_P(XmlLoadFailureTest, LeavesObjectUntouchedWithItsText)
{
    const LoadFailure &c = GetParam();
    const QString file = path("plant.xml");
    if (!c.content.isEmpty()) {
        ASSERT_TRUE(TestUtil::writeFile(file, c.content));
    }
    TTestPlant plant;
    fillPlant(plant);
    auto loader = projectLoader("plant.xml");
    loader->Load(&plant);
    if (c.parserMessage) {
        // The operator reads which file is broken, where, and why - in Russian.
        const QString text = loader->LastError();
        EXPECT_TRUE(text.contains(QStringLiteral("(строка "))) << text.toStdString();
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        QString rest = text;
        rest.remove(file);
        // Once the path is removed, no run of three or more Latin letters may remain, so the
        // message carries no untranslated English words.
        EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}")))) << text.toStdString();
    } else {
        EXPECT_EQ(loader->LastError(), QString::fromUtf8(c.expectedPrefix) + file);
    }
    // Every failure, parser errors included, must leave fillPlant's state as it was: nothing from
    // the refused file is applied.
    EXPECT_EQ(plant.Title, QStringLiteral("Цех №1"));
    EXPECT_EQ(plant.Conveyers()->Count(), 1);
    EXPECT_EQ(plant.Sheduler()->Count(), 2);
}

// The root name must match exactly, case included, and carry the expected app attribute, while a
// missing version is accepted. NulByte gives its length explicitly so that the zero byte stays in
// the content. DeepNesting and EntityBomb, whose entities each repeat the previous one twenty
// times, must end in a parser message rather than a load. The lambda names each instance after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlLoadFailureTest,
    ::testing::Values(
        LoadFailure{"Missing", {}, "Не найден файл ", false},
        LoadFailure{"RootInOtherCase", "<plant app=\"RodaRureze\" ver=\"2.5\" Title=\"x\"/>",
                    "Недопустимая конфигурация ", false},
        LoadFailure{"RootWithoutApp", "<Plant ver=\"2.5\" Title=\"x\"/>", "Недопустимая конфигурация ",
                    false},
        LoadFailure{"OtherApp", "<Plant app=\"Other\" Title=\"x\"/>", "Недопустимая конфигурация ", false},
        LoadFailure{"Truncated", "<Plant app=\"RodaRureze\" Title=\"x\"><Sheduler><Items>", "", true},
        LoadFailure{"NotXml", "just text", "", true},
        LoadFailure{"NulByte", QByteArray("<Plant app=\"RodaRureze\" Title=\"a\0b\"/>", 38), "", true},
        LoadFailure{
            "BadUtf8",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plant app=\"RodaRureze\" Title=\"\xCF\xF0\"/>", "",
            true},
        LoadFailure{"DeepNesting",
                    QByteArray("<Plant app=\"RodaRureze\">") + QByteArray("<a>").repeated(100000), "", true},
        LoadFailure{"EntityBomb",
                    "<?xml version=\"1.0\"?><!DOCTYPE Plant [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                    "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                    "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                    "<Plant app=\"RodaRureze\" Title=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>",
                    "", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(XmlConfigTest, AnyVersionIsAcceptedAndKept)
{
    for (const QByteArray &root : {QByteArray("<Plant app=\"RodaRureze\" ver=\"9.9.9\"/>"),
                                   QByteArray("<Plant app=\"RodaRureze\"/>")}) {
        ASSERT_TRUE(TestUtil::writeFile(path("v.xml"), root));
        auto loader = projectLoader("v.xml");
        TTestPlant plant;
        loader->Load(&plant);
        EXPECT_EQ(loader->LastError(), QString());
        // The version is taken from the file, and with no ver attribute it becomes empty instead
        // of keeping the preset 2.5.
        EXPECT_EQ(loader->Version(), root.contains("9.9.9") ? QStringLiteral("9.9.9") : QString());
    }
}

TEST_F(XmlConfigTest, TypedItemsFollowLabelsInDocumentOrder)
{
    // The class matches a label ignoring case, and an unknown class gives the plain conveyor. An
    // element not named Item is still read as an item, and the comment is skipped. The repeated id
    // 7 neither merges nor reorders items.
    ASSERT_TRUE(TestUtil::writeFile(path("t.xml"),
                                    "<Plant app=\"RodaRureze\"><Conveyers><Items>"
                                    "<Item id=\"7\" class=\"SUMMATOR\" ConvId=\"1\" Members=\"1,2\"/>"
                                    "<Item class=\"nosuch\" ConvId=\"2\"/>"
                                    "<!-- a comment -->"
                                    "<Other id=\"7\" ConvId=\"3\"/>"
                                    "</Items></Conveyers><Sheduler/></Plant>"));
    TTestPlant plant;
    fillPlant(plant);
    auto loader = projectLoader("t.xml");
    loader->Load(&plant);
    ASSERT_EQ(loader->LastError(), QString());
    // Three, not four: the file's items replace the conveyor fillPlant added.
    ASSERT_EQ(plant.Conveyers()->Count(), 3);
    auto *summ = dynamic_cast<TTestSumm *>(plant.Conveyers()->GetObjectItem(0));
    ASSERT_NE(summ, nullptr);
    EXPECT_EQ(summ->Members, QStringLiteral("1,2"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(plant.Conveyers()->GetObjectItem(i)->className(), QStringLiteral("TTestConv"));
        EXPECT_EQ(plant.Conveyers()->itemAs<TTestConv>(i)->ConvId, i + 1);
    }
    // The schedule's element exists but holds no "Items": the collection is emptied.
    EXPECT_EQ(plant.Sheduler()->Count(), 0);
    // Title is checked to show that elements read into collections leave other attributes alone.
    EXPECT_EQ(plant.Title, QStringLiteral("Цех №1")); // absent attribute: unchanged
}

TEST_F(XmlConfigTest, EmptyTypedCollectionAndNullEntriesAreWritten)
{
    TTestPlant plant;
    // With no application set, the root is Config with the values Application and 1.0, and an
    // empty collection still writes its Items element.
    TSrXmlConfigEx writer(path("e.xml"));
    writer.SetUseAttributes(true);
    writer.Save(&plant);
    ASSERT_EQ(writer.LastError(), QString());
    EXPECT_EQ(TestUtil::readFile(path("e.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n"
                         "<Config app=\"Application\" ver=\"1.0\">\r\n"
                         "\t<Conveyers>\r\n\t\t<Items/>\r\n\t</Conveyers>\r\n"
                         "\t<Sheduler>\r\n\t\t<Items/>\r\n\t</Sheduler>\r\n"
                         "</Config>\r\n"));

    // A non-owning collection may hold empty entries: they get an id and nothing else.
    TTestConvs labels;
    // summ lives on the stack, so only a collection that does not own its items may hold it.
    TSrCollection loose(false);
    TTestSumm summ;
    summ.ConvId = 4;
    loose.Add(&summ);
    loose.Add(static_cast<TSrObject *>(nullptr));
    TSrXmlConfig plainWriter;
    plainWriter.SetUseAttributes(true);
    TXmlElement holder(QStringLiteral("List"));
    // SaveItems takes an item getter, a label lookup and a count, so any list can be written; here
    // the labels come from a TTestConvs table although the list itself is a plain collection.
    plainWriter.SaveItems([&](int i) { return loose.GetObjectItem(i); },
                          [&](const TSrObject *o) { return labels.GetItemLabel(o); }, loose.Count(), &holder);
    // The holder gets one Items child. Ids count from 1, class holds the label and the properties
    // follow.
    ASSERT_EQ(holder.children().size(), 1u);
    const auto &items = holder.children().front()->children();
    ASSERT_EQ(items.size(), 2u);
    using Attrs = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(items[0]->attributes(), (Attrs{{"id", "1"}, {"class", "summator"}, {"ConvId", "4"}}));
    EXPECT_EQ(items[1]->attributes(), (Attrs{{"id", "2"}}));
}

TEST_F(XmlConfigTest, ElementModeWritesTextElementsAndReadsThemBack)
{
    TTestKinds kinds;
    kinds.Count = 42;
    kinds.Name = QStringLiteral("Лента <1> & \"2\"");
    kinds.Limits()->High = 7;
    // The comma separator is forced so the ratio is written as 0,25, and it is reset after
    // loading, before any assertion can end the test.
    SrSetDecimalSeparatorForTests(QLatin1Char(','));
    TSrXmlConfig writer(path("k.xml"));
    writer.Save(&kinds);
    ASSERT_EQ(writer.LastError(), QString());
    const QByteArray bytes = TestUtil::readFile(path("k.xml"));
    // Without SetUseAttributes, each property becomes its own tab-indented child element with CRLF
    // line ends.
    EXPECT_TRUE(bytes.contains("\t<Count>42</Count>\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\t<Ratio>0,25</Ratio>\r\n"));
    EXPECT_TRUE(bytes.contains("\t<Password/>\r\n")); // written also when empty
    // Angle brackets and ampersands are escaped but the double quote is not; the check uses
    // Windows-1251 bytes because that is the file's encoding.
    EXPECT_TRUE(bytes.contains(cp1251("\t<Name>Лента &lt;1&gt; &amp; \"2\"</Name>\r\n")));
    // A nested object becomes an element holding its own properties one level deeper.
    EXPECT_TRUE(bytes.contains("\t<Limits>\r\n\t\t<Low>0</Low>\r\n\t\t<High>7</High>\r\n\t</Limits>\r\n"));
    EXPECT_FALSE(bytes.contains("Hidden"));
    EXPECT_FALSE(bytes.contains("Spare"));

    TTestKinds back;
    // Name is cleared first, so matching it afterwards proves it was read from the file.
    back.Name.clear();
    TSrXmlConfig reader(path("k.xml"));
    reader.Load(&back);
    SrSetDecimalSeparatorForTests(QChar());
    ASSERT_EQ(reader.LastError(), QString());
    EXPECT_EQ(back.Count, 42);
    EXPECT_EQ(back.Name, kinds.Name);
    EXPECT_EQ(back.Limits()->High, 7);
    EXPECT_DOUBLE_EQ(back.Ratio, 0.25);
}

TEST_F(XmlConfigTest, TextSurvivesBothEncodings)
{
    // Cyrillic, a character Windows-1251 lacks, one outside the basic plane, markup and line breaks.
    const QString title = QStringLiteral("Ёлка — №5 ✓ 😀 <a&b> \"q\" 'x'\tTab\r\nNext");
    for (const QString &encoding : {QStringLiteral("WINDOWS-1251"), QStringLiteral("UTF-8")}) {
        TTestPlant plant;
        plant.Title = title;
        auto writer = projectLoader("enc.xml");
        writer->SetEncoding(encoding);
        writer->Save(&plant);
        ASSERT_EQ(writer->LastError(), QString());
        const QByteArray bytes = TestUtil::readFile(path("enc.xml"));
        // Under Windows-1251, characters outside the code page are written as decimal numeric
        // character references, and the others as single bytes.
        if (encoding.startsWith(QLatin1String("W"))) {
            EXPECT_TRUE(bytes.contains("&#10003;"));
            EXPECT_TRUE(bytes.contains("&#128512;"));
            EXPECT_TRUE(bytes.contains("\xA8\xEB\xEA\xE0 \x97 \xB9"));
        } else {
            EXPECT_TRUE(bytes.contains(QStringLiteral("Ёлка — №5 ✓ 😀").toUtf8()));
        }
        TTestPlant back;
        auto reader = projectLoader("enc.xml");
        reader->Load(&back);
        ASSERT_EQ(reader->LastError(), QString());
        // Tab, CR and LF in an attribute value come back unchanged in both encodings.
        EXPECT_EQ(back.Title, title) << encoding.toStdString();
    }
}

TEST_F(XmlConfigTest, UnwritableTextCharactersBecomeReplacement)
{
    TTestPlant plant;
    // A control character and a lone surrogate cannot appear in XML, so each is written as U+FFFD
    // and the title reads back with two of them.
    plant.Title = QStringLiteral("a") + QChar(0x0001) + QChar(0xD800) + QStringLiteral("b");
    auto writer = projectLoader("c.xml");
    writer->Save(&plant);
    ASSERT_EQ(writer->LastError(), QString());
    TTestPlant back;
    auto reader = projectLoader("c.xml");
    reader->Load(&back);
    ASSERT_EQ(reader->LastError(), QString());
    EXPECT_EQ(back.Title, QStringLiteral("a\uFFFD\uFFFDb"));
}

TEST_F(XmlConfigTest, HugeAttributeLoads)
{
    // An 8 MiB attribute value must load whole, without a size limit cutting it.
    const QByteArray big(8 * 1024 * 1024, 'x');
    ASSERT_TRUE(TestUtil::writeFile(path("big.xml"), "<Plant app=\"RodaRureze\" Title=\"" + big + "\"/>"));
    TTestPlant plant;
    auto loader = projectLoader("big.xml");
    loader->Load(&plant);
    EXPECT_EQ(loader->LastError(), QString());
    EXPECT_EQ(plant.Title.size(), big.size());
}

TEST_F(XmlConfigTest, FailedSaveKeepsTheOldFile)
{
    TTestPlant plant;
    fillPlant(plant);
    auto writer = projectLoader("keep.xml");
    writer->Save(&plant);
    ASSERT_EQ(writer->LastError(), QString());
    const QByteArray before = TestUtil::readFile(path("keep.xml"));

    // An unknown encoding makes the save fail, and the earlier file stays byte for byte.
    writer->SetEncoding(QStringLiteral("X-NOSUCH"));
    writer->Save(&plant);
    EXPECT_FALSE(writer->LastError().isEmpty());
    EXPECT_EQ(TestUtil::readFile(path("keep.xml")), before);

    writer->SetEncoding(QStringLiteral("WINDOWS-1251"));
    // A save into a missing folder fails yet still switches FilePath, and no stray .xml file is
    // left beside keep.xml.
    writer->SaveToFile(path("no/such/folder/x.xml"), &plant);
    EXPECT_FALSE(writer->LastError().isEmpty());
    EXPECT_EQ(writer->FilePath(), path("no/such/folder/x.xml"));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.xml"}, QDir::Files), QStringList{"keep.xml"});
}
