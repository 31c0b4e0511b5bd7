// The start-up check of the databases in the real program: after the logon, a feature switched
// on without its file gets one, and the user is told.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "copies.h"
#include "mail/mapi/profiles.h"
#include "platform/paths.h"
#include "settings/settingsstore.h"

namespace {

TEST(StartUp, MakesTheFilesOfTheFeaturesSwitchedOnAfterTheLogon)
{
    ASSERT_TRUE(SaveSetting(QStringLiteral("Data"), QStringLiteral("CallerEnabled"), QStringLiteral("True")));
    ASSERT_TRUE(SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("True")));
    const QString caller = DataDirectory() + QStringLiteral("/rgwell.mdb");
    const QString log = DataDirectory() + QStringLiteral("/msglog.mdb");
    const QString mailbox = DefaultPostOfficePath() + QLatin1Char('/') + DefaultMailbox();
    Copies copies;
    Copy &copy = copies.start();
    const char *const told[] = {"A Caller Database Will Now Be Created", "A Message Log Database Will Now Be Created"};
    int from = 0;
    for (const char *text : told) {
        ASSERT_TRUE(copies.waitForEvent(copy, {"box", "MAPI Ringwell", QLatin1String(text)}, from)) << text;
        from = copy.find({"box", "MAPI Ringwell", QLatin1String(text)}, from) + 1;
        EXPECT_TRUE(QDir(mailbox).exists()) << "the logon came first";
        copies.tell(copy, {"answer"});
    }
    // The log file is made once its box is answered.
    ASSERT_TRUE(copies.waitFor([&] { return QFile::exists(log); }));
    EXPECT_EQ(copy.count({"box"}), 2);
    EXPECT_TRUE(QFile::exists(caller));
    EXPECT_EQ(GetSetting(QStringLiteral("Data"), QStringLiteral("CallerFile")), caller);
    EXPECT_EQ(GetSetting(QStringLiteral("MessageLog"), QStringLiteral("DataFile")), log);

    // The next start finds them and says nothing.
    copies.tell(copy, {"close", "frmMain"});
    EXPECT_EQ(copies.waitForExit(copy), 0);
    Copy &again = copies.start();
    ASSERT_TRUE(copies.waitForEvent(again, {"idle"}));
    EXPECT_FALSE(again.saw({"box"}));
}

} // namespace
