// A phone message going from one user of the post office to others, and what the recipients
// can do with it in their inboxes.
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include "mail/mapi/mailerror.h"
#include "phonemsg/notetext.h"
#include "mailworld.h"
#include "qtprint.h"

namespace {

// Sends messages from Ann to Bob and Carol and checks what the recipients can read, save and
// delete, with the same tests run on each backend. SendTo hands a message over; fetchOne waits for
// it to arrive, fetches the phone messages and selects the single one; the test then works on that
// selection. A MapiMessages set keeps what it fetched until its next Fetch, so several tests open
// a second set on the same session to see what the store itself holds. Checks on Maildir files run
// on the post office alone.
const QString Phone = QString::fromUtf16(PhoneMessageClass);
// A second message class, which a fetch of phone messages must leave out.
const QString Receipt = QStringLiteral("IPC.QVR.RgWellReceipt");

// One table, every backend: the post office and the real servers.
class RoundTrip : public EveryBackend
{
protected:
    void SetUp() override
    {
        EveryBackend::SetUp();
        ann = &world->addUser(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        bob = &world->addUser(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        // The mailbox name is ASCII and the display name Cyrillic, so the tests can reach this
        // user by "carol" or by the prefix "Зоя".
        carol = &world->addUser(QStringLiteral("carol"), QString::fromUtf8("Зоя Ковалёва"));
    }

    // Waits for the user's inbox to hold that many messages, then fetches the phone messages
    // and selects the only one.
    void fetchOne(MailUser &user, int inInbox = 1)
    {
        // The wait counts messages of all classes, while MsgCount below counts the fetched phone
        // messages alone. An inbox with a phone message, a lunch note and a receipt needs inInbox
        // 3 and still gives a count of 1.
        ASSERT_TRUE(world->waitForInbox(user, inInbox));
        user.messages.SetFetchMsgType(Phone);
        user.messages.Fetch();
        ASSERT_EQ(user.messages.MsgCount(), 1);
        user.messages.SetMsgIndex(0);
    }

    bool onPostOffice() const { return GetParam() == Backend::PostOffice; }

    MailUser *ann = nullptr;
    MailUser *bob = nullptr;
    MailUser *carol = nullptr;
};

// Tests of this suite run once for each value here, including those in the second namespace
// further down.
INSTANTIATE_TEST_SUITE_P(Backends, RoundTrip, ::testing::Values(Backend::PostOffice, Backend::Imap), BackendName);

TEST_P(RoundTrip, TwoRecipientsEachFetchThePhoneMessageWithEveryField)
{
    const QString subject = QString::fromUtf8("PHONE: ! Jürgen Øster\t555-1234");
    const QString note = QStringLiteral("Date: 12/05/96\r\nPlease call back.\r\n");
    // The received time has no seconds, so a message sent at 10:05:40 reads as 10:05:00, before
    // the test began. Going back 60 seconds, to 10:04:40, keeps the lower bound true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    SendTo(ann->messages, {QStringLiteral("bob"), QString::fromUtf8("Зоя")}, subject, note, Phone);
    // Ordinary mail and a receipt in the same inboxes are not phone messages.
    SendTo(ann->messages, {QStringLiteral("Bob Roe"), QStringLiteral("carol")}, QStringLiteral("lunch?"),
           QStringLiteral("noon"), QString());
    SendTo(ann->messages, {QStringLiteral("Bob Roe"), QStringLiteral("carol")}, QStringLiteral("17"), {}, Receipt);

    for (MailUser *user : {bob, carol}) {
        // Three messages went to each of the two: the phone message, the lunch note and the
        // receipt.
        fetchOne(*user, 3);
        MapiMessages &set = user->messages;
        EXPECT_EQ(set.MsgSubject(), subject);
        EXPECT_EQ(set.MsgOrigDisplayName(), QStringLiteral("Ann Lee"));
        EXPECT_EQ(set.MsgOrigAddress(), world->addressOf(QStringLiteral("ann")));
        // Has to come before MsgNoteText below, since reading the note text marks the message
        // read.
        EXPECT_FALSE(set.MsgRead());
        EXPECT_EQ(set.MsgType(), Phone);
        EXPECT_FALSE(set.MsgID().isEmpty());
        const QDateTime received = QDateTime::fromString(set.MsgDateReceived(), QStringLiteral("yyyy/MM/dd HH:mm"));
        ASSERT_TRUE(received.isValid()) << set.MsgDateReceived().toStdString();
        EXPECT_GE(received, before);
        EXPECT_LE(received, QDateTime::currentDateTime());
        EXPECT_EQ(set.MsgNoteText(), note);
    }
    ann->messages.SetFetchMsgType(Phone);
    ann->messages.Fetch();
    EXPECT_EQ(ann->messages.MsgCount(), 0) << "the sender's own inbox gets nothing";

    // The same set can switch to another class; the new type takes effect with the next Fetch.
    bob->messages.SetFetchMsgType(Receipt);
    bob->messages.Fetch();
    ASSERT_EQ(bob->messages.MsgCount(), 1);
    EXPECT_EQ(bob->messages.MsgSubject(), QStringLiteral("17"));
}

TEST_P(RoundTrip, NoteTextComesBackByteForByte)
{
    // Each row is a body that transport could alter. A line with a lone dot ends the data in SMTP
    // unless it is escaped, 2,000 characters exceed the line length that mail allows, and trailing
    // blanks are easily lost. A null QString compares equal to an empty one, so the last row
    // accepts either.
    const struct {
        const char *what;
        QString text;
    } bodies[] = {
        {"CR LF lines", QStringLiteral("one\r\ntwo\r\nthree\r\n")},
        {"a TAB", QStringLiteral("before\tafter")},
        {"non-ASCII", QString::fromUtf8("Grüße, Ålesund, 東京, Зоя")},
        {"Latin-1 letters only", QString::fromUtf8("Grüße aus Köln")},
        {"a lone dot line", QStringLiteral("first\r\n.\r\nlast")},
        {"a 2,000-character line", QString(2000, QLatin1Char('x'))},
        {"no final line break", QStringLiteral("ends here")},
        {"trailing blanks", QStringLiteral("end  \r\n  ")},
        {"an empty body", QString()},
    };
    for (const auto &body : bodies) {
        SendTo(ann->messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: x\t1"), body.text, Phone);
        fetchOne(*bob);
        EXPECT_EQ(bob->messages.MsgNoteText(), body.text) << body.what;
        // Empties the inbox for the next row, because fetchOne expects exactly one phone message.
        bob->messages.Delete();
    }
}

// Text is CR LF in canonical form: mail that other programs stored with bare LF (Dovecot's
// LMTP, a body in quoted-printable, 8bit or plain 7bit) reads with CR LF, so the slip finds
// every field; a CR LF stays as it is and a lone CR stays a CR.
TEST_P(RoundTrip, ANoteTextStoredWithBareLineFeedsReadsWithCrLf)
{
    // The other backend has no folder of files that the test could write into.
    if (!onPostOffice())
        GTEST_SKIP() << "writes files straight into a Maildir of the post office";
    PhoneMessage slip;
    slip.to = QStringLiteral("Bob Roe");
    slip.date = QStringLiteral("5/14/96");
    slip.time = QStringLiteral("2:35 PM");
    slip.caller = QStringLiteral("Dana Ruiz");
    // The equals sign is there for the quoted-printable row, where it is the escape character.
    slip.company = QStringLiteral("A=B Tools");
    slip.phone = QStringLiteral("555-0142");
    slip.note = QStringLiteral("Call back\r\nbefore noon");
    slip.logId = QStringLiteral("7");
    QByteArray lf = BuildNoteText(slip).toUtf8();
    // Leaves no CR in the text, which the last row depends on when it turns each LF into CR LF.
    lf.replace("\r\n", "\n");
    QByteArray quoted = lf;
    // "A=B Tools" is stored as "A=3DB Tools". With a bare equals sign the decoder would take the
    // characters after it as an escape. The copy keeps lf unescaped for the other rows.
    quoted.replace("=", "=3D");
    // Ends with one line feed, so the first row adds another to make the blank line that closes
    // the headers. The class header is what lets a fetch of phone messages find the file.
    const QByteArray head = "From: Ann Lee <ann@postoffice>\nSubject: PHONE: x\nX-Message-Class: IPM.QVRRingwell.PhoneMsg\n";
    const QByteArray mime = "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: ";
    const struct {
        const char *what;
        QByteArray stored;
    } rows[] = {
        {"7bit without MIME headers", head + "\n" + lf},
        {"8bit", head + mime + "8bit\n\n" + lf},
        {"quoted-printable", head + mime + "quoted-printable\n\n" + quoted},
        {"base64 of LF text", head + mime + "base64\n\n" + lf.toBase64() + "\n"},
        {"a whole file with CR LF", QByteArray(head + mime + "8bit\n\n" + lf).replace("\n", "\r\n")},
    };
    for (const auto &row : rows) {
        // Each row uses the same file name, which works because the message of the row before has
        // been deleted. A file in the new folder of a Maildir counts as delivered mail.
        QFile file(maildir(QStringLiteral("bob")) + QStringLiteral("/new/1000.M1P1.elsewhere"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.stored);
        file.close();
        fetchOne(*bob);
        const QString text = bob->messages.MsgNoteText();
        // Matches a line feed that follows anything but a CR, or that opens the text: "a\nb"
        // matches and "a\r\nb" does not.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n|^\n")))) << row.what;
        const PhoneMessage read = ParseNoteText(text).message;
        EXPECT_EQ(read.to, slip.to) << row.what;
        EXPECT_EQ(read.caller, slip.caller) << row.what;
        EXPECT_EQ(read.company, slip.company) << row.what;
        EXPECT_EQ(read.phone, slip.phone) << row.what;
        // The note spans two lines, so this also shows that a line break inside a field comes back
        // as CR LF.
        EXPECT_EQ(read.note, slip.note) << row.what;
        bob->messages.Delete();
    }
}

// A note text sent with bare line feeds arrives in canonical form.
TEST_P(RoundTrip, ANoteTextSentWithBareLineFeedsArrivesWithCrLf)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: x\t1"), QStringLiteral("a\nb\rc\r\nd"), Phone);
    fetchOne(*bob);
    // The bare LF after a gains a CR, the lone CR after b stays alone, and the CR LF after c is
    // not doubled.
    EXPECT_EQ(bob->messages.MsgNoteText(), QStringLiteral("a\r\nb\rc\r\nd"));
}

TEST_P(RoundTrip, SubjectComesBackExactly)
{
    // Subjects that header encoding could damage. The accented and mixed ones are too long for one
    // encoded word, and the split must not cut a character: "é😀a東" takes 2, 4, 1 and 3 bytes in
    // UTF-8. The text that already looks like an encoded word must come back as typed, and double
    // and trailing blanks must survive folding.
    const QString subjects[] = {
        QStringLiteral("PHONE: Ann Lee\t555-1234"),
        QString::fromUtf8("PHONE: ! Zoë Ørsted-Ковалёва\t+49 (30) 1234"),
        QStringLiteral("PHONE: ") + QString(120, QChar(0x00e9)) + QStringLiteral("\t") + QString(40, QLatin1Char('9')),
        QStringLiteral("PHONE: ") + QString::fromUtf8("é😀a東").repeated(20) + QStringLiteral("\t1"),
        QStringLiteral("PHONE: =?UTF-8?B?bm90IGEgd29yZA==?=\t1"),
        QStringLiteral("PHONE:  two  blanks \t trailing "),
    };
    for (const QString &subject : subjects) {
        SendTo(ann->messages, {QStringLiteral("bob")}, subject, QStringLiteral("n"), Phone);
        fetchOne(*bob);
        EXPECT_EQ(bob->messages.MsgSubject(), subject);
        bob->messages.Delete();
    }
}

TEST_P(RoundTrip, ReadingTheNoteTextMarksTheMessageReadInTheStoreAndAPeekDoesNot)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    fetchOne(*bob);
    EXPECT_FALSE(bob->messages.MsgRead());
    // A peek returns the text and leaves the message unread, both in this set and in the store.
    EXPECT_EQ(bob->messages.PeekMsgNoteText(), QStringLiteral("n"));
    EXPECT_FALSE(bob->messages.MsgRead());
    // A fresh set has to fetch, so its MsgRead shows the store's flag and not one remembered in
    // bob's set.
    MapiMessages peeked;
    peeked.SetSessionID(bob->session.SessionID());
    peeked.SetFetchMsgType(Phone);
    peeked.Fetch();
    ASSERT_EQ(peeked.MsgCount(), 1);
    EXPECT_FALSE(peeked.MsgRead()) << "a peek leaves the store's flag";

    // Called for its effect alone: reading the note text sets the read flag.
    bob->messages.MsgNoteText();
    EXPECT_TRUE(bob->messages.MsgRead());

    // Another session of the same user sees it read.
    MapiMessages other;
    other.SetSessionID(bob->session.SessionID());
    other.SetFetchMsgType(Phone);
    other.Fetch();
    ASSERT_EQ(other.MsgCount(), 1);
    EXPECT_TRUE(other.MsgRead());
    // Marking a message read must not change its identifier, even though its file moves to another
    // folder on the post office.
    EXPECT_EQ(other.MsgID(), bob->messages.MsgID());
    if (onPostOffice()) {
        EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());
        ASSERT_EQ(filesIn(QStringLiteral("bob"), QStringLiteral("cur")).size(), 1);
        // In a Maildir, a seen message lies in cur and its name ends in the flags after ":2,",
        // where S stands for seen.
        EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("cur")).first().endsWith(QStringLiteral(":2,S")));
    }
}

