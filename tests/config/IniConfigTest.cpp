#include "ConfigTestObjects.h"
#include "SrTextCodec.h"
#include "TIniFile.h"
#include "TSrIniConfig.h"

#include "TestUtil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The example object of the INI format: Title, Count, Enabled and a nested Limits.
class TTestLine : public TSrObject
{
    SR_CLASS(TTestLine)
public:
    QString Title;
    int Count = 0;
    bool Enabled = false;
    TTestLimits *Limits() const { return m_limits.get(); }
    TTestShifts *Shifts() const { return m_shifts.get(); }

private:
    std::unique_ptr<TTestLimits> m_limits = std::make_unique<TTestLimits>();
    std::unique_ptr<TTestShifts> m_shifts = std::make_unique<TTestShifts>();
};

class IniTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name = "c.ini") const { return dir.filePath(name); }
    QByteArray read(const char *name = "c.ini") const { return TestUtil::readFile(path(name)); }
    QTemporaryDir dir;
};
} // namespace

const TPropList &TTestLine::staticProperties()
{
    using C = TTestLine;
    static const TPropList list =
        TPropList(TSrObject::staticProperties())
            .string<C>("Title", &C::Title, [](C &c, const QString &v) { c.Title = v; })
            .integer<C>("Count", &C::Count, [](C &c, qint64 v) { c.Count = int(v); })
            .boolean<C>("Enabled", &C::Enabled, [](C &c, qint64 v) { c.Enabled = v != 0; })
            .object<C>("Limits", [](C &c) -> TSrObject * { return c.Limits(); })
            .object<C>("Shifts", [](C &c) -> TSrObject * { return c.Shifts(); });
    return list;
}

TEST_F(IniTest, WritesTheExampleLayout)
{
    TTestLine line;
    line.Title = QStringLiteral("Line A");
    line.Count = 3;
    line.Enabled = true;
    TSrIniConfig ini(path());
    ini.Save(&line);
    ASSERT_EQ(ini.LastError(), QString());
    EXPECT_EQ(read(), QByteArray("[General]\r\nTitle=Line A\r\nCount=3\r\nEnabled=1\r\n"
                                 "[Limits]\r\nLow=0\r\nHigh=100\r\n"));
}

TEST_F(IniTest, SectionNamesOfCollectionsAndSeparators)
{
    TTestLine line;
    line.Shifts()->add()->Begin = 6;
    line.Shifts()->add()->Begin = 18;
    TSrIniConfig ini(path());
    ini.SetObjectSeparator(QStringLiteral("/"));
    ini.Save(&line);
    const QByteArray text = read();
    EXPECT_TRUE(
        text.contains("[Shifts/Items/Item1]\r\nBegin=6\r\nHours=12\r\n[Shifts/Items/Item2]\r\nBegin=18"))
        << text.constData();

    // A top-level plain collection: base is RootNode, or the class name when RootNode is empty.
    TTestShifts shifts;
    shifts.add();
    TSrIniConfig top(path("top.ini"));
    top.Save(&shifts);
    EXPECT_TRUE(read("top.ini").startsWith("[General.Items.Item1]\r\nBegin=8"))
        << read("top.ini").constData();
    top.SetRootNode(QString());
    top.Save(&shifts);
    EXPECT_TRUE(read("top.ini").startsWith("[TTestShifts.Items.Item1]")) << read("top.ini").constData();

    // Scalars with both place and RootNode empty go to the class's own section.
    TTestLimits limits;
    top.Save(&limits);
    EXPECT_EQ(read("top.ini"), QByteArray("[TTestLimits]\r\nLow=0\r\nHigh=100\r\n"));
}

