// On the real mail servers (Dovecot and Postfix on 127.0.0.1): Bob's main window, watching
// his INBOX through IDLE, lists a phone message from another user's copy and alerts as soon
// as the server has it, without a poll or Get Messages, also after the server restarted.
#include <QLabel>
#include <QTest>

#include "imapoffice.h"
#include "mail/inboxwatcher.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "qtprint.h"
#include "scriptedsound.h"
#include "phonemsg/notetext.h"
#include "mainwin/notifications.h"

namespace {

class ImapAlerts : public ImapOffice
{
protected:
    ScriptedSoundScope sound;
};

TEST_F(ImapAlerts, ADeliveryThroughTheServerIsListedAndAlertedWithoutAPoll)
{
    ASSERT_NO_FATAL_FAILURE(startBobsProgram());
    window->FetchPhoneMessages(true, true);
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(window->Alerts().Watcher().Watching()) << "Dovecot offers IDLE";
    ASSERT_NO_FATAL_FAILURE(annSends(QStringLiteral("PHONE: Ann Lee\t555-1234"), QStringLiteral("Please call")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->lvMsgs->topLevelItemCount() > 0; }, 30000));
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    ASSERT_NE(window->Alerts().Popup(), nullptr);
    EXPECT_EQ(window->Alerts().Popup()->Label1->text(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(sound.sound().beeps, 1);
    EXPECT_EQ(window->Alerts().PollCount(), 0) << "no tick came";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

// Bob's and Ann's accounts on servers of the test's own, which it stops and starts.
class ImapAlertsOnOwnServers : public ImapAlerts
{
protected:
    void SetUp() override
    {
        ImapAlerts::SetUp();
        ASSERT_FALSE(HasFailure());
        for (const auto &[profile, password] : {ann, bob}) {
            ASSERT_TRUE(servers.addUser(profile, password));
            servers.serve(profile);
        }
    }

    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }

    PrivateMailServers servers;
};

TEST_F(ImapAlertsOnOwnServers, AfterTheServerRestartsAlertsComeBackByThemselvesAndTheStatusBarSaysSoMeanwhile)
{
    SetPollMinutes(0);
    ASSERT_NO_FATAL_FAILURE(startBobsProgram());
    window->FetchPhoneMessages(true, true);
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Alerts().Watcher().Live(); }, 30000));
    QTest::qWait(InboxWatcher::MostWaitMs * 2);  // the fetch for what came before the watch

    ASSERT_TRUE(servers.stop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingPanel().endsWith(QLatin1String(" - Alerts Not Live")); }, 30000))
        << qPrintable(pendingPanel());
    EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread - Alerts Not Live"));
    QTest::qWait(3000);  // away a while: the watch keeps trying meanwhile
    ASSERT_TRUE(servers.start());

    // Neither a poll (there is none) nor Get Messages: the watch comes back by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Alerts().Watcher().Live(); }, 60000)) << qPrintable(pendingPanel());
    EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread"));
    ASSERT_NO_FATAL_FAILURE(annSends(QStringLiteral("PHONE: Ann Lee\t555-1234"), QStringLiteral("Please call")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->lvMsgs->topLevelItemCount() > 0; }, 30000));
    ASSERT_NE(window->Alerts().Popup(), nullptr);
    EXPECT_EQ(window->Alerts().Popup()->Label1->text(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(window->Alerts().PollCount(), 0) << "no tick came";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
