// A phone message whose sender gave no name, only an address (another mail program or a mail
// filter sent it): the slip's "Taken By" shows the address, and the return receipt that the
// message asks for goes back to it, on either mail system.
#include <QLabel>
#include <QTest>

#include <memory>

#include "mail/mime/mimemessage.h"
#include "mail/modmail.h"
#include "mailworld.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "phonemsg/notetext.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

const QString Phone = QString::fromUtf16(PhoneMessageClass);
const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

class SenderWithoutName : public EveryBackend
{
protected:
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        EveryBackend::TearDown();
    }

    ScriptedBoxesScope boxes;
    std::unique_ptr<frmMain> window;
};

INSTANTIATE_TEST_SUITE_P(Backends, SenderWithoutName, ::testing::Values(Backend::PostOffice, Backend::Imap), BackendName);

TEST_P(SenderWithoutName, TakenByIsTheAddressAndTheReceiptGoesBackToIt)
{
    MailUser &ann = world->addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    world->addUser(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    // The program is Bob's; his open session lends it the password a server needs.
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("General"), QStringLiteral("Default"), world->mailboxOf(QStringLiteral("bob"))));
    ASSERT_TRUE(LogonMail());

    PhoneMessage slip;
    slip.to = QStringLiteral("Bob Roe");
    slip.caller = QStringLiteral("Dana Ruiz");
    slip.note = QStringLiteral("Please call");
    slip.receiptRequested = true;
    slip.logId = QStringLiteral("17");
    const QString annAddress = world->addressOf(QStringLiteral("ann"));
    ASSERT_NO_FATAL_FAILURE(world->deliverRaw(
        QStringLiteral("bob"),
        BuildMimeMessage(MimeFields{{QString(), annAddress},
                                    {{QStringLiteral("Bob Roe"), world->addressOf(QStringLiteral("bob"))}},
                                    BuildPhoneSubject(slip), BuildNoteText(slip), Phone, QDateTime::currentDateTime(),
                                    QStringLiteral("nameless-17@example.test")})));

    window = std::make_unique<frmMain>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FetchPhoneMessages(true, true);
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    QTreeWidgetItem *item = window->lvMsgs->topLevelItem(0);
    QTest::mouseClick(window->lvMsgs->viewport(), Qt::LeftButton, {}, window->lvMsgs->visualItemRect(item).center());

    EXPECT_EQ(window->laBy->text(), annAddress);
    EXPECT_EQ(window->lblReceiptStatus->text(), QStringLiteral("(Received)"));
    EXPECT_TRUE(boxes.boxes().asked.empty()) << qPrintable(boxes.boxes().asked.empty() ? QString() : boxes.boxes().asked[0].text);

    ASSERT_TRUE(world->waitForInbox(ann, 1));
    ann.messages.SetFetchMsgType(ReceiptClass);
    ann.messages.Fetch();
    ASSERT_EQ(ann.messages.MsgCount(), 1);
    EXPECT_EQ(ann.messages.MsgSubject(), QStringLiteral("17"));

    // Opened again, the message says the receipt went out, and sends none.
    window->ClearMessage();
    QTest::mouseClick(window->lvMsgs->viewport(), Qt::LeftButton, {},
                      window->lvMsgs->visualItemRect(window->lvMsgs->topLevelItem(0)).center());
    EXPECT_EQ(window->lblReceiptStatus->text(), QStringLiteral("(Received)"));
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
