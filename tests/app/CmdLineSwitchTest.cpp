/*
 * Checks FindCmdLineSwitch for the switch Login against a table of argument lists: a '-' or '/'
 * prefix is needed, letter case is ignored, and the value follows directly or after a colon, never
 * taken from the next argument.
 */
#include "CmdLineSwitch.h"

#include <gtest/gtest.h>

struct SwitchCase
{
    QStringList args;
    bool found;
    QString value;
};

class CmdLineSwitchTest : public ::testing::TestWithParam<SwitchCase>
{
};

TEST_P(CmdLineSwitchTest, FindsAppendedValueOnly)
{
    const SwitchCase &c = GetParam();
    // Seeded so that a found switch must overwrite it; when nothing is found the value is not
    // checked.
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(FindCmdLineSwitch(c.args, QStringLiteral("Login"), &value), c.found);
    if (c.found) {
        EXPECT_EQ(value, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CmdLineSwitchTest,
    ::testing::Values(SwitchCase{{"-Login:admin"}, true, "admin"},
                      SwitchCase{{"/login:Admin"}, true, "Admin"}, SwitchCase{{"-LOGINadmin"}, true, "admin"},
                      // The value in the next parameter is not accepted: the switch has an empty value.
                      SwitchCase{{"-Login", "admin"}, true, ""}, SwitchCase{{"Login:admin"}, false, ""},
                      SwitchCase{{"-Password:x"}, false, ""}, SwitchCase{{}, false, ""},
                      SwitchCase{{"-Log"}, false, ""}, SwitchCase{{"-Login:"}, true, ""}));
