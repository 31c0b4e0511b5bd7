// Recipients: names resolved against the post office's address book, and the address book
// dialog that chooses them.
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "mail/ui/addressbookdialog.h"
#include "mail/ui/qtmailprompts.h"
#include "mail/mapi/mailerror.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

// Checks how names, typed or picked, turn into recipients with addresses. SetUp signs on users
// whose names overlap, and the tests work on Ann's message set: Compose empties it, SetRecipIndex
// opens a recipient, SetRecipDisplayName fills it, and ResolveName, Send or Show looks it up. Show
// takes its names from the installed prompts, which are either the scripted ones or the Qt dialog.
// The last two tests drive that dialog directly.
class AddressBook : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        ann = &signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        signOn(QStringLiteral("amarsh"), QStringLiteral("Ann Marsh"));
        signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        signOn(QStringLiteral("bobby"), QStringLiteral("Bobby Tables"));
        signOn(QStringLiteral("zoe"), QString::fromUtf8("Зоя Ковалёва"));
    }
    MailUser *ann = nullptr;
};

TEST_F(AddressBook, NamesResolveExactlyFirstThenByAUniquePrefix)
{
    // An error of 0 means the name resolves. The failing rows hold null names, so those two
    // columns may be read only when the error is 0.
    const struct {
        const char *typed;
        std::int64_t error;
        const char *displayName;
        const char *address;
    } rows[] = {
        {"ann lee", 0, "Ann Lee", "ann@postoffice"},
        {"  Bob Roe ", 0, "Bob Roe", "bob@postoffice"},
        {"BOB", 0, "Bob Roe", "bob@postoffice"},           // exact mailbox name beats the prefix of "bobby"
        {"Ann M", 0, "Ann Marsh", "amarsh@postoffice"},
        {"amar", 0, "Ann Marsh", "amarsh@postoffice"},
        {"bobby t", 0, "Bobby Tables", "bobby@postoffice"},
        {"зоя", 0, "Зоя Ковалёва", "zoe@postoffice"},
        {"Ann", 0, "Ann Lee", "ann@postoffice"},              // the mailbox name "ann" is exact
        {"An", MailErrorNumber::AmbiguousRecipient, nullptr, nullptr},
        {"Bo", MailErrorNumber::AmbiguousRecipient, nullptr, nullptr},
        {"Carol", MailErrorNumber::UnknownRecipient, nullptr, nullptr},
        {"", MailErrorNumber::UnknownRecipient, nullptr, nullptr},
        {"Ann Lee;", MailErrorNumber::UnknownRecipient, nullptr, nullptr},
    };
    MapiMessages &set = ann->messages;
    for (const auto &row : rows) {
        // Compose drops the recipient of the row before, so index 0 equals the count again and
        // adds a fresh one.
        set.Compose();
        set.SetRecipIndex(0);
        set.SetRecipDisplayName(QString::fromUtf8(row.typed));
        // Stays 0 when ResolveName does not throw, so one comparison covers both the resolving and
        // the failing rows.
        std::int64_t error = 0;
        QString description;
        try {
            set.ResolveName();
        } catch (const MailError &e) {
            error = e.number();
            description = e.description();
        }
        EXPECT_EQ(error, row.error) << row.typed;
        if (row.error == 0) {
            EXPECT_EQ(set.RecipDisplayName(), QString::fromUtf8(row.displayName)) << row.typed;
            EXPECT_EQ(set.RecipAddress(), QString::fromUtf8(row.address)) << row.typed;
        } else {
            EXPECT_FALSE(description.isEmpty());
        }
    }
}

TEST_F(AddressBook, AnAmbiguousNameNamesTheCandidates)
{
    MapiMessages &set = ann->messages;
    set.Compose();
    set.SetRecipIndex(0);
    set.SetRecipDisplayName(QStringLiteral("ann"));
    set.ResolveName();  // the mailbox "ann" is exact
    // "An" equals no display name or mailbox name but begins both Ann Lee and Ann Marsh, so the
    // prefix step finds two candidates.
    set.SetRecipDisplayName(QStringLiteral("An"));
    try {
        set.ResolveName();
        FAIL() << "resolved";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::AmbiguousRecipient);
        EXPECT_TRUE(error.description().contains(QStringLiteral("Ann Lee")));
        EXPECT_TRUE(error.description().contains(QStringLiteral("Ann Marsh")));
    }
}

TEST_F(AddressBook, AnUnknownRecipientStopsTheSendAndNothingIsDelivered)
{
    MapiMessages &set = ann->messages;
    set.Compose();
    set.SetRecipIndex(0);
    set.SetRecipDisplayName(QStringLiteral("Bob Roe"));
    set.ResolveName();
    set.SetRecipIndex(1);
    set.SetRecipDisplayName(QStringLiteral("Nobody Here"));  // not resolved before sending
    set.SetMsgSubject(QStringLiteral("PHONE: x\t1"));
    set.SetMsgType(QString::fromUtf16(PhoneMessageClass));
    try {
        set.Send(false);
        FAIL() << "sent";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::UnknownRecipient);
    }
    // Bob was resolved and stands first, so an empty folder shows that no copy goes out before the
    // whole list has resolved.
    EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());
}

