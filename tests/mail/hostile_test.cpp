// What others may leave in a post office: files that are not mail, names that try to lead out
// of it, display names that try to start headers of their own.
#include <QFile>
#include <QRandomGenerator>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/postoffice.h"
#include "mail/postoffice/postofficebackend.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

// The hand-written files below spell this class out in their headers, while bob's Fetch filters by
// this constant. Both must name the same class, or none of the dropped files would be listed.
const QString Phone = QString::fromUtf16(PhoneMessageClass);

// Ann sends through the library; bob's mailbox also receives raw files from drop(), which no mail
// code has looked at before bob's Fetch reads them.
class Hostile : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        // signOn() returns a reference and only its address is kept, so the fixture owns both
        // users and they must stay in place until the test ends. Nothing here deletes them.
        ann = &signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
        bob = &signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    }

    // Writes bytes unchanged into a mailbox, with the name given as sub-folder and file, such as
    // "new/2000.odd". An existing file is truncated. The ASSERT ends only this helper, not the
    // calling test. The file is closed when the helper returns, so a following Fetch sees it
    // whole.
    void drop(const QString &mailbox, const QString &folderAndName, const QByteArray &bytes)
    {
        QFile file(maildir(mailbox) + QLatin1Char('/') + folderAndName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    MailUser *ann = nullptr;
    MailUser *bob = nullptr;
};

// The subject goes in raw, without encoding or folding, so broken bytes reach the reader as they
// are. The text ends with the blank line that closes a header block: whatever a caller appends
// becomes the body.
QByteArray PhoneHeaders(const QByteArray &subject)
{
    return "From: Someone <someone@postoffice>\nSubject: " + subject
        + "\nX-Message-Class: IPM.QVRRingwell.PhoneMsg\nContent-Type: text/plain; charset=utf-8\n\n";
}

TEST_F(Hostile, FilesThatAreNotMailAreListedOrSkippedWithoutACrash)
{
    // The bytes differ in every run, so nothing may be expected of them except that the file is
    // left out, since it has no header naming the phone class.
    QByteArray garbage(64 * 1024, Qt::Uninitialized);
    for (char &c : garbage)
        c = static_cast<char>(QRandomGenerator::global()->generate());
    const QByteArray bigBody = QByteArray(5 * 1024 * 1024, 'b');
    // 1002.truncated and 1009.nul appear in neither list of expectations at the end: they may be
    // shown or not, as long as nothing fails. The ":2,S" of 1006 is the flag part of a Maildir
    // name, and its ID is expected without it. The NUL row passes a length because a QByteArray
    // built from a plain literal stops at the first NUL.
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"new/1000.garbage", garbage},
        {"new/1001.empty", {}},
        {"new/1002.truncated", "X-Message-Class: IPM.QVRRingwell.PhoneMsg\nSubject: =?UTF-8?B?UEhP"},
        {"new/1003.bigbody", PhoneHeaders("PHONE: big\t1") + bigBody},
        {"new/1004.longheader", PhoneHeaders("PHONE: " + QByteArray(100000, 'h'))},
        {"new/1005.badutf8", PhoneHeaders("PHONE: \xff\xfe\xc3(\t\x80")},
        {"cur/1006.badword:2,S", PhoneHeaders("=?UTF-8?B?!!!*?= =?x-unknown?Q?a=ZZb?= =?UTF-8?Q?=C3?=")},
        {"cur/1007.nocolon", "no headers here\n\nbody"},
        {"new/.1008.hidden", PhoneHeaders("PHONE: hidden\t1")},
        {"new/1009.nul", QByteArray("X-Message-Class: IPM.QVRRingwell.PhoneMsg\0\nSubject: a\0b\n\n\0", 56)},
    };
    for (const auto &file : files)
        drop(QStringLiteral("bob"), QString::fromLatin1(file.name), file.bytes);
    // Neither a folder nor a link that leads out of the post office is a message.
    ASSERT_TRUE(QDir().mkpath(maildir(QStringLiteral("bob")) + QStringLiteral("/new/1010.folder")));
    // The link's target is a well-formed phone message beside the post office directory. Its
    // headers would get it listed, so only the refusal to follow the link can keep it out.
    const QString outside = postOffice + QStringLiteral("/../outside-secret");
    {
        QFile secret(outside);
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(PhoneHeaders("PHONE: secret\t1") + "secret");
    }
    ASSERT_TRUE(QFile::link(outside, maildir(QStringLiteral("bob")) + QStringLiteral("/new/1011.link")));
    // The control: one ordinary message among the odd ones. If Fetch gave up at a bad file, this
    // message could be lost too, and sawReal would stay false.
    SendTo(ann->messages, {QStringLiteral("bob")}, QStringLiteral("PHONE: real\t1"), QStringLiteral("n"), Phone);

    MapiMessages &set = bob->messages;
    set.SetFetchMsgType(Phone);
    ASSERT_NO_THROW(set.Fetch());
    QStringList ids;
    bool sawReal = false;
    // SetMsgIndex chooses the message that all the getters in the loop body refer to.
    for (int i = 0; i < set.MsgCount(); ++i) {
        set.SetMsgIndex(i);
        ids.append(set.MsgID());
        EXPECT_FALSE(set.MsgSubject().contains(QStringLiteral("secret")));
        // Only MailError is accepted from reading a body; any other exception leaves the test and
        // fails it. The big body is 5 * 1024 * 1024 = 5242880 ASCII letters, so its text must have
        // exactly that many characters, neither cut short nor given an extra line end.
        try {
            const QString text = set.MsgNoteText();
            if (set.MsgID() == QStringLiteral("1003.bigbody")) {
                EXPECT_EQ(text.size(), bigBody.size());
            }
        } catch (const MailError &) {
            // A message that cannot be read may say so; it must not bring the program down.
        }
        sawReal = sawReal || set.MsgSubject() == QStringLiteral("PHONE: real\t1");
        // The results are dropped on purpose. These calls stand outside the try block, so headers
        // without a usable date or sender must not make them throw.
        set.MsgDateReceived();
        set.MsgOrigDisplayName();
    }
    EXPECT_TRUE(sawReal);
    // The hidden file and the link have complete phone headers and are left out for what they are,
    // not for their content.
    for (const char *skipped : {"1000.garbage", "1001.empty", "1007.nocolon", ".1008.hidden", "1010.folder", "1011.link"})
        EXPECT_FALSE(ids.contains(QLatin1String(skipped))) << skipped;
    for (const char *listed : {"1003.bigbody", "1004.longheader", "1005.badutf8", "1006.badword"})
        EXPECT_TRUE(ids.contains(QLatin1String(listed))) << listed;

    // The same again from the remembered headers.
    ASSERT_NO_THROW(set.Fetch());
    // ids still holds the first pass, so an equal count means that no entry was lost or doubled
    // when the headers were taken from memory.
    EXPECT_EQ(set.MsgCount(), ids.size());
}

