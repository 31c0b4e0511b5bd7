// Sending phone messages from the program's mail session, the recipients a list of names
// gives, names chosen in the address book, and saving a message back through its object.
#include "mail/mapi/mailerror.h"
#include "officefixture.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

// Exercises the phone-message side of the mail layer against real mailboxes of a test post office.
// Each test signs on a second user and the program's own session, acts through that shared
// session, then reads the result back from the users' inboxes or from the message collection.
// Message boxes are recorded instead of answered by hand, so a test also checks which box a
// failure raised, or that none appeared. The recorded boxes and the shared message set carry over
// between steps, so the table-driven tests reset them for each row.
const QString Phone = QString::fromUtf16(PhoneMessageClass);
const QString Subject = QStringLiteral("PHONE: ! Dana Ruiz\t555-0142");
const QString Note = QStringLiteral("RINGWELL\r\n\r\nTO:\t\tAnn Lee\r\nMESSAGE:\tCall back.\r\n[[0|00]]");

class Sending : public OfficeFixture
{
protected:
    // The base fixture must run first, as it provides the sign-on helper. A failed ASSERT here
    // keeps the test body from running, so the tests can count on cy being set and the program's
    // session being signed on.
    void SetUp() override
    {
        OfficeFixture::SetUp();
        cy = &signOn(QStringLiteral("cy"), QStringLiteral("Cy Wong"));
        ASSERT_TRUE(LogonMail());
    }

    // The phone messages in a user's inbox: subject and note text of each.
    static QList<std::pair<QString, QString>> inbox(MailUser &user)
    {
        // The fetch filter means a message of another class would not be counted here.
        user.messages.SetFetchMsgType(Phone);
        user.messages.Fetch();
        QList<std::pair<QString, QString>> found;
        for (int i = 0; i < user.messages.MsgCount(); ++i) {
            // The Msg properties read the message at the current index, so the index has to move
            // before each read.
            user.messages.SetMsgIndex(i);
            found.append({user.messages.MsgSubject(), user.messages.MsgNoteText()});
        }
        return found;
    }

    ScriptedBoxesScope scope;
    // Points at the user signOn returned; nothing here deletes it.
    MailUser *cy = nullptr;
};