TEST_F(IniTest, ReadRulesOfSectionsAndKeys)
{
    // Windows file: CR LF, comments, a lower-case root section, blanks around names and values, lines
    // before the first section, a gap in the collection's items.
    const QString text =
        QStringLiteral("Stray=1\r\n; comment\r\n[ general ]\r\n  Title =  Линия 2  \r\n"
                       "COUNT=5\r\n\r\n[limits]\r\nhigh=50\r\n"
                       "[Shifts.Items.Item1]\r\nBegin=1\r\n[Shifts.Items.Item2]\r\nBegin=2\r\n"
                       "[Shifts.Items.Item4]\r\nBegin=4\r\n");
    ASSERT_TRUE(TestUtil::writeFile(path(), SrToCp1251(text)));
    TTestLine line;
    line.Shifts()->add();
    TSrIniConfig ini(path());
    ini.Load(&line);
    ASSERT_EQ(ini.LastError(), QString());
    EXPECT_EQ(line.Title, QStringLiteral("Линия 2"));
    EXPECT_EQ(line.Count, 5);
    EXPECT_FALSE(line.Enabled); // missing key in an existing section: ordinal unchanged
    EXPECT_EQ(line.Limits()->High, 50);
    EXPECT_EQ(line.Limits()->Low, 0);
    ASSERT_EQ(line.Shifts()->Count(), 2);
    EXPECT_EQ(line.Shifts()->item(1)->Begin, 2);
    EXPECT_TRUE(ini.IsSectionExists("GENERAL"));
    EXPECT_FALSE(ini.IsSectionExists("Stray"));

    // Save after Load: comments, stray lines and unknown keys are gone; line ends stay CR LF.
    ini.Save(&line);
    const QByteArray saved = read();
    EXPECT_FALSE(saved.contains("comment"));
    EXPECT_FALSE(saved.contains("Stray"));
    EXPECT_TRUE(saved.startsWith(SrToCp1251("[General]\r\nTitle=Линия 2\r\n")));
}

TEST_F(IniTest, OnlyNestedSectionLeavesTopLevelDefaults)
{
    ASSERT_TRUE(TestUtil::writeFile(path(), "[Limits]\nLow=5\n"));
    TTestLine line;
    line.Title = QStringLiteral("keep");
    TSrIniConfig ini(path());
    ini.Load(&line);
    EXPECT_EQ(line.Title, QStringLiteral("keep")); // no [General]: even strings are not emptied
    EXPECT_EQ(line.Limits()->Low, 5);
    // LF files are written back with LF.
    ini.Save(&line);
    EXPECT_TRUE(read().startsWith("[General]\nTitle=keep\n")) << read().constData();
}

TEST_F(IniTest, NoEmptyKeepsValuesAndSkipsEmptyTexts)
{
    ASSERT_TRUE(TestUtil::writeFile(path(), "[General]\r\nTitle=\r\nCount=\r\n"));
    for (bool noEmpty : {false, true}) {
        TTestLine line;
        line.Title = QStringLiteral("keep");
        line.Count = 9;
        TSrIniConfig ini(path());
        ini.SetNoEmpty(noEmpty);
        ini.Load(&line);
        EXPECT_EQ(line.Title, noEmpty ? QStringLiteral("keep") : QString());
        EXPECT_EQ(line.Count, 9);
    }
    TTestLine line;
    TSrIniConfig ini(path("w.ini"));
    ini.SetNoEmpty(true);
    ini.Save(&line);
    EXPECT_FALSE(read("w.ini").contains("Title"));
}

TEST_F(IniTest, MissingAndUnreadableFilesKeepValues)
{
    TTestLine line;
    line.Count = 4;
    TSrIniConfig missing(path("none.ini"));
    missing.Load(&line);
    EXPECT_EQ(missing.LastError(), QStringLiteral("Не найден файл ") + path("none.ini"));
    EXPECT_EQ(line.Count, 4);

    // A folder where the file should be: it exists but cannot be read.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    TSrIniConfig unreadable(path("folder.ini"));
    unreadable.Load(&line);
    EXPECT_FALSE(unreadable.LastError().isEmpty());
    EXPECT_EQ(line.Count, 4);
    unreadable.Save(&line);
    EXPECT_FALSE(unreadable.LastError().isEmpty());

    // LastError is not cleared by a later successful Load.
    ASSERT_TRUE(TestUtil::writeFile(path("none.ini"), "[General]\r\nCount=6\r\n"));
    missing.Load(&line);
    EXPECT_EQ(line.Count, 6);
    EXPECT_FALSE(missing.LastError().isEmpty());
}

TEST_F(IniTest, LabelledListsRoundTrip)
{
    struct ListConfig : TSrIniConfig
    {
        using TSrIniConfig::TSrIniConfig;
        TTestConvs *list = nullptr;
        void SaveClass(TSrObject *object, const QString &section) override
        {
            TSrIniConfig::SaveClass(object, section);
            if (object == list)
                SaveItems([this](int i) { return list->GetObjectItem(i); },
                          [this](const TSrObject *o) { return list->GetItemLabel(o); }, list->Count(),
                          section);
        }
        void LoadClass(TSrObject *object, const QString &section) override
        {
            TSrIniConfig::LoadClass(object, section);
            if (object == list) {
                list->Clear();
                LoadItems([this](const QString &label) { return list->AddObjectItem(label); }, section);
            }
        }
    };
    TTestConvs convs;
    convs.AddObjectItem("summator");
    convs.itemAs<TTestConv>(0)->ConvId = 7;
    convs.AddObjectItem("conveyer");
    ListConfig writer(path());
    writer.list = &convs;
    writer.Save(&convs);
    EXPECT_EQ(read(), QByteArray("[General.Items.Item1]\r\nid=1\r\nclass=summator\r\nConvId=7\r\nMembers=\r\n"
                                 "[General.Items.Item2]\r\nid=2\r\nclass=conveyer\r\nConvId=0\r\n"));
    TTestConvs back;
    ListConfig reader(path());
    reader.list = &back;
    reader.Load(&back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetObjectItem(0)->className(), QStringLiteral("TTestSumm"));
    EXPECT_EQ(back.itemAs<TTestConv>(0)->ConvId, 7);
}

