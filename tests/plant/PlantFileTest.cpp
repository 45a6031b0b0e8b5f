/*
 * Saves and loads a plant configuration through TConvPlant, which the tests read and write as
 * Project/plant.xml under the current directory. Each test runs in its own temporary directory:
 * SetUp makes it current and TearDown restores the previous one. fill() builds one plant with a
 * conveyor view, a summator, a view of an unknown kind, two duties and an extra operator. The
 * tests compare the written XML and the reloaded objects, edit the file to check how rights are
 * handled, feed missing or malformed files to read the error texts, and fix the order of the
 * stored properties.
 */
#include "TConvPlant.h"
#include "TPlantViewCollection.h"
#include "TSheduler.h"
#include "TSrConfigPaths.h"
#include "TStaff.h"
#include "TSummView.h"

#include "TestUtil.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class PlantFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        // ResetConfigRootForTests follows every change of the current directory, here and in
        // TearDown, so each test resolves its configuration paths from its own temporary folder.
        QDir::setCurrent(dir.path());
        ResetConfigRootForTests();
        // Gives SavePlant a folder to write into; the error test removes it on purpose.
        QDir().mkpath(QStringLiteral("Project"));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous);
        ResetConfigRootForTests();
    }

    QString plantPath() const { return dir.filePath(QStringLiteral("Project/plant.xml")); }
    QByteArray plantText() const { return TestUtil::readFile(plantPath()); }
    void writePlant(const QByteArray &text) { ASSERT_TRUE(TestUtil::writeFile(plantPath(), text)); }

    static void fill(TConvPlant &plant)
    {
        plant.SetTitle(QStringLiteral("Фабрика №2"));
        auto *views = plant.Conveyers();
        auto *conv = static_cast<TConvView *>(views->AddObjectItem(QStringLiteral("conveyer")));
        conv->SetConvId(7);
        conv->SetTitle(QStringLiteral("К-7"));
        conv->SetFormat(QString()); // emptied by the user
        auto *summ = static_cast<TSummView *>(views->AddObjectItem(QStringLiteral("summator")));
        summ->SetKoeff(0.5);
        TSummQuant *q = summ->Numerator()->add();
        q->SetConvId(7);
        q->SetKoeff(2.25);
        q->SetSkipInvalid(true);
        summ->Denominator()->add()->SetConvId(7);
        // "silo" is not a known label, so the collection creates a plain TPlantView, which the
        // round trip expects to be written as Item id="3" with no label.
        auto *unknown = static_cast<TPlantView *>(views->AddObjectItem(QStringLiteral("silo")));
        unknown->SetNominal(250);
        // AddDefault plus the night duty make the two duties the loaded Sheduler must hold, with
        // the night duty at index 1.
        plant.Sheduler()->AddDefault();
        TDuty *night = plant.Sheduler()->add();
        night->SetBegin(-4);
        night->SetHours(12);
        night->SetTitle(QStringLiteral("Ночная"));
        TOperator *op = plant.Staff()->add();
        op->SetName(QStringLiteral("Сидоров"));
        op->SetLogin(QStringLiteral("sid"));
        op->SetPassword(QStringLiteral("Пароль 1"));
        // 0x13 is written to the file as Rights="19", which the hand-edit test searches for.
        op->SetRights(0x13);
    }

    QTemporaryDir dir;
    QString previous;
};
} // namespace