// A saved message is a new file under a new identifier (message files are never changed in
// place); the next fetch, which every save is followed by, finds it whole.
TEST_P(RoundTrip, CopyAndSaveInPlaceStoreTheNewSubjectAndBodyUnderANewIdentifier)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("old"), Phone);
    fetchOne(*bob);
    // Kept from before the first save, to show that the identifier changes and to look up later
    // what it became.
    const QString id = bob->messages.MsgID();
    const QString received = bob->messages.MsgDateReceived();

    // A second copy of the program has fetched the same inbox before the save.
    MapiMessages watcher;
    watcher.SetSessionID(bob->session.SessionID());
    watcher.SetFetchMsgType(Phone);
    watcher.Fetch();

    bob->messages.Copy();
    // Copy moves the selection to the composed message, which has index -1. The changes below go
    // to that copy, and the store keeps the old message until Save.
    EXPECT_EQ(bob->messages.MsgIndex(), -1);
    EXPECT_EQ(bob->messages.MsgNoteText(), QStringLiteral("old"));
    bob->messages.SetMsgSubject(QString::fromUtf8("PHONE: ! b\t2 é"));
    bob->messages.SetMsgNoteText(QStringLiteral("new\r\nbody"));
    bob->messages.Save();

    // The set that saved follows the message to its new identifier until its next fetch, so
    // the saved message can be read and saved again at once.
    bob->messages.SetMsgIndex(0);
    const QString savedId = bob->messages.MsgID();
    EXPECT_NE(savedId, id);
    EXPECT_EQ(bob->messages.MsgSubject(), QString::fromUtf8("PHONE: ! b\t2 é"));
    // Reading the text here leaves the saved message marked read, and the second save has to carry
    // that flag over for the watcher to see.
    EXPECT_EQ(bob->messages.MsgNoteText(), QStringLiteral("new\r\nbody"));
    bob->messages.Copy();
    // Saves with no change and still gives a new identifier, as a save stores a new message each
    // time.
    bob->messages.Save();
    bob->messages.SetMsgIndex(0);
    EXPECT_NE(bob->messages.MsgID(), savedId) << "a second save before any fetch";

    // The watcher has not fetched since the saves, so index 0 still carries the first identifier.
    watcher.SetMsgIndex(0);
    EXPECT_THROW(watcher.MsgNoteText(), MailError) << "the old identifier names nothing now";
    watcher.Fetch();
    ASSERT_EQ(watcher.MsgCount(), 1);
    EXPECT_NE(watcher.MsgID(), id);
    // Two saves give a chain from the first identifier to savedId and on to the present one.
    // SavedID must follow it to the end, not stop at savedId.
    EXPECT_EQ(bob->messages.SavedID(id), watcher.MsgID()) << "the set that saved tells what the first identifier became, through both saves";
    EXPECT_EQ(watcher.MsgSubject(), QString::fromUtf8("PHONE: ! b\t2 é"));
    EXPECT_EQ(watcher.MsgNoteText(), QStringLiteral("new\r\nbody"));
    EXPECT_EQ(watcher.MsgOrigDisplayName(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(watcher.MsgType(), Phone);
    EXPECT_EQ(watcher.MsgDateReceived(), received) << "the saved message keeps the time it was received";
    EXPECT_TRUE(watcher.MsgRead()) << "the flags of the stored message go with it";
    EXPECT_TRUE(world->waitForInbox(*bob, 1)) << "the old version is gone";
    if (onPostOffice()) {
        // A Maildir file is written in tmp and then moved, so a file left here would mean an
        // unfinished save.
        EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("tmp")).isEmpty());
        EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());
        EXPECT_EQ(filesIn(QStringLiteral("bob"), QStringLiteral("cur")).size(), 1);
    }
}