TEST(IniFile, EncodingsAndInPlaceUpdates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.ini");
    struct Case
    {
        QByteArray bytes;
        TTextEncoding encoding;
    };
    const QString value = QStringLiteral("Щит №2");
    for (const Case &c :
         {Case{SrToCp1251("[Окно]\r\nName=" + value + "\r\n"), TTextEncoding::Cp1251},
          Case{("[Окно]\nName=" + value + "\n").toUtf8(), TTextEncoding::Utf8},
          Case{"\xEF\xBB\xBF" + ("[Окно]\r\nName=" + value + "\r\n").toUtf8(), TTextEncoding::Utf8Bom},
          Case{SrEncodeText("[Окно]\r\nName=" + value + "\r\n", TTextEncoding::Utf16LE),
               TTextEncoding::Utf16LE}}) {
        ASSERT_TRUE(TestUtil::writeFile(path, c.bytes));
        TIniFile ini(path);
        ASSERT_TRUE(ini.load());
        EXPECT_EQ(ini.encoding(), c.encoding);
        EXPECT_EQ(ini.readString("окно", "NAME"), value);
        ini.writeString("Окно", "Name", value);
        ASSERT_TRUE(ini.save());
        EXPECT_EQ(TestUtil::readFile(path), c.bytes); // unchanged value: identical file
    }

    ASSERT_TRUE(
        TestUtil::writeFile(path, "; placement\r\n[A]\r\nx=1\r\nx=2\r\n; end of A\r\n[a]\r\ny=3\r\n"));
    TIniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString("A", "x"), QStringLiteral("1")); // first key wins
    EXPECT_EQ(ini.readString("A", "y"), QString());           // first section wins
    EXPECT_EQ(ini.readInteger("A", "x", 0), 1);
    EXPECT_EQ(ini.readInteger("A", "nosuch", -5), -5);
    // "Рё" in Windows-1251 is D0 B8, which would read back as UTF-8 "и": such text is written as UTF-8.
    TIniFile ambiguous;
    ambiguous.writeString("A", "k", "Рё");
    EXPECT_TRUE(ambiguous.toBytes().startsWith("\xEF\xBB\xBF"));
    TIniFile reread;
    reread.parse(ambiguous.toBytes());
    EXPECT_EQ(reread.readString("A", "k"), QStringLiteral("Рё"));

    ini.writeString("A", "z", "line1\r\nline2"); // a value cannot start a new line
    ini.writeString("B", "w", "Ω");              // no Windows-1251 byte: the file turns to UTF-8
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(TestUtil::readFile(path),
              QByteArray("\xEF\xBB\xBF; placement\r\n[A]\r\nx=1\r\nx=2\r\nz=line1  line2\r\n"
                         "; end of A\r\n[a]\r\ny=3\r\n[B]\r\nw=\xCE\xA9\r\n"));
}

// A mark character right behind the byte-order mark is text (a file that was saved twice by a careless
// editor): the fuzz target found that it was dropped, so the file changed at every save and read.
TEST(IniFile, TextStartingWithAMarkCharacterReadsBackTheSame)
{
    const QByteArray inputs[] = {
        QByteArray::fromHex("fffefffefffeff6e323a"),
        QByteArray::fromHex("fffefffe5b0041005d000d000a0078003d0031000d000a00"),
        QByteArray::fromHex("efbbbfefbbbf5b415d0d0a783d310d0a"),
        QByteArray::fromHex("fffe5b0041005d00ff"), // an odd byte at the end
    };
    for (const QByteArray &bytes : inputs) {
        TIniFile first;
        first.parse(bytes);
        const QByteArray written = first.toBytes();
        TIniFile second;
        second.parse(written);
        EXPECT_EQ(second.toBytes(), written) << bytes.toHex().toStdString();
        EXPECT_EQ(second.sectionNames(), first.sectionNames()) << bytes.toHex().toStdString();
    }
}