struct Recipient {
    QString name;
    int type;
    // Compares name and type; the vector comparison in the recipient test depends on it.
    bool operator==(const Recipient &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Recipient. It makes a failed comparison print names and types instead of raw bytes.
void PrintTo(const Recipient &recipient, std::ostream *os)
{
    *os << '{' << recipient.name.toStdString() << ", " << recipient.type << '}';
}

// Reads the recipients by moving the set's current recipient, so the index is left on the last
// one.
std::vector<Recipient> RecipientsOf(MapiMessages &set)
{
    std::vector<Recipient> found;
    for (int i = 0; i < set.RecipCount(); ++i) {
        set.SetRecipIndex(i);
        found.push_back({set.RecipDisplayName(), set.RecipType()});
    }
    return found;
}

TEST_F(Sending, AddRecipientsTakesEachNameOfTheListInOrderAfterThoseThere)
{
    const struct {
        const char *shows;
        const char *list;
        bool resolve;
        int type;
        std::int64_t error;
        // Also checked when the call fails: the name that would not resolve is already in the set,
        // while those after it are not. "Nobody Here;Cy Wong" leaves Nobody Here and no Cy Wong.
        std::vector<Recipient> recipients;  // after the one already there
    } rows[] = {
        {"two names, resolved, blanks around them dropped", "ann lee;  Cy Wong ", true, 1, 0,
         {{"Ann Lee", 1}, {"Cy Wong", 1}}},
        {"a list ending in \";\" gives no extra recipient", "Ann Lee;", true, 1, 0, {{"Ann Lee", 1}}},
        {"\";\" then a blank gives one more, empty name", "Ann Lee; ", false, 1, 0, {{"Ann Lee", 1}, {"", 1}}},
        {"two semicolons in a row give an empty name between", "Ann Lee;;Cy Wong", false, 1, 0,
         {{"Ann Lee", 1}, {"", 1}, {"Cy Wong", 1}}},
        {"only blanks are trimmed, a TAB stays", "\tCy Wong", false, 1, 0, {{"\tCy Wong", 1}}},
        {"the type given is the type of each", "Cy Wong;Ann Lee", false, 2, 0, {{"Cy Wong", 2}, {"Ann Lee", 2}}},
        {"an empty list adds nothing", "", true, 1, 0, {}},
        {"the empty name is resolved like any other: unknown", "Ann Lee; ", true, 1, MailErrorNumber::UnknownRecipient,
         {{"Ann Lee", 1}, {"", 1}}},
        {"an unknown name fails and stops the list there", "Nobody Here;Cy Wong", true, 1,
         MailErrorNumber::UnknownRecipient, {{"Nobody Here", 1}}},
    };
    MapiMessages &set = MailSession::shared().MAPIMessages1;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        // Starts an empty message, so the recipients of the previous row do not count in this one.
        set.Compose();
        set.SetRecipIndex(0);
        set.SetRecipDisplayName(QStringLiteral("Bob Roe"));
        set.SetRecipType(1);
        // Stays 0 when nothing is thrown, which is what the successful rows expect.
        std::int64_t error = 0;
        try {
            AddRecipients(QString::fromUtf8(row.list), set, row.type, row.resolve);
        } catch (const AppError &failure) {
            error = failure.number();
        }
        EXPECT_EQ(error, row.error);
        std::vector<Recipient> expected{{QStringLiteral("Bob Roe"), 1}};
        expected.insert(expected.end(), row.recipients.begin(), row.recipients.end());
        EXPECT_EQ(RecipientsOf(set), expected);
    }
}

TEST_F(Sending, SendPhoneMessageDeliversSubjectNoteAndClassToEveryName)
{
    // One name is a display name and the other the name cy signs on with; both have to resolve.
    EXPECT_TRUE(SendPhoneMessage(QStringLiteral("Ann Lee; cy"), Subject, Note));
    EXPECT_TRUE(scope.boxes().asked.empty());
    for (MailUser *user : {ann, cy}) {
        const auto found = inbox(*user);
        // Must stop the test on a wrong count, since the next lines index the first entry.
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].first, Subject);
        EXPECT_EQ(found[0].second, Note);
    }
}

TEST_F(Sending, ASendThatFailsShowsItsBoxAndSendsNothing)
{
    const struct {
        const char *shows;
        QString recipients;
        // Empty leaves the mail system working, so those rows fail through their recipient names
        // alone.
        std::optional<std::int64_t> mailSystemFails;
        bool box;
    } rows[] = {
        {"an unresolvable name among good ones", QStringLiteral("Ann Lee; Nobody Here"), std::nullopt, true},
        {"only blanks", QStringLiteral("   "), std::nullopt, true},
        {"a list ending in \";\" and a blank", QStringLiteral("Ann Lee; "), std::nullopt, true},
        {"the mail system refuses the message", QStringLiteral("Ann Lee"), MailErrorNumber::Failure, true},
        {"the user cancelled the send in the mail system", QStringLiteral("Ann Lee"),
         MailErrorNumber::CancelledDuringSend, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.shows);
        scope.boxes().asked.clear();
        // Assigned for every row, so an empty value also clears a failure set by an earlier one.
        RecordedMail::record().sendFails = row.mailSystemFails;
        EXPECT_FALSE(SendPhoneMessage(row.recipients, Subject, Note));
        if (row.box) {
            ASSERT_EQ(scope.boxes().asked.size(), 1u);
            const AskedBox &box = scope.boxes().asked[0];
            EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error Sending Message\r\n\r\n"))) << box.text.toStdString();
            // The fixed heading is 25 characters, 21 of text and 4 of line breaks, so anything
            // longer carries a description.
            EXPECT_GT(box.text.size(), 25) << "the mail system's description follows";
            EXPECT_EQ(box.style, MsgBoxStyle::Exclamation);
            EXPECT_EQ(box.title, QStringLiteral("MAPI Ringwell"));
        } else {
            EXPECT_TRUE(scope.boxes().asked.empty());
        }
        // Ann's name resolves in the first row, yet she gets nothing: one bad name holds back the
        // whole message.
        EXPECT_TRUE(inbox(*ann).isEmpty());
        EXPECT_TRUE(inbox(*cy).isEmpty());
    }
}