TEST_F(PlantFileTest, RoundTripKeepsViewsScheduleAndOperators)
{
    TConvPlant original;
    fill(original);
    original.SavePlant();
    TestUtil::writeFile(QDir(TestUtil::binDir()).filePath(QStringLiteral("plant-sample.xml")), plantText());
    ASSERT_TRUE(original.LastError().isEmpty()) << original.LastError().toStdString();
    const QByteArray text = plantText();
    EXPECT_TRUE(text.contains("<Plant app=\"RodaRureze\""));
    EXPECT_FALSE(text.contains("Tilda")) << "passwords are stored encrypted";
    // The unknown view is written back without a label.
    EXPECT_TRUE(text.contains("<Item id=\"3\" Nominal=\"250\""));

    TConvPlant loaded;
    loaded.LoadPlant();
    ASSERT_TRUE(loaded.LastError().isEmpty()) << loaded.LastError().toStdString();
    EXPECT_EQ(loaded.Title(), QStringLiteral("Фабрика №2"));
    // The count of 3 and Vids 1 to 3 follow the order in which fill() added the views.
    ASSERT_EQ(loaded.Conveyers()->Count(), 3);
    auto *conv = dynamic_cast<TConvView *>(loaded.ViewByVid(1));
    ASSERT_NE(conv, nullptr);
    EXPECT_EQ(conv->ConvId(), 7);
    EXPECT_EQ(conv->Title(), QStringLiteral("К-7"));
    EXPECT_EQ(conv->Format(), QStringLiteral("0.00")); // an emptied text reloads with its initial value
    auto *summ = dynamic_cast<TSummView *>(loaded.ViewByVid(2));
    ASSERT_NE(summ, nullptr);
    EXPECT_DOUBLE_EQ(summ->Koeff(), 0.5);
    ASSERT_EQ(summ->Numerator()->Count(), 1);
    EXPECT_DOUBLE_EQ(summ->Numerator()->item(0)->Koeff(), 2.25);
    EXPECT_TRUE(summ->Numerator()->item(0)->SkipInvalid());
    EXPECT_EQ(summ->Denominator()->Count(), 1);
    // Loading links the summators to the new views.
    EXPECT_EQ(summ->Numerator()->item(0)->Link(), conv);
    EXPECT_EQ(loaded.ViewByVid(3)->className(), QStringLiteral("TPlantView"));
    EXPECT_EQ(loaded.ViewByVid(3)->Nominal(), 250);

    ASSERT_EQ(loaded.Sheduler()->Count(), 2);
    EXPECT_EQ(loaded.Sheduler()->GetItem(1)->Begin(), -4);
    EXPECT_EQ(loaded.Sheduler()->GetItem(1)->Title(), QStringLiteral("Ночная"));

    // The two operators are the one from fill() and the administrator a plant has by default.
    // "SID" logs in against the saved "sid", so logins are matched without regard to case. Each
    // successful login sets CurrentRights, here 19 and then 15.
    ASSERT_EQ(loaded.Staff()->Count(), 2);
    EXPECT_TRUE(loaded.Staff()->TryLogin(QStringLiteral("SID"), QStringLiteral("Пароль 1")));
    EXPECT_EQ(loaded.Staff()->CurrentRights(), 0x13u);
    EXPECT_TRUE(loaded.Staff()->TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
    EXPECT_EQ(loaded.Staff()->CurrentRights(), 15u);
}

// Rights edited by hand in the file are not honoured: neither raised next to the old check value nor
// with the check value removed.
TEST_F(PlantFileTest, HandEditedRightsReadAsZero)
{
    TConvPlant original;
    fill(original);
    original.SavePlant();
    QString text = QString::fromUtf8(plantText());
    ASSERT_TRUE(text.contains(QStringLiteral("Rights=\"19\"")));
    text.replace(QStringLiteral("Rights=\"19\""), QStringLiteral("Rights=\"31\""));
    // The administrator's entry loses its check value.
    const QRegularExpression adminChecksum(QStringLiteral("(Login=\"admin\"[^>]*) Checksum=\"-?\\d+\""));
    ASSERT_TRUE(adminChecksum.match(text).hasMatch());
    text.replace(adminChecksum, QStringLiteral("\\1"));
    writePlant(text.toUtf8());

    TConvPlant loaded;
    loaded.LoadPlant();
    ASSERT_TRUE(loaded.LastError().isEmpty()) << loaded.LastError().toStdString();
    TStaff *staff = loaded.Staff();
    ASSERT_TRUE(staff->TryLogin(QStringLiteral("sid"), QStringLiteral("Пароль 1")));
    EXPECT_EQ(staff->CurrentRights(), 0u);
    ASSERT_TRUE(staff->TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
    EXPECT_EQ(staff->CurrentRights(), 0u);
    // Saved again, an operator without valid rights is written with rights 0.
    loaded.SavePlant();
    EXPECT_TRUE(plantText().contains("Login=\"sid\""));
    EXPECT_FALSE(plantText().contains("Rights=\"31\""));
}

TEST_F(PlantFileTest, StaffElementReplacesTheAdministrator)
{
    // A Staff element with an empty Items list loads as no operators, so the default administrator
    // is gone. The second file has no Staff element and keeps the default administrator. The two
    // files carry different ver values, and neither load reports an error.
    writePlant("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<Plant app=\"RodaRureze\" ver=\"2.5\" Title=\"Без операторов\">\n"
               "\t<Staff>\n\t\t<Items/>\n\t</Staff>\n</Plant>\n");
    TConvPlant empty;
    empty.LoadPlant();
    ASSERT_TRUE(empty.LastError().isEmpty());
    EXPECT_EQ(empty.Staff()->Count(), 0);
    EXPECT_FALSE(empty.Staff()->TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));

    writePlant("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plant app=\"RodaRureze\" ver=\"9\"/>\n");
    TConvPlant noStaff;
    noStaff.LoadPlant();
    ASSERT_TRUE(noStaff.LastError().isEmpty());
    EXPECT_TRUE(noStaff.Staff()->TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
}

TEST_F(PlantFileTest, LoadErrorsLeaveThePlantAndReportText)
{
    // With no file, both loads report a missing file and the plant keeps its defaults: the title
    // Предприятие and the single default operator.
    TConvPlant plant;
    plant.LoadPlant();
    EXPECT_TRUE(plant.LastError().startsWith(QStringLiteral("Не найден файл ")))
        << plant.LastError().toStdString();
    plant.LoadReportPlant();
    EXPECT_TRUE(plant.ReportError().startsWith(QStringLiteral("Не найден файл ")));
    EXPECT_EQ(plant.Title(), QStringLiteral("Предприятие"));
    EXPECT_EQ(plant.Staff()->Count(), 1);

    // The root element is matched with its case, so <plant> is refused as an invalid configuration
    // and its title x is not taken.
    writePlant("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plant app=\"RodaRureze\" Title=\"x\"/>\n");
    plant.LoadPlant();
    EXPECT_TRUE(plant.LastError().startsWith(QStringLiteral("Недопустимая конфигурация ")));
    EXPECT_EQ(plant.Title(), QStringLiteral("Предприятие"));

    // For truncated XML the report load sets ReportError, and LastError is still expected to start
    // with the invalid-configuration text.
    writePlant("<Plant app=\"RodaRureze\"><Conveyers>");
    plant.LoadReportPlant();
    EXPECT_FALSE(plant.ReportError().isEmpty());
    EXPECT_TRUE(plant.LastError().startsWith(QStringLiteral("Недопустимая конфигурация ")));

    // A save into a folder that does not exist reports instead of throwing.
    QFile::remove(plantPath());
    // A plain file of the same name replaces the Project folder, so the save cannot create
    // Project/plant.xml and has to leave a LastError.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Project")));
    TestUtil::writeFile(dir.filePath(QStringLiteral("Project")), "a file, not a folder");
    plant.SavePlant();
    EXPECT_FALSE(plant.LastError().isEmpty());
}

TEST(PlantPropertiesTest, FileOrder)
{
    // Collects the property names in list order, the order the test fixes for the file.
    auto names = [](const TPropList &list) {
        QStringList out;
        for (const TPropInfo &p : list)
            out << p.name;
        return out;
    };
    EXPECT_EQ(names(TConvPlant::staticProperties()),
              (QStringList{"Title", "Conveyers", "Sheduler", "Staff"}));
    // Both view kinds share the first five names, Nominal to Dim, and then add their own.
    EXPECT_EQ(
        names(TSummView::staticProperties()),
        (QStringList{"Nominal", "Title", "Product", "Format", "Dim", "Koeff", "Numerator", "Denominator"}));
    EXPECT_EQ(names(TConvView::staticProperties()),
              (QStringList{"Nominal", "Title", "Product", "Format", "Dim", "ConvId"}));
    EXPECT_EQ(names(TSummQuant::staticProperties()), (QStringList{"ConvId", "Koeff", "SkipInvalid"}));
    EXPECT_EQ(names(TDuty::staticProperties()), (QStringList{"Begin", "Hours", "Title"}));
}
