// A fetch repeated while other copies of the program change the mailbox sees every change.
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/time.h>

#include "mail/mapi/mailerror.h"
#include "mail/mime/mimemessage.h"
#include "mail/postoffice/maildir.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"

namespace {

// Gives each test a maildir for bob under the fixture's post office, with helpers to build a
// message, backdate the folders and list what a phone message fetch returns.
class RepeatedFetch : public PostOfficeFixture
{
protected:
    void SetUp() override
    {
        PostOfficeFixture::SetUp();
        path = postOffice + QStringLiteral("/bob");
        ASSERT_TRUE(QDir().mkpath(postOffice));
        // The folders must exist before a test body runs: the tests write straight into cur and
        // settle() sets the times of new and cur.
        Maildir(path).ensure();
    }

    // The note text is "n" while the saves below write "m", so finding "m" proves that a save took
    // effect. Passing a null class gives a message that a phone message fetch must leave out.
    QByteArray message(const QString &subject, const QString &messageClass = QString::fromUtf16(PhoneMessageClass))
    {
        MimeFields fields;
        fields.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
        fields.subject = subject;
        fields.noteText = QStringLiteral("n");
        fields.messageClass = messageClass;
        fields.date = QDateTime::currentDateTime();
        return BuildMimeMessage(fields);
    }

    // Makes the folders look as if nothing had changed for an hour, so that a fetch may keep
    // its listing.
    void settle()
    {
        // The pair is access time, then modification time. Adding, removing or renaming an entry
        // sets a folder's modification time to now, so a change made after this stands out by
        // about an hour.
        const timeval old[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        for (const char *folder : {"/new", "/cur"})
            ASSERT_EQ(::utimes(QFile::encodeName(path + QLatin1String(folder)).constData(), old), 0);
    }

    // The read state is folded into the text, so one list comparison checks subjects, order and
    // flags together.
    QStringList subjects(Maildir &box)
    {
        QStringList found;
        for (const MessageHeader &header : box.fetch(QString::fromUtf16(PhoneMessageClass)))
            found.append(header.subject + (header.read ? QStringLiteral(" (read)") : QString()));
        return found;
    }

    QString path;
};

TEST_F(RepeatedFetch, SeesEveryChangeOfAnotherCopy)
{
    Maildir writer(path);
    Maildir reader(path);
    // Holds the current id of the first message. A save gives the message a new id, so the steps
    // below assign the result of replace() back before the next one uses it.
    QString first = writer.deliver(message(QStringLiteral("PHONE: one\t1")));
    writer.deliver(message(QStringLiteral("not a phone message"), QString()));
    EXPECT_EQ(subjects(reader), QStringList{QStringLiteral("PHONE: one\t1")});

    // The steps build on each other and must run in this order: each expected list includes the
    // effect of the steps before it.
    const struct {
        const char *change;
        std::function<void()> make;
        QStringList expected;
    } steps[] = {
        {"nothing", [] {}, {QStringLiteral("PHONE: one\t1")}},
        {"a delivery", [&] { writer.deliver(message(QStringLiteral("PHONE: two\t2"))); },
         {QStringLiteral("PHONE: one\t1"), QStringLiteral("PHONE: two\t2")}},
        {"a save in place", [&] { first = writer.replace(first, ReplaceSubjectAndNoteText(writer.read(first), QStringLiteral("PHONE: uno\t1"), QStringLiteral("m"))); },
         {QStringLiteral("PHONE: uno\t1"), QStringLiteral("PHONE: two\t2")}},
        {"two saves in place", [&] {
             // Both saves fall between two fetches of the reader, which must skip "eins" and show
             // the last one. The number of messages stays at two, so a count alone would not
             // reveal the change.
             first = writer.replace(first, ReplaceSubjectAndNoteText(writer.read(first), QStringLiteral("PHONE: eins\t1"), QStringLiteral("m")));
             first = writer.replace(first, ReplaceSubjectAndNoteText(writer.read(first), QStringLiteral("PHONE: one again\t1"), QStringLiteral("m")));
         },
         {QStringLiteral("PHONE: one again\t1"), QStringLiteral("PHONE: two\t2")}},
        {"a read flag", [&] { writer.markRead(first); },
         {QStringLiteral("PHONE: one again\t1 (read)"), QStringLiteral("PHONE: two\t2")}},
        {"a delete", [&] { writer.remove(first); }, {QStringLiteral("PHONE: two\t2")}},
    };
    for (const auto &step : steps) {
        // Backdating comes before the listing and the change; done after the change, it would hide
        // the new folder time.
        settle();
        subjects(reader);  // a listing the next fetch may keep
        reader.fetch(QStringLiteral("IPC.QVR.RgWellReceipt"));  // which a fetch of another class keeps too
        step.make();
        EXPECT_EQ(subjects(reader), step.expected) << "after " << step.change;
        // The listing made just after the change must hold as well when it is fetched again.
        EXPECT_EQ(subjects(reader), step.expected) << "again after " << step.change;
    }
}

} // namespace

namespace {

TEST_F(RepeatedFetch, ASaveLeavesOneFileWhenAnotherCopyMovedTheOldOne)
{
    Maildir box(path);
    const QString id = box.deliver(message(QStringLiteral("PHONE: one\t1")));
    // As left by another copy marking the message read while this one was saving.
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("/new/") + id, path + QStringLiteral("/cur/") + id + QStringLiteral(":2,S")));
    // The bare id now matches a file in new and another in cur; the save has to replace both, or
    // the message would show up twice.
    box.replace(id, ReplaceSubjectAndNoteText(box.read(id), QStringLiteral("PHONE: saved\t1"), QStringLiteral("m")));
    // The read mark comes from the copy in cur, whose name ends in ":2,S", so the save must not
    // fall back to the unread one in new.
    EXPECT_EQ(subjects(box), QStringList{QStringLiteral("PHONE: saved\t1 (read)")});
    EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("new")).isEmpty());
    EXPECT_EQ(filesIn(QStringLiteral("bob"), QStringLiteral("cur")).size(), 1);
    // An empty tmp shows that the save left no half-finished file behind.
    EXPECT_TRUE(filesIn(QStringLiteral("bob"), QStringLiteral("tmp")).isEmpty());
}

} // namespace