TEST_P(RoundTrip, DeleteRemovesTheMessageFromTheStore)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: b\t2"), QStringLiteral("n"), Phone);
    // Both messages must have arrived before the fetch, or the set could hold just one. fetchOne
    // does not fit here, because it asserts a single phone message.
    ASSERT_TRUE(world->waitForInbox(*bob, 2));
    bob->messages.SetFetchMsgType(Phone);
    bob->messages.Fetch();
    ASSERT_EQ(bob->messages.MsgCount(), 2);
    // Going downwards keeps the lower indices valid.
    bob->messages.SetMsgIndex(1);
    bob->messages.Delete();
    // The set drops the message at once, without a new fetch.
    EXPECT_EQ(bob->messages.MsgCount(), 1);
    bob->messages.SetMsgIndex(0);
    bob->messages.Delete();
    EXPECT_EQ(bob->messages.MsgCount(), 0);
    // The count of 0 above came from the set; fetching again asks the store.
    bob->messages.Fetch();
    EXPECT_EQ(bob->messages.MsgCount(), 0);
    EXPECT_TRUE(world->waitForInbox(*bob, 0));
    if (onPostOffice()) {
        EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());
    }
}

TEST_P(RoundTrip, AMessageGoneFromTheStoreFailsWithAMailError)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    fetchOne(*bob);
    // Bob's set has already fetched the message and keeps its identifier while the message is
    // removed by another way, different for each backend.
    if (onPostOffice()) {
        // Gone behind the program's back.
        for (const QString &file : filesIn(QStringLiteral("bob"), QStringLiteral("new")))
            QFile::remove(maildir(QStringLiteral("bob")) + QStringLiteral("/new/") + file);
    } else {
        // Deleted by another copy of the program.
        MapiMessages other;
        other.SetSessionID(bob->session.SessionID());
        other.SetFetchMsgType(Phone);
        other.Fetch();
        ASSERT_EQ(other.MsgCount(), 1);
        other.Delete();
    }
    try {
        bob->messages.MsgNoteText();
        FAIL() << "no error";
    } catch (const MailError &error) {
        // The vanished message is reported with its own error number, so a caller can tell it from
        // a general failure.
        EXPECT_EQ(error.number(), MailErrorNumber::InvalidMessage);
    }
    EXPECT_THROW(bob->messages.Delete(), MailError);
    EXPECT_EQ(bob->messages.MsgCount(), 1) << "a failed delete leaves the set as it was";
}

