// The phone messages of the inbox as objects: what a fetch gives, the note text fetched on
// first read, the write-once identifier, the received date and time, removing and saving back,
// and the errors of the collection.
#include <QFile>

#include <functional>

#include "officefixture.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"

namespace {

// Follows phone messages from the mail system into the shared Messages collection and back. Most
// tests send a message, rebuild the collection and then act on the Message objects, while
// bobElsewhere plays a second copy of the program that reads, changes or deletes the same mail
// behind their back. The collection is a snapshot: it learns of outside changes only at the next
// RebuildMessages, and several tests use that gap to provoke errors. Failures come in two kinds,
// thrown errors with a number for misuse of the objects, and message boxes for trouble in the mail
// system.
const QString Subject = QStringLiteral("PHONE: Dana Ruiz\t555-0142");
const QString Note = QStringLiteral("RINGWELL\r\n\r\nNAME:\t\tDana Ruiz\r\nMESSAGE:\tCall back.");

// Signs the program on before the test body, which the fetches need; a failed logon in SetUp keeps
// the body from running at all. The scope member collects the boxes shown, so a test can demand a
// certain box or none.
class MessageObjects : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
    }

    // Ann sends the message Subject and Note, and the program fetches the inbox; gives that
    // message of the collection.
    std::shared_ptr<Message> sendAndFetch()
    {
        // The order matters: the collection holds what the last rebuild found, so a message sent
        // after RebuildMessages would not be in it and the lookup by identifier would fail.
        send(Subject, Note);
        RebuildMessages();
        return Messages::shared().Item(idOf(Subject));
    }

    ScriptedBoxesScope scope;
};

// Runs the action and turns a thrown AppError into its number, or gives 0 when nothing was thrown;
// other exceptions pass through and fail the test. The 64-bit result keeps numbers such as
// 0x80042710 positive, which a signed 32-bit value could not.
std::int64_t ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &error) {
        return error.number();
    }
    return 0;
}

