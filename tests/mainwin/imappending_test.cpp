// Two users on one real mail server (Dovecot and Postfix on 127.0.0.1): Ann's copy of the
// program, a process of its own, sends a phone message; Bob's main window shows it in the
// pending list after Get Messages, and the mail link opens it and saves it back.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

TEST_F(ImapPending, SendingWhenTheAddressBookHasGoneSaysWhy)
{
    // Bob's address book lives on a share, and names Ann.
    const QString book = QDir::homePath() + QStringLiteral("/share/contacts.vcf");
    const QString moved = book + QStringLiteral(".moved");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(book).path()));
    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEMAIL:" + world.addressOf(QStringLiteral("ann")).toUtf8()
               + "\r\nEND:VCARD\r\n");
    file.close();
    ASSERT_TRUE(SaveProfileValue(bob.first, QStringLiteral("AddressBook"), book));
    ASSERT_NO_FATAL_FAILURE(startBobsProgram());

    window->ComposeMessage();
    QTest::keyClicks(window->tbMsg[3], QStringLiteral("Ann Lee"));
    QTest::keyClicks(window->tbMsg[4], QStringLiteral("Dana Ruiz"));
    ASSERT_TRUE(QFile::rename(book, moved));
    window->ToolbarButtonClick(QStringLiteral("Send"));
    EXPECT_EQ(boxes.boxes().asked,
              (std::vector<AskedBox>{{QStringLiteral("Error Sending Message\r\n\r\nThe address book %1 is not there, so "
                                                     "\"Ann Lee\" cannot be looked up").arg(book),
                                      MsgBoxStyle::Exclamation, QStringLiteral("MAPI Ringwell")}}));
    EXPECT_EQ(window->SlipText(3), QStringLiteral("Ann Lee")) << "the slip is kept to send again";

    // A name the book that is there lacks is unknown, as before.
    ASSERT_TRUE(QFile::rename(moved, book));
    boxes.boxes().asked.clear();
    window->SetSlipText(3, QStringLiteral("Nobody Known"));
    window->ToolbarButtonClick(QStringLiteral("Send"));
    EXPECT_EQ(boxes.boxes().asked,
              (std::vector<AskedBox>{{QStringLiteral("Error Sending Message\r\n\r\nNo one in the address book is called "
                                                     "\"Nobody Known\""),
                                      MsgBoxStyle::Exclamation, QStringLiteral("MAPI Ringwell")}}));
}

} // namespace