TEST_F(Hostile, SavingAnOddMessageInPlaceKeepsTheNewSubjectAndNote)
{
    // The block is left open, without its closing blank line, so that each row decides how its
    // headers end. The class line has to be there, or the filter would hide the row from Fetch.
    const QByteArray head = "X-Message-Class: IPM.QVRRingwell.PhoneMsg\nFrom: Someone <someone@postoffice>\n";
    // The "cut off" row ends without a line break, so a header written straight after it would run
    // into "X-Last:". The NUL row gives its length, 28 bytes, to carry the text beyond the NUL.
    const struct {
        const char *what;
        QByteArray stored;
    } rows[] = {
        {"cut off in its headers", head + "X-Last:"},
        {"no body", head + "\n"},
        {"a content type that does not parse", head + "Content-Type:\x9a\x9a multipart\xda\xdat/mixed; boundary=b\n\n--b\nx\n--b--\n"},
        {"a Latin-1 part in a multipart",
         head + "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; charset=iso-8859-1\n"
                "Content-Transfer-Encoding: quoted-printable\n\nGr=FC=DFe\n--b--\n"},
        {"an HTML body", head + "Content-Type: text/html\n\n<p>hi</p>"},
        // Delivery headers are kept by a save, but none that could end or split the header block.
        {"a delivery header name with a control character", head + "Received\x0b: from a\x08\nz\n\n"},
        {"the folded line of a delivery header with a NUL", head + QByteArray("Received: from a\0b\n\t& by b\n\n", 28)},
        {"a delivery header folded onto a line of blanks", head + "Received: from a\n \t \n\tby b\n\n"},
    };
    MapiMessages &set = bob->messages;
    set.SetFetchMsgType(Phone);
    for (const auto &row : rows) {
        // Every row reuses this file name. The Delete at the end of the loop empties the mailbox
        // again, which the counts of 1 rely on.
        drop(QStringLiteral("bob"), QStringLiteral("new/2000.odd"), row.stored);
        set.Fetch();
        ASSERT_EQ(set.MsgCount(), 1) << row.what;
        set.Copy();
        // The values test three things at once: the tab in the subject, letters outside ASCII in
        // both header and body, and a CRLF in the note that must come back as CRLF.
        set.SetMsgSubject(QString::fromUtf8("PHONE: saved ü\t1"));
        set.SetMsgNoteText(QString::fromUtf8("Grüße\r\nnote"));
        set.Save();
        // Fetching again makes the checks look at what was stored, not at the values just set. A
        // count of 1 shows that Save replaced the old file instead of adding a second one.
        set.Fetch();
        ASSERT_EQ(set.MsgCount(), 1) << row.what;
        EXPECT_EQ(set.MsgSubject(), QString::fromUtf8("PHONE: saved ü\t1")) << row.what;
        EXPECT_EQ(set.MsgNoteText(), QString::fromUtf8("Grüße\r\nnote")) << row.what;
        set.Delete();
    }
}

