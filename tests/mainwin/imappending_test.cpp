// Two users on one real mail server (Dovecot and Postfix on 127.0.0.1): Ann's copy of the
// program, a process of its own, sends a phone message; Bob's main window shows it in the
// pending list after Get Messages, and the mail link opens it and saves it back.
#include <QDeadlineTimer>
#include <QTest>
#include <QToolBar>

#include "imapoffice.h"
#include "mail/mailsession.h"
#include "mail/messages.h"
#include "mainwin/listview.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"

namespace {

using ImapPending = ImapOffice;

TEST_F(ImapPending, APhoneMessageFromAnotherCopyIsListedOpenedAndSavedBack)
{
    // Bob's program signs on at its start: the logon dialog asks for his password.
    ASSERT_NO_FATAL_FAILURE(startBobsProgram());
    EXPECT_EQ(prompts->logons, 1);
    ASSERT_NO_FATAL_FAILURE(annSends(QStringLiteral("PHONE: ! Ann Lee\t555-1234"), QStringLiteral("Please call\r\nback")));

    // Get Messages until the server has delivered it.
    QAction *getNew = window->ToolbarButton(QStringLiteral("GetNew"));
    const QDeadlineTimer deadline(30000);
    while (window->lvMsgs->topLevelItemCount() == 0 && !deadline.hasExpired()) {
        QTest::mouseClick(window->toolbarMain->widgetForAction(getNew), Qt::LeftButton);
        QTest::qWait(20);
    }
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    ASSERT_EQ(Messages::shared().Count(), 1);
    const QString id = Messages::shared().Item(1)->ID();
    EXPECT_EQ(Messages::shared().Item(1)->Subject, QStringLiteral("PHONE: ! Ann Lee\t555-1234"));
    EXPECT_EQ(Messages::shared().Item(1)->Sender.Name, QStringLiteral("Ann Lee"));

    EXPECT_EQ(GetNoteText(id), QStringLiteral("Please call\r\nback"));
    ASSERT_TRUE(fMAPISaveMessage(id, QStringLiteral("PHONE: ! Ann Lee\t555-1234"), QStringLiteral("Called back\r\n")));
    QTest::mouseClick(window->toolbarMain->widgetForAction(getNew), Qt::LeftButton);
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1) << "the saved message takes the old one's place";
    ASSERT_EQ(Messages::shared().Count(), 1);
    EXPECT_EQ(GetNoteText(Messages::shared().Item(1)->ID()), QStringLiteral("Called back\r\n"));
    EXPECT_TRUE(Messages::shared().Item(1)->Read);
    EXPECT_TRUE(boxes.boxes().asked.empty()) << "no mail error on the way";

    for (const QString &password : world.passwords())
        EXPECT_EQ(FilesHolding(QDir::homePath(), password.toUtf8()), QStringList());
}

} // namespace