TEST_F(AddressBook, RecipientIndexAddsAtTheCountOnly)
{
    MapiMessages &set = ann->messages;
    set.Compose();
    EXPECT_EQ(set.RecipCount(), 0);
    // Compose selects no recipient, so there is nothing yet to take the name.
    EXPECT_THROW(set.SetRecipDisplayName(QStringLiteral("x")), MailError);
    set.SetRecipIndex(0);
    // With one recipient the count is 1, so index 1 adds the second. Index 3 below lies past the
    // count of 2 and is refused.
    set.SetRecipIndex(1);
    EXPECT_EQ(set.RecipCount(), 2);
    EXPECT_THROW(set.SetRecipIndex(3), MailError);
    set.SetRecipType(1);
    EXPECT_EQ(set.RecipType(), 1);
    set.Compose();
    EXPECT_EQ(set.RecipCount(), 0) << "a new message starts without recipients";
}

TEST_F(AddressBook, ChosenNamesBecomeTheRecipients)
{
    MapiMessages &set = ann->messages;
    set.Compose();
    // The order differs from the address book's, where Ann Marsh comes before Bob Roe. The
    // addresses must follow the order of picking.
    prompts->pickNames = QStringList{QStringLiteral("Bob Roe"), QStringLiteral("Ann Marsh"), QString::fromUtf8("Зоя Ковалёва")};
    set.Show(false);
    ASSERT_EQ(set.RecipCount(), 3);
    QStringList addresses;
    for (int i = 0; i < 3; ++i) {
        set.SetRecipIndex(i);
        addresses.append(set.RecipAddress());
        EXPECT_EQ(set.RecipType(), 1);
    }
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("bob@postoffice"), QStringLiteral("amarsh@postoffice"),
                                      QStringLiteral("zoe@postoffice")}));

    // An empty pick stands for a cancelled dialog, unlike a list of names, and Show reports it as
    // UserAbort.
    prompts->pickNames.reset();
    try {
        set.Show(false);
        FAIL() << "no error on cancel";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::UserAbort);
    }
    EXPECT_EQ(set.RecipCount(), 3) << "cancel leaves the recipients";
}

TEST_F(AddressBook, TheDialogListsTheUsersAndAllowsSeveral)
{
    AddressBookDialog dialog;
    // The preselected name is in lower case while the book has "Bob Roe", so the match must ignore
    // case for one entry to be chosen below.
    dialog.setAddressBook(SessionBackend(ann->session.SessionID())->addressBook(), {QStringLiteral("bob roe")});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget *list = dialog.list();
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown.append(list->item(row)->text());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Ann Marsh"), QStringLiteral("Bob Roe"),
                                  QStringLiteral("Bobby Tables"), QString::fromUtf8("Зоя Ковалёва")}));
    ASSERT_EQ(dialog.chosenEntries().size(), 1);

    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        // An item view takes its mouse events in the viewport, and visualItemRect gives viewport
        // coordinates, so the click must go there and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
    };
    // A plain click replaces the selection and so drops the preselected Bob Roe. The Ctrl clicks
    // add to it, leaving rows 0, 3 and 4.
    click(0, Qt::NoModifier);
    click(3, Qt::ControlModifier);
    click(4, Qt::ControlModifier);
    const QList<AddressEntry> chosen = dialog.chosenEntries();
    ASSERT_EQ(chosen.size(), 3);
    // The list shows display names, but an entry's name is the mailbox name.
    EXPECT_EQ(chosen[0].name, QStringLiteral("ann"));
    EXPECT_EQ(chosen[1].name, QStringLiteral("bobby"));
    EXPECT_EQ(chosen[2].name, QStringLiteral("zoe"));
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(AddressBook, TheQtPromptGivesWhatWasChosenInTheDialog)
{
    // Holds the prompts that were installed before, so that they can be put back at the end.
    auto scripted = InstallMailPrompts(std::make_unique<QtMailPrompts>());
    // Looked for until it shows: the event loop turns while the book is read.
    std::function<void()> pick = [&pick] {
        // Null until the dialog runs modally; the function then queues itself again in 10 ms.
        auto *dialog = qobject_cast<AddressBookDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, pick);
            return;
        }
        // Row 2 is Bob Roe in the order that the test above checks.
        dialog->list()->item(2)->setSelected(true);
        dialog->accept();
    };
    // Queued before Show, because Show does not return until the dialog closes. The timer fires in
    // the event loop that runs meanwhile.
    QTimer::singleShot(0, pick);
    MapiMessages &set = ann->messages;
    set.Compose();
    set.Show(false);
    // Put back before the ASSERT, which would leave the test early on failure.
    InstallMailPrompts(std::move(scripted));
    ASSERT_EQ(set.RecipCount(), 1);
    set.SetRecipIndex(0);
    EXPECT_EQ(set.RecipDisplayName(), QStringLiteral("Bob Roe"));
}

} // namespace