TEST_F(Hostile, MailboxNamesThatCouldLeadOutsideAreRefused)
{
    // The two long names mark the limit: 26 letters, 10 digits, 26 letters and "01" make 64
    // characters, which is accepted; with "012" it is 65 and refused. "\xc3\xbc" is one letter
    // outside ASCII in UTF-8.
    const struct {
        const char *name;
        bool valid;
    } names[] = {
        {"bob", true}, {"a.b", true}, {"x_y-z", true}, {"0", true},
        {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz01", true},
        {"", false}, {"../x", false}, {"a/b", false}, {"..", false}, {".hidden", false},
        {"Bob", false}, {"a b", false}, {"x\n", false}, {"\xc3\xbc", false},
        {"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz012", false},
    };
    for (const auto &row : names)
        EXPECT_EQ(PostOffice::IsValidMailboxName(QString::fromUtf8(row.name)), row.valid) << row.name;

    EXPECT_THROW(PostOffice(postOffice).mailbox(QStringLiteral("../x")), MailError);

    // A profile naming such a mailbox cannot sign on.
    addProfile(QStringLiteral("evil"), QStringLiteral("Evil"));
    // Written after addProfile, so that this is the mailbox the sign-on finds in the profile.
    ASSERT_TRUE(SaveProfileValue(QStringLiteral("evil"), QStringLiteral("Mailbox"), QStringLiteral("../x")));
    MapiSession session;
    // With the dialog off, the bad mailbox name has to come back as an error instead of a question
    // to the user.
    session.SetLogonUI(false);
    session.SetUserName(QStringLiteral("evil"));
    try {
        session.SignOn();
        FAIL() << "signed on";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure);
    }
    // A refused sign-on must not have created the directory beside the post office on its way.
    EXPECT_FALSE(QFile::exists(postOffice + QStringLiteral("/../x")));
}