TEST_P(RoundTrip, OnlyTheComposedMessageCanBeChangedAndOnlyACopySaved)
{
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    fetchOne(*bob);
    // Index 0 is a fetched message, which can be read but not changed. Setting a subject or text
    // needs the composed message, reached through Compose or Copy.
    EXPECT_THROW(bob->messages.SetMsgSubject(QStringLiteral("x")), MailError);
    EXPECT_THROW(bob->messages.SetMsgNoteText(QStringLiteral("x")), MailError);
    // The set holds one message, so 0 is the highest index. Unlike a recipient index, a message
    // index equal to the count adds nothing and throws.
    EXPECT_THROW(bob->messages.SetMsgIndex(1), MailError);
    bob->messages.Compose();
    bob->messages.SetMsgSubject(QStringLiteral("x"));
    EXPECT_THROW(bob->messages.Save(), MailError) << "a new message has no stored message to replace";
    // Selecting the fetched message again shows its own subject: the "x" went to the composed
    // message alone.
    bob->messages.SetMsgIndex(0);
    EXPECT_EQ(bob->messages.MsgSubject(), QStringLiteral("PHONE: a\t1"));
}

TEST_P(RoundTrip, OperationsWithoutASessionFail)
{
    // Has no session identifier, so Fetch must fail with a described error and not return an empty
    // set.
    MapiMessages unsigned_;
    try {
        unsigned_.Fetch();
        FAIL() << "no error";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::Failure);
        EXPECT_FALSE(error.description().isEmpty());
    }
    // The set still carries the identifier of the session that has just ended, and that must no
    // longer be enough to fetch.
    bob->session.SignOff();
    EXPECT_THROW(bob->messages.Fetch(), MailError);
}

} // namespace

