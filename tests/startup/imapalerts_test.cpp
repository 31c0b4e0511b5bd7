// On the real mail servers (Dovecot and Postfix on 127.0.0.1): Bob's main window, watching
// his INBOX through IDLE, lists a phone message from another user's copy and alerts as soon
// as the server has it, without a poll or Get Messages.
#include <QLabel>
#include <QTest>

#include "mail/inboxwatcher.h"
#include "mail/modmail.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mailusercopy.h"
#include "mailworld.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "startup/notifications.h"

namespace {

class ImapAlerts : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        ASSERT_FALSE(HasFailure()) << "the test needs the test mail servers";
    }
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        PostOfficeFixture::TearDown();
    }

    ImapWorld world;
    ScriptedBoxesScope boxes;
    ScriptedSoundScope sound;
    std::unique_ptr<frmMain> window;
};

TEST_F(ImapAlerts, ADeliveryThroughTheServerIsListedAndAlertedWithoutAPoll)
{
    const auto [ann, annPassword] = world.account(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const auto [bob, bobPassword] = world.account(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), bob));
    prompts->logonAnswer = LogonChoice{bob, bobPassword, QStringLiteral("Bob Roe"), false};
    ASSERT_TRUE(LogonMail());
    window = std::make_unique<frmMain>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FetchPhoneMessages(true, true);
    window->ApplyAlertSwitches();
    ASSERT_TRUE(window->Alerts().Watcher().Watching()) << "Dovecot offers IDLE";

    int exitCode = 0;
    const QByteArray sent = RunCopy(annPassword,
                                    {ann, QStringLiteral("send"), world.addressOf(QStringLiteral("bob")),
                                     QStringLiteral("PHONE: Ann Lee\t555-1234"), QStringLiteral("Please call")},
                                    &exitCode);
    ASSERT_EQ(exitCode, 0) << sent.constData();

    ASSERT_TRUE(QTest::qWaitFor([&] { return window->lvMsgs->topLevelItemCount() > 0; }, 30000));
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    ASSERT_NE(window->Alerts().Popup(), nullptr);
    EXPECT_EQ(window->Alerts().Popup()->Label1->text(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(sound.sound().beeps, 1);
    EXPECT_EQ(window->Alerts().PollCount(), 0) << "no tick came";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