namespace {

// Message files are never changed in place (Dovecot caches them by name and size): a save
// writes a new file under a new name and removes the old one, keeping what says where and when
// the message was delivered.
TEST_F(RepeatedFetch, ASaveIsANewFileThatKeepsTheDeliveryHeadersAndTheReceivedTime)
{
    // There is no blank line at the end, so these lines join the headers of the message appended
    // to them. The line starting with a TAB continues the Received header.
    const QByteArray delivered = "Return-Path: <ann@postoffice>\n"
                                 "Delivered-To: bob@postoffice\n"
                                 "Received: from mail.example.com\n\tby mx.example.com with LMTP id x; Fri, 14 Jul 2017 02:40:00 +0000\n";
    const QByteArray stored = delivered + message(QStringLiteral("PHONE: one\t1"));
    // As Dovecot names what it delivers: with the sizes in the name.
    const QString oldName = QStringLiteral("1500000000.M123456P789.mailhost,S=%1,W=%2:2,S").arg(stored.size()).arg(stored.size() + 9);
    const QString oldPath = path + QStringLiteral("/cur/") + oldName;
    {
        // The inner scope closes the file before its time is set; a buffered write flushed later
        // would move the time to now.
        QFile file(oldPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    // 1500000000 is 14 July 2017 02:40:00 UTC, the same moment as in the Received header and at
    // the start of the file name.
    const timeval deliveredAt[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(oldPath).constData(), deliveredAt), 0);
    // The id is the file name up to the first colon: the sizes stay in it, the flags ":2,S" do
    // not.
    const QString oldId = oldName.section(QLatin1Char(':'), 0, 0);

    Maildir box(path);
    const QList<MessageHeader> before = box.fetch(QString::fromUtf16(PhoneMessageClass));
    ASSERT_EQ(before.size(), 1);
    box.replace(oldId, ReplaceSubjectAndNoteText(box.read(oldId), QStringLiteral("PHONE: saved\t1"), QStringLiteral("m")));
    const QList<MessageHeader> after = box.fetch(QString::fromUtf16(PhoneMessageClass));
    ASSERT_EQ(after.size(), 1);
    const QString newId = after.first().id;

    EXPECT_NE(newId, oldId);
    EXPECT_FALSE(QFile::exists(oldPath));
    const QStringList files = filesIn(QStringLiteral("bob"), QStringLiteral("cur"));
    ASSERT_EQ(files, QStringList{newId + QStringLiteral(":2,S")});
    // The prefix stops after "P": the delivery time and the M part must survive, while what
    // follows may differ to make the name new.
    EXPECT_TRUE(newId.startsWith(QStringLiteral("1500000000.M123456P"))) << qPrintable(newId);
    EXPECT_FALSE(newId.contains(QStringLiteral(",S="))) << "no size the new file does not have";
    EXPECT_EQ(QFileInfo(path + QStringLiteral("/cur/") + files.first()).lastModified().toSecsSinceEpoch(), 1500000000);

    EXPECT_EQ(after.first().received, before.first().received);
    EXPECT_EQ(after.first().subject, QStringLiteral("PHONE: saved\t1"));
    EXPECT_TRUE(after.first().read);
    const QByteArray saved = box.read(newId);
    EXPECT_TRUE(saved.startsWith(delivered)) << saved.left(300).constData();
    EXPECT_EQ(NoteTextOf(saved), QStringLiteral("m"));
    // The old id must fail outright, not lead to the saved file.
    EXPECT_THROW(box.read(oldId), MailError);
}

} // namespace