TEST_F(Hostile, AddressBookLinesAndAddressesCannotReachOutside)
{
    // The file holds one user per line, mailbox name and display name parted by a tab. The added
    // lines have two names with a slash, one empty line and one empty name. Closing the file
    // writes the buffer out before users() reads it.
    QFile users(postOffice + QStringLiteral("/users"));
    ASSERT_TRUE(users.open(QIODevice::Append));
    users.write("../evil\tEvil One\na/b\tEvil Two\n\n\tNobody\n");
    users.close();
    QStringList names;
    for (const AddressEntry &entry : PostOffice(postOffice).users())
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("ann"), QStringLiteral("bob")}));

    MapiMessages &set = ann->messages;
    set.Compose();
    set.SetRecipIndex(0);
    // The display name does stand in the file, so a lookup that skipped the name check would find
    // it. The expected answer is the same as for a person who is not in the book.
    set.SetRecipDisplayName(QStringLiteral("Evil One"));
    try {
        set.ResolveName();
        FAIL() << "resolved";
    } catch (const MailError &error) {
        EXPECT_EQ(error.number(), MailErrorNumber::UnknownRecipient);
    }
    // A recipient given by a made-up address is not delivered anywhere.
    PostOfficeBackend backend(PostOffice(postOffice), AddressEntry{QStringLiteral("ann"), QStringLiteral("Ann Lee"),
                                                                    QStringLiteral("ann@postoffice")});
    // This message goes straight to the backend, past ResolveName, so send() itself has to refuse
    // the address.
    OutgoingMessage message;
    message.subject = QStringLiteral("x");
    message.recipients = {MailRecipient{QStringLiteral("Evil"), QStringLiteral("../evil@postoffice"), 1}};
    EXPECT_THROW(backend.send(message), MailError);
    EXPECT_FALSE(QFile::exists(postOffice + QStringLiteral("/../evil")));
}

TEST_F(Hostile, MessageIdentifiersCannotNameOtherFiles)
{
    Maildir box = PostOffice(postOffice).mailbox(QStringLiteral("bob"));
    // The IDs try parent directories, an absolute path, empty and dot names, and a name with its
    // flag part attached. Both read and remove must refuse each one by itself, since either could
    // be called first.
    for (const char *id : {"../../users", "../ann/new/x", "", ".", "..", "a:2,S", "/etc/passwd"}) {
        EXPECT_THROW(box.read(QLatin1String(id)), MailError) << id;
        EXPECT_THROW(box.remove(QLatin1String(id)), MailError) << id;
    }
    EXPECT_TRUE(QFile::exists(postOffice + QStringLiteral("/users")));
}

TEST_F(Hostile, ADisplayNameWithALineBreakCannotForgeAHeader)
{
    // Typed into the logon dialog of a new session.
    addProfile(QStringLiteral("eve"), QStringLiteral("Eve"));
    // The name holds two line breaks, one CRLF and one bare LF, so both forms are tried. Copied
    // raw into a header, it would add a blind recipient and a second message class.
    prompts->logonAnswer = LogonChoice{QStringLiteral("eve"), {}, QStringLiteral("Eve\r\nBcc: bob@postoffice\nX-Message-Class: IPC.QVR.RgWellReceipt")};
    MailUser eve;
    // A new session is asked for so that the dialog is used; its answer is prepared above and must
    // be in place before SignOn.
    eve.session.SetNewSession(true);
    eve.session.SetUserName(QStringLiteral("eve"));
    eve.session.SignOn();
    eve.messages.SetSessionID(eve.session.SessionID());
    SendTo(eve.messages, {QStringLiteral("Ann Lee")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);

    const QStringList delivered = filesIn(QStringLiteral("ann"), QStringLiteral("new"));
    ASSERT_EQ(delivered.size(), 1);
    QFile file(maildir(QStringLiteral("ann")) + QStringLiteral("/new/") + delivered.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QByteArray headers = text.left(text.indexOf("\n\n"));
    // Only the start of a line counts, because that is where a header begins. The same words
    // inside another header's line are allowed.
    for (const QByteArray &line : headers.split('\n')) {
        EXPECT_FALSE(line.startsWith("Bcc:")) << line.constData();
        EXPECT_FALSE(line.startsWith("X-Message-Class: IPC")) << line.constData();
    }
    EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());

    ann->messages.SetFetchMsgType(Phone);
    ann->messages.Fetch();
    ASSERT_EQ(ann->messages.MsgCount(), 1);
    EXPECT_FALSE(ann->messages.MsgOrigDisplayName().contains(QLatin1Char('\n')));
    // The address book keeps one line per user.
    QFile users(postOffice + QStringLiteral("/users"));
    ASSERT_TRUE(users.open(QIODevice::ReadOnly));
    // One line each for ann, bob and eve. The raw name would have brought two more line breaks,
    // making five.
    EXPECT_EQ(users.readAll().count('\n'), 3);
}

} // namespace
