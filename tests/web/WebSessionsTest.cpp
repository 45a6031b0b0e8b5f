// Sessions and the login delay on one given clock.

#include "TWebServer.h"
#include "TWebSessions.h"

#include <gtest/gtest.h>

// With a 1000 ms limit each touching Find restarts the wait: 900 and 1800 are each under 1000
// after the previous touch, 2700 is 900 after 1800, but that look passes false, so 2900 is 1100
// after the last touch at 1800 and the session is gone.
TEST(WebSessions, InactivityEndsASessionThatRequestsKeepAlive)
{
    TWebSessions s(1000);
    const QByteArray token = s.Create(QStringLiteral("Оператор"), 3, 0);
    EXPECT_EQ(token.size(), 64);
    // A second Create for the same name and arguments must yield a different 64-character token,
    // so tokens are not derived from the name alone.
    EXPECT_NE(s.Create(QStringLiteral("Оператор"), 3, 0), token);
    ASSERT_TRUE(s.Find(token, 900));
    EXPECT_TRUE(s.Find(token, 1800)) << "the request at 900 restarted the wait";
    EXPECT_TRUE(s.Find(token, 2700, false));
    EXPECT_FALSE(s.Find(token, 2900)) << "a look without touching does not keep it alive";
    EXPECT_FALSE(s.Find(token, 2900)) << "and it stays gone";
}

// Failures are counted per address: four cost nothing, the fifth gives FirstDelayMs, the sixth
// doubles it, and forty more reach the MaxDelayMs cap; a quiet spell past ForgetMs or a success
// clears the count.
TEST(WebSessions, WrongPasswordsDelayLaterAttemptsFromTheSameAddress)
{
    TWebSessions s;
    const QString a = QStringLiteral("10.0.0.1"), b = QStringLiteral("10.0.0.2");
    for (int i = 0; i < 4; ++i)
        s.LoginFailed(a, 0);
    EXPECT_EQ(s.LoginDelayMs(a, 0), 0);
    s.LoginFailed(a, 0);
    EXPECT_EQ(s.LoginDelayMs(a, 0), TWebSessions::FirstDelayMs);
    s.LoginFailed(a, 0);
    EXPECT_EQ(s.LoginDelayMs(a, 0), 2 * TWebSessions::FirstDelayMs);
    for (int i = 0; i < 40; ++i)
        s.LoginFailed(a, 0);
    EXPECT_EQ(s.LoginDelayMs(a, 0), TWebSessions::MaxDelayMs);
    EXPECT_EQ(s.LoginDelayMs(b, 0), 0) << "another address is not slowed";
    EXPECT_EQ(s.LoginDelayMs(a, TWebSessions::ForgetMs + 1), 0) << "forgotten after a quiet spell";
    s.LoginSucceeded(a);
    EXPECT_EQ(s.LoginDelayMs(a, 0), 0);
}

// Loopback addresses, or a true second argument, give an empty notice; every other bind address,
// wildcards included, gives the clear-text message.
TEST(WebSessions, PlainHttpOffLoopbackIsLoggedAsClearText)
{
    EXPECT_TRUE(TWebServer::ClearTextNotice(QStringLiteral("127.0.0.1"), false).isEmpty());
    EXPECT_TRUE(TWebServer::ClearTextNotice(QStringLiteral("::1"), false).isEmpty());
    EXPECT_TRUE(TWebServer::ClearTextNotice(QStringLiteral("192.168.10.5"), true).isEmpty());
    for (const char *address : {"192.168.10.5", "0.0.0.0", "::"})
        EXPECT_TRUE(TWebServer::ClearTextNotice(QString::fromLatin1(address), false)
                        .contains(QStringLiteral("открытым текстом")))
            << address;
}