TEST_F(MessageObjects, AFetchGivesEveryFieldAndTheReceivedDateAndTime)
{
    const std::shared_ptr<Message> message = sendAndFetch();
    EXPECT_EQ(message->Subject, Subject);
    EXPECT_EQ(message->Sender.Name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(message->Sender.Address, QStringLiteral("ann@postoffice"));
    EXPECT_FALSE(message->Read);
    // The identifier must agree with the one a separate message set sees for the same mail.
    EXPECT_EQ(message->ID(), bobElsewhere().messages.MsgID());

    const QDateTime received = QDateTime::fromString(message->DateTimeReceived(), QStringLiteral("yyyy/MM/dd HH:mm"));
    ASSERT_TRUE(received.isValid()) << message->DateTimeReceived().toStdString();
    // The received time has no seconds, so it can lie up to a minute before the real one; two
    // minutes leave room for that and for the running time of the test.
    EXPECT_LE(qAbs(received.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(message->DateReceived(), received.toString(QStringLiteral("MM/dd/yy")));
    // Qt writes AM or PM in full and the program only the first letter: 14:30 becomes "2:30 PM",
    // and dropping one character gives "2:30 P".
    EXPECT_EQ(message->TimeReceived(), received.toString(QStringLiteral("h:mm AP")).chopped(1));
}

TEST_F(MessageObjects, TheNoteTextIsFetchedOnceAndEveryReadMarksTheMessageRead)
{
    const std::shared_ptr<Message> message = sendAndFetch();
    EXPECT_EQ(message->NoteText(), Note);
    EXPECT_TRUE(message->Read);
    EXPECT_EQ(filesIn(QStringLiteral("bob"), QStringLiteral("cur")).size(), 1) << "read in the mail system too";

    // With the stored message gone, a second fetch of the text would fail with a box.
    deleteElsewhere(Subject);
    // Put back by hand to show that the flag is set on a read served from the kept text, not just
    // on the read that fetches it.
    message->Read = false;
    EXPECT_EQ(message->NoteText(), Note);
    EXPECT_TRUE(message->Read);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(MessageObjects, TheNextFetchMakesAReadMessageAnewAndItsTextIsFetchedAgain)
{
    const std::shared_ptr<Message> message = sendAndFetch();
    EXPECT_EQ(message->NoteText(), Note);
    // Another copy of the program saves the message back with a follow-up ticked.
    MapiMessages &set = bobElsewhere().messages;
    // Copy comes before the new text is set and Save after it: the change is made on the copy,
    // which Save then writes to the mailbox.
    set.Copy();
    set.SetMsgNoteText(Note + QStringLiteral(" Returned the call."));
    set.Save();

    RebuildMessages();
    const std::shared_ptr<Message> fetched = Messages::shared().Item(idOf(Subject));
    // Compares the pointers: the rebuild must put a new object in the collection, since the old
    // one would go on giving its kept text.
    EXPECT_NE(fetched, message);
    EXPECT_EQ(fetched->NoteText(), Note + QStringLiteral(" Returned the call."));
    EXPECT_EQ(message->NoteText(), Note) << "the caller's object keeps its text";
}

TEST_F(MessageObjects, ANoteTextThatCannotBeReadShowsItsBoxAndGivesTheEmptyText)
{
    const std::shared_ptr<Message> message = sendAndFetch();
    deleteElsewhere(Subject);
    EXPECT_EQ(message->NoteText(), QString());
    // The flag is set even though the text could not be read.
    EXPECT_TRUE(message->Read);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0],
              (AskedBox{QStringLiteral("Error Getting Message Text\r\n\r\nThe message is no longer in the mailbox"), 48,
                        QStringLiteral("GetNoteText Error")}));

    // An identifier the last fetch did not bring gives the empty text without a box.
    EXPECT_EQ(GetNoteText(QStringLiteral("1.M1P1Q1.elsewhere")), QString());
    // Still the one box from the failed read above, so the unknown identifier added none.
    EXPECT_EQ(scope.boxes().asked.size(), 1u);
}

// Message and Messages by themselves and on the post office, one behaviour a row.
TEST_F(MessageObjects, EdgeCases)
{
    // One behaviour with its own check; rows that need the mailbox capture the fixture, the others
    // work on objects of their own.
    struct Row {
        const char *shows;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"a date-time without a blank gives the date and an empty time",
         [] {
             Message message;
             message.SetDateTimeReceived(QStringLiteral("1996/05/12"));
             EXPECT_EQ(message.DateTimeReceived(), QStringLiteral("1996/05/12"));
             EXPECT_EQ(message.DateReceived(), QStringLiteral("05/12/96"));
             // Without a blank to split at, the whole value counts as the date.
             EXPECT_EQ(message.TimeReceived(), QString());
         }},
        {"times of day on the 12-hour clock, midnight and noon included",
         [] {
             // Hours run from 12 to 11: 00:07 gives 12:07 A and 12:00 gives 12:00 P. An impossible
             // time such as 25:00 comes back as it was written instead of failing.
             const std::pair<const char *, const char *> times[] = {
                 {"1996/05/12 14:30", "2:30 P"}, {"1996/11/03 09:05", "9:05 A"}, {"2026/12/18 00:07", "12:07 A"},
                 {"2026/12/18 12:00", "12:00 P"}, {"2026/12/18 23:59", "11:59 P"}, {"2026/12/18 25:00", "25:00"}};
             for (const auto &[dateTime, time] : times) {
                 Message message;
                 message.SetDateTimeReceived(QLatin1String(dateTime));
                 EXPECT_EQ(message.TimeReceived(), QLatin1String(time)) << dateTime;
             }
             Message message;
             message.SetDateTimeReceived(QStringLiteral("1996/11/03 09:05"));
             EXPECT_EQ(message.DateReceived(), QStringLiteral("11/03/96"));
         }},
        {"writing the empty note text keeps the stored one",
         [] {
             Message message;
             message.SetNoteText(QStringLiteral("first"));
             // Goes through without an error, so a caller cannot blank a note text this way.
             message.SetNoteText(QString());
             EXPECT_EQ(message.NoteText(), QStringLiteral("first"));
         }},
        {"a second identifier write fails and keeps the first",
         [] {
             Message message;
             message.SetID(QStringLiteral("a"));
             try {
                 message.SetID(QStringLiteral("b"));
                 // Reached only when the second write does not throw; without it a missing error
                 // would pass unnoticed.
                 ADD_FAILURE() << "no error";
             } catch (const MessageError &error) {
                 EXPECT_EQ(error.number(), 0x80042710);
                 EXPECT_EQ(error.description(), QStringLiteral("This Property is Read Only"));
             }
             EXPECT_EQ(message.ID(), QStringLiteral("a"));
         }},
        {"the derived date and time cannot be written",
         [] {
             Message message;
             message.SetDateTimeReceived(QStringLiteral("1996/05/12 14:30"));
             // The lambdas hold the message by reference, so the writes act on the same object
             // whose date and time are checked after the loop.
             const std::pair<std::function<void()>, const char *> writes[] = {
                 {[&] { message.SetDateReceived(QStringLiteral("01/01/01")); }, "The DateReceived Property is Read Only"},
                 {[&] { message.SetTimeReceived(QStringLiteral("1:00 A")); }, "The TimeReceived Property is Read Only"}};
             for (const auto &[write, description] : writes) {
                 try {
                     write();
                     ADD_FAILURE() << "no error";
                 } catch (const MessageError &error) {
                     EXPECT_EQ(error.number(), 0x80042710);
                     EXPECT_EQ(error.description(), QLatin1String(description));
                 }
             }
             // Both values still come from the 1996/05/12 14:30 set above: the refused writes left
             // no trace.
             EXPECT_EQ(message.DateReceived(), QStringLiteral("05/12/96"));
             EXPECT_EQ(message.TimeReceived(), QStringLiteral("2:30 P"));
         }},
        {"Remove of a message the mail system no longer has: its box, false, the entry stays",
         [this] {
             sendAndFetch();
             deleteElsewhere(Subject);
             // The entry is still in the collection although the mail is gone, because no rebuild
             // has run since the deletion elsewhere.
             const QString id = Messages::shared().Item(1)->ID();
             EXPECT_FALSE(Messages::shared().Remove(id));
             EXPECT_EQ(Messages::shared().Count(), 1);
             ASSERT_EQ(scope.boxes().asked.size(), 1u);
             EXPECT_EQ(scope.boxes().asked[0],
                       (AskedBox{QStringLiteral("Error Deleting Message\r\n\r\nThe message is no longer in the mailbox"),
                                 48, QStringLiteral("fMAPIDeleteMessage Error")}));
         }},
        {"Remove of a message the last fetch did not bring: false without a box, the entry stays",
         [this] {
             // Added by hand with an identifier that no fetch brought, so the mail system cannot
             // match it; unlike the row before, this failure is silent.
             Messages::shared().Add(QStringLiteral("1.M1P1Q1.elsewhere"), Subject, QStringLiteral("1996/05/12 14:30"), false,
                                    QString(), QString());
             // Removes by position here, where the row before removes by identifier.
             EXPECT_FALSE(Messages::shared().Remove(1));
             EXPECT_EQ(Messages::shared().Count(), 1);
             EXPECT_TRUE(scope.boxes().asked.empty());
         }},
        {"positions and identifiers outside the collection fail and change nothing",
         [] {
             // A collection of its own, apart from the shared one, so nothing here touches the
             // mail system.
             Messages messages;
             messages.Add(QStringLiteral("a"), Subject, QString(), false, QString(), QString());
             // Positions count from 1, so with a single entry both 0 and 2 lie outside.
             EXPECT_EQ(ErrorOf([&] { messages.Item(0); }), MessageErrorNumber::OutOfRange);
             EXPECT_EQ(ErrorOf([&] { messages.Item(2); }), MessageErrorNumber::OutOfRange);
             EXPECT_EQ(ErrorOf([&] { messages.Remove(2); }), MessageErrorNumber::OutOfRange);
             // Identifiers are compared with regard to case: "A" does not find the entry "a".
             EXPECT_EQ(ErrorOf([&] { messages.Item(QStringLiteral("A")); }), MessageErrorNumber::NoSuchKey);
             EXPECT_EQ(ErrorOf([&] { messages.Remove(QStringLiteral("b")); }), MessageErrorNumber::NoSuchKey);
             EXPECT_EQ(messages.Count(), 1);
         }},
        {"Add of an identifier already there fails and adds nothing",
         [] {
             Messages messages;
             messages.Add(QStringLiteral("a"), QStringLiteral("first"), QString(), false, QString(), QString());
             EXPECT_EQ(ErrorOf([&] { messages.Add(QStringLiteral("a"), QStringLiteral("second"), QString(), true, QString(), QString()); }),
                       MessageErrorNumber::DuplicateKey);
             EXPECT_EQ(messages.Count(), 1);
             EXPECT_EQ(messages.Item(QStringLiteral("a"))->Subject, QStringLiteral("first"));
             // Tells keeping from replacing: the first entry is unread and the refused one was
             // marked read, so a replacement would bring the count to 0.
             EXPECT_EQ(messages.UnreadCount(), 1);
         }},
        {"Clear of an empty collection does nothing; a message kept by a caller outlives Clear",
         [] {
             Messages messages;
             messages.Clear();
             EXPECT_EQ(messages.Count(), 0);
             // Add hands back the shared entry itself, and this pointer keeps the message alive
             // once the collection has dropped it.
             const std::shared_ptr<Message> kept =
                 messages.Add(QStringLiteral("a"), Subject, QStringLiteral("1996/05/12 14:30"), true, QStringLiteral("Ann Lee"), QString());
             messages.Clear();
             EXPECT_EQ(messages.Count(), 0);
             EXPECT_EQ(kept->Subject, Subject);
             EXPECT_EQ(kept->Sender.Name, QStringLiteral("Ann Lee"));
             EXPECT_EQ(kept->TimeReceived(), QStringLiteral("2:30 P"));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // Rows share one fixture, so entries and boxes of the row before must go first, or counts
        // such as Count() == 1 would be off. Mail left in the mailbox is not cleared.
        Messages::shared().Clear();
        scope.boxes().asked.clear();
        row.check();
    }
}

TEST_F(MessageObjects, RemoveDeletesInTheMailSystemAndTakesTheEntryOut)
{
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    const std::shared_ptr<Message> message = sendAndFetch();
    ASSERT_EQ(Messages::shared().Count(), 2);
    EXPECT_TRUE(Messages::shared().Remove(message->ID()));
    EXPECT_EQ(Messages::shared().Count(), 1);
    // Of the two entries the other one must remain and is now found at position 1.
    EXPECT_EQ(Messages::shared().Item(1)->Subject, QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    // The second message set shows that the mail itself was deleted, not just the entry.
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 1);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(MessageObjects, UpdateWritesSubjectAndStoredNoteTextBack)
{
    const std::shared_ptr<Message> message = sendAndFetch();
    message->Subject = QStringLiteral("PHONE: Dana Ruiz-Ortega\t555-0142");
    message->SetNoteText(Note + QStringLiteral(" Done."));
    // Both changes go out in this one call: the subject from the public field and the text from
    // SetNoteText.
    message->Update();
    EXPECT_TRUE(scope.boxes().asked.empty());

    // Fetches anew, so the checks below read what was stored rather than the object just edited.
    RebuildMessages();
    // Still one message: saving replaces the stored one and leaves no second copy beside it.
    ASSERT_EQ(Messages::shared().Count(), 1);
    const std::shared_ptr<Message> saved = Messages::shared().Item(1);
    EXPECT_EQ(saved->Subject, QStringLiteral("PHONE: Dana Ruiz-Ortega\t555-0142"));
    EXPECT_EQ(saved->NoteText(), Note + QStringLiteral(" Done."));

    // A message the last fetch did not bring cannot be saved.
    Messages::shared().Clear();
    // The failure has to arrive as a box: Update is called unguarded here, so a thrown error would
    // fail the test.
    Messages::shared().Add(QStringLiteral("1.M1P1Q1.elsewhere"), Subject, QString(), false, QString(), QString())->Update();
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0], (AskedBox{QStringLiteral("Unable to Save Message\r\n\r\nMessage Not Found"), 48,
                                                QStringLiteral("fMAPISaveMessage Error")}));
}

TEST_F(MessageObjects, FindInboxMessageAndTheCounts)
{
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    send(QStringLiteral("PHONE: ! Ann Lee\t555-1234"));
    // Read by the other copy before the rebuild, so the fetch already brings it as read: three
    // messages, two of them unread.
    readElsewhere(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    const std::shared_ptr<Message> first = sendAndFetch();
    int total = 0;
    int unread = 0;
    CountInboxMessages(total, unread);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(unread, 2);
    // Called for its effect alone: reading the text marks the message read, and the unread count
    // drops from 2 to 1 without another fetch.
    first->NoteText();
    CountInboxMessages(total, unread);
    EXPECT_EQ(unread, 1);

    // Gives the very object in the collection, not a copy, so changes made through it are seen
    // there.
    EXPECT_EQ(FindInboxMessage(first->ID()), first);
    // An unknown identifier throws instead of giving a null pointer.
    EXPECT_EQ(ErrorOf([] { FindInboxMessage(QStringLiteral("1.M1P1Q1.elsewhere")); }), MessageErrorNumber::NoSuchKey);
}

} // namespace
