// On the real mail servers (Dovecot and Postfix on 127.0.0.1): Bob's main window, watching
// his INBOX through IDLE, lists a phone message from another user's copy and alerts as soon
// as the server has it, without a poll or Get Messages.
#include <QLabel>
#include <QTest>

#include "imapoffice.h"
#include "mail/inboxwatcher.h"
#include "mainwin/listview.h"
#include "qtprint.h"
#include "scriptedsound.h"
#include "startup/notifications.h"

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
    window->ApplyAlertSwitches();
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

} // namespace
