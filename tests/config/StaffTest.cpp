#include "TInstallSecrets.h"
#include "TStaff.h"

#include "TestUtil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
TOperator *addOperator(TStaff &staff, const QString &name, const QString &login, const QString &password,
                       quint32 rights)
{
    TOperator *op = staff.add();
    op->SetName(name);
    op->SetLogin(login);
    op->SetPassword(password);
    op->SetRights(rights);
    return op;
}

struct LoginCase
{
    const char *login;
    const char *password;
    bool ok;
};

class StaffLoginTest : public ::testing::TestWithParam<LoginCase>
{
};
} // namespace

TEST(StaffTest, BuiltInAdministrator)
{
    TStaff staff;
    ASSERT_EQ(staff.Count(), 1);
    const TOperator *admin = staff.GetOperator(0);
    EXPECT_EQ(admin->Name(), QStringLiteral("Администратор"));
    EXPECT_EQ(admin->Login(), QStringLiteral("admin"));
    EXPECT_EQ(admin->Rights(), 15u); // bits 0-3: no workspace editing
    EXPECT_EQ(staff.GetOperator(1), nullptr);
    EXPECT_EQ(staff.GetOperator(-1), nullptr);
    EXPECT_TRUE(staff.CurrentName().isEmpty());
    EXPECT_EQ(staff.CurrentRights(), 0u);
}