TEST_F(Sending, PickFromAddressBookGivesExactlyTheNamesChosen)
{
    // Five names to start with and three chosen, so entries left over from the old list would show
    // in the size.
    QStringList names{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")};
    prompts->pickNames = QStringList{QStringLiteral("Cy Wong"), QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe")};
    EXPECT_TRUE(PickFromAddressBook(names));
    EXPECT_EQ(names.size(), 3);
    // Compared as sets because the order is not promised; the size check above catches a duplicate
    // that a set would hide.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              (QSet<QString>{QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe"), QStringLiteral("Cy Wong")}));

    // Closing the book, or choosing no one: false, the names as they were, nothing shown.
    for (const std::optional<QStringList> &answer : {std::optional<QStringList>(), std::optional<QStringList>(QStringList())}) {
        const QStringList before = names;
        prompts->pickNames = answer;
        EXPECT_FALSE(PickFromAddressBook(names));
        EXPECT_EQ(names, before);
    }
    // One book for the successful pick and one for each of the two empty answers.
    EXPECT_EQ(prompts->addressBooks, 3);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Sending, SaveInboxMessageStoresThroughTheMessageObject)
{
    send(Subject, Note);
    // Brings the new message into the collection, where its id can then be looked up.
    RebuildMessages();
    const QString id = idOf(Subject);
    const QString saved = Note + QStringLiteral(" Done.");
    EXPECT_EQ(SaveInboxMessage(id, QStringLiteral("PHONE: Dana Ruiz\t555-0142"), saved), InboxSave::Saved);
    EXPECT_TRUE(scope.boxes().asked.empty());
    // The copy in the collection shows the new subject before any rebuild.
    EXPECT_EQ(Messages::shared().Item(id)->Subject, QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    // Rebuilding reads the mailbox again, so the checks below prove what was stored, not what was
    // held in memory. A count of 1 shows the message was changed in place, not added beside the
    // old one.
    RebuildMessages();
    ASSERT_EQ(Messages::shared().Count(), 1);
    EXPECT_EQ(Messages::shared().Item(1)->Subject, QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    EXPECT_EQ(Messages::shared().Item(1)->NoteText(), saved);
}

TEST_F(Sending, SaveInboxMessageOfAMessageNoLongerThere)
{
    send(Subject, Note);
    RebuildMessages();
    const QString id = idOf(Subject);

    // Gone from the set the last fetch left, still in the collection: fMAPISaveMessage tells
    // it, and the step through the object counts as done.
    deleteElsewhere(Subject);
    // Fetches into the session's set without rebuilding the collection, which is what makes the
    // two disagree.
    MailSession::shared().MAPIMessages1.Fetch();
    EXPECT_EQ(SaveInboxMessage(id, Subject, Note), InboxSave::Saved);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Unable to Save Message\r\n\r\nMessage Not Found"), 48,
                                                QStringLiteral("fMAPISaveMessage Error")}));

    // Gone from the collection too: nothing shown, and the caller learns that it has gone.
    scope.boxes().asked.clear();
    // The id is unchanged; dropping its message from the collection is what turns the result from
    // Saved to Gone.
    RebuildMessages();
    EXPECT_EQ(SaveInboxMessage(id, Subject, Note), InboxSave::Gone);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

} // namespace