namespace {

TEST_P(RoundTrip, UnknownAndAmbiguousNamesAreResolveErrorsAndNothingIsDelivered)
{
    // Added for this test alone. Without her, "Bo" would begin just Bob Roe's name and resolve.
    world->addUser(QStringLiteral("bobby"), QStringLiteral("Bobby Tables"));
    const struct {
        const char *typed;
        std::int64_t error;
        const char *candidates;  // named in the description of an ambiguous name
    } rows[] = {
        {"Bo", MailErrorNumber::AmbiguousRecipient, "Bobby Tables"},
        {"Nobody Here", MailErrorNumber::UnknownRecipient, nullptr},
        {"", MailErrorNumber::UnknownRecipient, nullptr},
    };
    MapiMessages &set = ann->messages;
    for (const auto &row : rows) {
        set.Compose();
        set.SetRecipIndex(0);
        set.SetRecipDisplayName(QString::fromUtf8(row.typed));
        try {
            set.ResolveName();
            // Records the failure and goes on, so the remaining rows are still tried; FAIL would
            // end the test here.
            ADD_FAILURE() << row.typed << ": resolved";
        } catch (const MailError &error) {
            EXPECT_EQ(error.number(), row.error) << row.typed;
            // Null for an unknown name, which has no candidates to list. An ambiguous one must
            // name both users it could mean.
            if (row.candidates) {
                EXPECT_TRUE(error.description().contains(QLatin1String(row.candidates))) << qPrintable(error.description());
                EXPECT_TRUE(error.description().contains(QLatin1String("Bob Roe"))) << qPrintable(error.description());
            }
        }
    }

    // One name that does not resolve stops the whole message.
    set.Compose();
    set.SetRecipIndex(0);
    set.SetRecipDisplayName(QStringLiteral("Bob Roe"));
    // Bob is resolved before the bad name is added, so he would be the one to receive a message
    // sent in part.
    set.ResolveName();
    set.SetRecipIndex(1);
    set.SetRecipDisplayName(QStringLiteral("Nobody Here"));
    set.SetMsgSubject(QStringLiteral("PHONE: lost\t1"));
    set.SetMsgType(Phone);
    try {
        set.Send(false);
        FAIL() << "sent";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::UnknownRecipient);
    }
    // What arrives after a later message is all that arrived.
    SendTo(ann->messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: later\t2"), QStringLiteral("n"), Phone);
    // Mail can take a while to arrive, so an inbox checked right after the failed send proves
    // little. The later message marks the point to check at: had the lost one been delivered too,
    // there would be two phone messages and not one.
    fetchOne(*bob);
    EXPECT_EQ(bob->messages.MsgSubject(), QStringLiteral("PHONE: later\t2"));
}

} // namespace