TEST_P(StaffLoginTest, LoginIgnoresCasePasswordIsExact)
{
    const LoginCase &c = GetParam();
    TStaff staff;
    addOperator(staff, QStringLiteral("Иванов И.И."), QStringLiteral("Иванов"), QStringLiteral("Пароль"), 1);
    const bool ok = staff.TryLogin(QString::fromUtf8(c.login), QString::fromUtf8(c.password));
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(staff.CurrentName().isEmpty(), !c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaffLoginTest,
    ::testing::Values(LoginCase{"admin", "Tilda", true}, LoginCase{"ADMIN", "Tilda", true},
                      LoginCase{"aDmIn", "Tilda", true}, LoginCase{"admin", "tilda", false},
                      LoginCase{"admin", "TILDA", false}, LoginCase{"admin", "", false},
                      LoginCase{"admin ", "Tilda", false}, LoginCase{"", "", false},
                      LoginCase{"ИВАНОВ", "Пароль", true}, LoginCase{"иванов", "пароль", false}));

TEST(StaffTest, EqualLoginsEachWithOwnPasswordFirstWinsOnFullMatch)
{
    TStaff staff;
    addOperator(staff, QStringLiteral("Первый"), QStringLiteral("smena"), QStringLiteral("111"), 1);
    addOperator(staff, QStringLiteral("Второй"), QStringLiteral("SMENA"), QStringLiteral("222"), 2);
    addOperator(staff, QStringLiteral("Третий"), QStringLiteral("smena"), QStringLiteral("111"), 4);
    ASSERT_TRUE(staff.TryLogin(QStringLiteral("smena"), QStringLiteral("222")));
    EXPECT_EQ(staff.CurrentName(), QStringLiteral("Второй"));
    EXPECT_EQ(staff.CurrentRights(), 2u);
    ASSERT_TRUE(staff.TryLogin(QStringLiteral("Smena"), QStringLiteral("111")));
    EXPECT_EQ(staff.CurrentName(), QStringLiteral("Первый"));
    EXPECT_EQ(staff.CurrentRights(), 1u);
}

TEST(StaffTest, FailedLoginKeepsOperatorLogoutClears)
{
    TStaff staff;
    ASSERT_TRUE(staff.TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
    EXPECT_FALSE(staff.TryLogin(QStringLiteral("admin"), QStringLiteral("wrong")));
    EXPECT_EQ(staff.CurrentName(), QStringLiteral("Администратор"));
    EXPECT_EQ(staff.CurrentRights(), 15u);
    staff.Logout();
    EXPECT_TRUE(staff.CurrentName().isEmpty());
    EXPECT_EQ(staff.CurrentRights(), 0u);
}

TEST(OperatorTest, RightsFollowTheCheckValue)
{
    TStaff staff;
    TOperator *op =
        addOperator(staff, QStringLiteral("Петров"), QStringLiteral("petrov"), QStringLiteral("1"), 0x1F);
    EXPECT_EQ(op->Rights(), 0x1Fu);
    // Renaming or changing the login without setting the rights again voids them.
    op->SetName(QStringLiteral("Петров П."));
    EXPECT_EQ(op->Rights(), 0u);
    EXPECT_EQ(op->StoredRights(), 0x1Fu);
    op->SetRights(0x1F);
    EXPECT_EQ(op->Rights(), 0x1Fu);
    op->SetLogin(QStringLiteral("PETROV"));
    EXPECT_EQ(op->Rights(), 0u);
    // An operator without valid rights still logs in, with no rights.
    EXPECT_TRUE(staff.TryLogin(QStringLiteral("petrov"), QStringLiteral("1")));
    EXPECT_EQ(staff.CurrentName(), QStringLiteral("Петров П."));
    EXPECT_EQ(staff.CurrentRights(), 0u);
    // Raising the stored rights by hand without a check value gives nothing.
    op->SetRights(1);
    const quint32 checksum = op->Checksum();
    op->SetRights(0xFFFF);
    op->SetChecksum(checksum);
    EXPECT_EQ(op->Rights(), 0u);
}

TEST(OperatorTest, CheckValueCoversEveryFieldAndBit)
{
    const QString name = QStringLiteral("Оператор"), login = QStringLiteral("1");
    const quint32 base = TOperator::CheckValue(name, login, 0);
    for (int bit = 0; bit < 32; ++bit)
        EXPECT_NE(TOperator::CheckValue(name, login, 1u << bit), base) << bit;
    // Moving a character between name and login changes the value: the fields are not just joined.
    EXPECT_NE(TOperator::CheckValue(QStringLiteral("ab"), QStringLiteral("c"), 1),
              TOperator::CheckValue(QStringLiteral("a"), QStringLiteral("bc"), 1));
    EXPECT_NE(TOperator::CheckValue(QString(), QString(), 0), 0u);
}

TEST(OperatorTest, FileReadScopeNeedsTheStoredCheckValue)
{
    TOperator reference;
    reference.SetRights(7);
    {
        TOperator::FileReadScope scope;
        TOperator withChecksum, withoutChecksum;
        // The reader's order: Rights, then Checksum when the file has one.
        withChecksum.SetRights(7);
        withChecksum.SetChecksum(reference.Checksum());
        withoutChecksum.SetRights(7);
        EXPECT_EQ(withChecksum.Rights(), 7u);
        EXPECT_EQ(withoutChecksum.Rights(), 0u);
        // The built-in administrator stays valid even when created while a file is read.
        TStaff staff;
        EXPECT_EQ(staff.GetOperator(0)->Rights(), 15u);
    }
    TOperator later;
    later.SetRights(7);
    EXPECT_EQ(later.Rights(), 7u);
}

TEST(OperatorTest, PropertiesInFileOrder)
{
    QStringList names;
    for (const TPropInfo &p : TOperator::staticProperties())
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Name", "Login", "Password", "Rights", "Checksum"}));
}

// The built-in administrator and the key table come from the installation when it overrides them.
TEST(StaffTest, InstallationOverridesAdministratorAndKey)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an installation keys file counts only when root owns it";
    const quint32 builtInCheck = TOperator::CheckValue(QStringLiteral("x"), QStringLiteral("y"), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secrets.ini"));
    ASSERT_TRUE(TestUtil::writeFile(path, "AdminLogin=chief\nAdminPassword=S3cret\nAdminRights=31\n"
                                          "StaffKey=0102030405060708\n"));
    qputenv("QUARVEL_SECRETS_FILE", path.toUtf8());
    TInstallSecrets::reload();
    {
        TStaff staff;
        EXPECT_FALSE(staff.TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
        ASSERT_TRUE(staff.TryLogin(QStringLiteral("CHIEF"), QStringLiteral("S3cret")));
        EXPECT_EQ(staff.CurrentRights(), 31u);
        EXPECT_NE(TOperator::CheckValue(QStringLiteral("x"), QStringLiteral("y"), 1), builtInCheck);
    }
    // Blanks around the values, as in "Name = value", are no part of them.
    ASSERT_TRUE(TestUtil::writeFile(path, "AdminLogin = chief\r\nAdminPassword =  S3cret \r\n"));
    TInstallSecrets::reload();
    {
        TStaff staff;
        EXPECT_TRUE(staff.TryLogin(QStringLiteral("chief"), QStringLiteral("S3cret")));
        EXPECT_EQ(staff.CurrentRights(), 15u);
    }
    // A key that is not 16 hex digits is ignored.
    ASSERT_TRUE(TestUtil::writeFile(path, "StaffKey=01020304050607zz\nAdminRights=many\n"));
    TInstallSecrets::reload();
    EXPECT_EQ(TOperator::CheckValue(QStringLiteral("x"), QStringLiteral("y"), 1), builtInCheck);
    EXPECT_EQ(TStaff().GetOperator(0)->Rights(), 15u);
    qunsetenv("QUARVEL_SECRETS_FILE");
    TInstallSecrets::reload();
}

// A keys file that anybody but root could have written grants nothing: whoever can start the program
// would otherwise choose the administrator's rights and the operators' key.
TEST(StaffTest, InstallationKeysFileCountsOnlyWhenOnlyRootCanWriteIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of root and of another owner need root to be made";
    const quint32 builtInCheck = TOperator::CheckValue(QStringLiteral("x"), QStringLiteral("y"), 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secrets.ini"));
    ASSERT_TRUE(TestUtil::writeFile(path, "AdminLogin=chief\nAdminPassword=S3cret\nAdminRights=4294967295\n"
                                          "StaffKey=0102030405060708\n"));
    qputenv("QUARVEL_SECRETS_FILE", path.toUtf8());
    struct Case
    {
        const char *name;
        uid_t owner;
        mode_t mode;
        bool honoured;
    };
    const Case cases[] = {
        {"root, 0600", 0, 0600, true},
        {"root, 0644", 0, 0644, true},
        {"root, group-writable", 0, 0620, false},
        {"root, writable by all", 0, 0606, false},
        {"another user", 65534, 0600, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, 0), 0) << c.name;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0) << c.name;
        TInstallSecrets::reload();
        TStaff chief;
        EXPECT_EQ(chief.TryLogin(QStringLiteral("chief"), QStringLiteral("S3cret")), c.honoured) << c.name;
        TStaff builtIn;
        EXPECT_EQ(builtIn.TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")), !c.honoured) << c.name;
        // The installation named its own file: the built-in administrator it meant to replace gets
        // no rights from a file that was refused.
        EXPECT_EQ(c.honoured ? chief.CurrentRights() : builtIn.CurrentRights(), c.honoured ? 0xFFFFFFFFu : 0u)
            << c.name;
        EXPECT_EQ(TOperator::CheckValue(QStringLiteral("x"), QStringLiteral("y"), 1) != builtInCheck,
                  c.honoured)
            << c.name;
        EXPECT_EQ(TInstallSecrets::Notice().isEmpty(), c.honoured) << c.name;
        EXPECT_FALSE(TInstallSecrets::Notice().contains(QStringLiteral("S3cret"))) << c.name;
    }
    qunsetenv("QUARVEL_SECRETS_FILE");
    TInstallSecrets::reload();
}

// QUARVEL_SECRETS_FILE naming a file that is not there (a typo, an unmounted share) must not bring the
// built-in administrator back with full rights; without the variable the built-in one stays as it is.
TEST(StaffTest, NamedKeysFileThatIsMissingWithdrawsTheBuiltInRights)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-such-secrets.ini"));
    qputenv("QUARVEL_SECRETS_FILE", path.toUtf8());
    TInstallSecrets::reload();
    {
        TStaff staff;
        ASSERT_TRUE(staff.TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
        EXPECT_EQ(staff.CurrentRights(), 0u);
        EXPECT_TRUE(TInstallSecrets::Notice().contains(path)) << TInstallSecrets::Notice().toStdString();
        EXPECT_TRUE(TInstallSecrets::Notice().contains(QStringLiteral("не получает прав")));
    }
    qunsetenv("QUARVEL_SECRETS_FILE");
    TInstallSecrets::reload();
    if (!QFile::exists(QStringLiteral("/etc/quarvel/secrets.ini"))) {
        TStaff staff;
        ASSERT_TRUE(staff.TryLogin(QStringLiteral("admin"), QStringLiteral("Tilda")));
        EXPECT_EQ(staff.CurrentRights(), 15u);
        EXPECT_TRUE(TInstallSecrets::Notice().isEmpty());
    }
}

// Check values computed elsewhere (zlib's crc32 over the UTF-16 fields mixed with the built-in key
// table by hand), so that plant files of other installations with the built-in key keep their rights.
TEST(OperatorTest, CheckValueKnownAnswers)
{
    struct Case
    {
        const char *name;
        const char *login;
        quint32 rights;
        quint32 check;
    } cases[] = {
        {"Администратор", "admin", 15, 0xB603BBF4u},
        {"", "", 0, 0x764AAF85u},
        {"Иванов И.И.", "ivanov", 0x1F, 0x863EDDD4u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TOperator::CheckValue(QString::fromUtf8(c.name), QString::fromUtf8(c.login), c.rights),
                  c.check)
            << c.login;
    EXPECT_EQ(TStaff().GetOperator(0)->Checksum(), 0xB603BBF4u) << "the built-in administrator";
}
