// The kept index of a post office mailbox is a cache: whatever was done to it, or to the
// mailbox behind it, a start lists what a full read of the mailbox lists.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mime/mimemessage.h"
#include "mail/postoffice/mailboxindex.h"
#include "mail/postoffice/maildir.h"
#include "mail/postoffice/postofficebackend.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"
#include "smalldisk.h"

namespace {

// A second class beside the phone messages, so the tests can tell whether a list is kept apart by
// class and not just by message.
const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

QString Phone()
{
    return QString::fromUtf16(PhoneMessageClass);
}

// Builds a complete message as it would be stored. An empty class makes it ordinary mail, which is
// how the tests place messages that must stay out of the phone and receipt lists.
QByteArray Message(const QString &subject, const QString &messageClass)
{
    MimeFields fields;
    fields.from = MimeAddress{QStringLiteral("Ann Lee"), QStringLiteral("ann@postoffice")};
    fields.subject = subject;
    fields.noteText = QStringLiteral("n");
    fields.messageClass = messageClass;
    fields.date = QDateTime::currentDateTime();
    return BuildMimeMessage(fields);
}

// What a list shows of each message, in its order.
QStringList Shown(const QList<MessageHeader> &headers)
{
    // One line of text for each message, so two lists compare as a whole and a failure prints what
    // differs. The order counts too, and the time received is compared in whole seconds.
    QStringList shown;
    for (const MessageHeader &header : headers) {
        shown.append(QStringLiteral("%1 | %2 | %3 <%4> | %5 | %6 | %7")
                         .arg(header.id, header.subject, header.originatorName, header.originatorAddress, header.messageClass)
                         .arg(header.received.toSecsSinceEpoch())
                         .arg(header.read ? QStringLiteral("read") : QStringLiteral("unread")));
    }
    return shown;
}

void SetModified(const QString &path, const timespec &when)
{
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time, set to the nanosecond. AT_SYMLINK_NOFOLLOW in the call applies it to the
    // path itself, even if that is a link.
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << qPrintable(path);
}

// The counterpart of SetModified: a test saves the time, changes the file and sets the time back,
// so that the time cannot give the change away.
timespec ModifiedOf(const QString &path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

// Writes the file under a temporary name and renames it over name: a new file (a new inode).
void WriteOver(const QString &path, const QByteArray &bytes)
{
    // The path is that of a message in new or cur, so going up one folder leads to the mailbox's
    // own tmp. That keeps both names within one mailbox, where a rename can swap the file in a
    // single step.
    const QString temporary = QFileInfo(path).absolutePath() + QStringLiteral("/../tmp/over");
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The system's rename replaces an existing file, whereas QFile::rename refuses to.
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

// The mailbox's folder and the ids that delivery returned. An id stays the same while the file's
// name changes with its flags, so the tests look the file up with fileOf at the moment they need
// it.
struct Mailbox {
    QString path;
    QStringList phones;
    QString receipt;
    QString ordinary;
};

// Supplies mailboxes with known contents, a fresh backend that stands for a program start, and the
// comparison of its lists with those of a plain Maildir. The tests differ in what they do to the
// index or the mailbox in between.
class KeptIndex : public PostOfficeFixture
{
protected:
    // A mailbox of phone messages (read and unread), a receipt and ordinary mail, in a post
    // office of its own.
    static Mailbox makeMailbox(const QString &office)
    {
        Mailbox box{office + QStringLiteral("/bob"), {}, {}, {}};
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_TRUE(QDir().mkpath(office));
        Maildir writer(box.path);
        // Makes the maildir's folders, which have to be there before the first delivery.
        writer.ensure();
        // The place in phones is the caller's number: phones[1] is "PHONE: caller 1" with the
        // number 555-0001. The first two are then marked read, so 0 and 1 are read and 2 and 3 are
        // not.
        for (int i = 0; i < 4; ++i)
            box.phones.append(writer.deliver(Message(QStringLiteral("PHONE: caller %1\t555-000%1").arg(i), Phone())));
        writer.markRead(box.phones[0]);
        writer.markRead(box.phones[1]);
        box.receipt = writer.deliver(Message(QStringLiteral("Receipt"), ReceiptClass));
        box.ordinary = writer.deliver(Message(QStringLiteral("Lunch?"), QString()));
        // A read ordinary message beside the unread "Lunch?". Its id is not kept, as no test
        // changes it; it makes seven messages in all.
        writer.markRead(writer.deliver(Message(QStringLiteral("Minutes"), QString())));
        return box;
    }

    // A new backend has nothing in memory, as after a program start, so what it knows beforehand
    // can only come from the kept index.
    static std::unique_ptr<PostOfficeBackend> start(const QString &office)
    {
        return std::make_unique<PostOfficeBackend>(PostOffice(office),
                                                   AddressEntry{QStringLiteral("bob"), QStringLiteral("Bob Roe"), QStringLiteral("bob@postoffice")});
    }

    // What a start lists against what a full read of the mailbox lists, for each class.
    static void expectTrueLists(MailBackend &backend, const QString &box)
    {
        // The phone class is asked for twice, at the start and again after the other classes, so a
        // fetch that disturbs what is kept for another class would show.
        for (const QString &messageClass : {Phone(), ReceiptClass, QString(), Phone()}) {
            // A new Maildir for each class reads the mailbox afresh and so gives the list to
            // compare with.
            Maildir fresh(box);
            EXPECT_EQ(Shown(backend.fetch(messageClass)), Shown(fresh.fetch(messageClass))) << "class " << qPrintable(messageClass);
        }
    }

    // The file of one phone message, as it is named now.
    static QString fileOf(const QString &box, const QString &id)
    {
        for (const char *folder : {"/new/", "/cur/"}) {
            // The star takes in the flags that may follow the id, such as ":2,S". The file is
            // looked for in new first and then in cur, as reading moves it from one to the other.
            const QStringList names = QDir(box + QLatin1String(folder)).entryList({id + QLatin1Char('*')}, QDir::Files);
            if (!names.isEmpty())
                return box + QLatin1String(folder) + names.first();
        }
        // Found in neither folder. The empty path makes the caller's own remove, rename or open
        // fail, so its ASSERT reports it.
        return {};
    }
};

TEST_F(KeptIndex, ADamagedOrStaleIndexNeverGivesAWrongList)
{
    // Each case gets the mailbox and the path of its index and changes one of them. Some damage
    // the index while the mailbox stays as it was; the others change the mailbox behind an intact
    // index.
    const struct {
        const char *what;
        std::function<void(const Mailbox &box, const QString &index)> change;
    } cases[] = {
        {"nothing", [](const Mailbox &, const QString &) {}},
        {"the index truncated", [](const Mailbox &, const QString &index) { ASSERT_TRUE(QFile::resize(index, QFileInfo(index).size() / 2)); }},
        {"the index cut by its last byte", [](const Mailbox &, const QString &index) { ASSERT_TRUE(QFile::resize(index, QFileInfo(index).size() - 1)); }},
        {"the index empty", [](const Mailbox &, const QString &index) { ASSERT_TRUE(QFile::resize(index, 0)); }},
        {"garbage in place of the index", [](const Mailbox &, const QString &index) {
             QByteArray garbage(4096, '\0');
             // The fixed seed gives the same garbage on each run, so a failure can be repeated.
             // 4096 bytes are filled as 1024 numbers of four bytes.
             QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
             QFile file(index);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write(garbage);
         }},
        {"another format version", [](const Mailbox &, const QString &index) {
             QFile file(index);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Skips the text line at the head of the index and three bytes more, then overwrites
             // a single byte, so the rest of the index stays valid.
             ASSERT_TRUE(file.seek(qstrlen("RINGWELL-MAILDIR-INDEX\n") + 3));
             file.write("\x02", 1);
         }},
        {"a subject changed inside the index", [](const Mailbox &, const QString &index) {
             QFile file(index);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             const QString was = QStringLiteral("caller 2");
             const QByteArray utf16(reinterpret_cast<const char *>(was.utf16()), was.size() * 2);
             QByteArray bigEndian = utf16;
             // The index holds its text as big-endian UTF-16, so the two bytes of each character
             // are swapped before the search, which assumes a little-endian machine.
             for (qsizetype i = 0; i + 1 < bigEndian.size(); i += 2)
                 std::swap(bigEndian[i], bigEndian[i + 1]);
             const qsizetype at = bytes.indexOf(bigEndian);
             // Without a match the case would change nothing and pass for no reason.
             ASSERT_GE(at, 0);
             // "caller 2" takes 16 bytes, so the byte at offset 15 is the low half of the digit,
             // and the subject becomes "caller 9". Length and structure stay intact, and the
             // mailbox is untouched, so the index has to notice the change in its own contents.
             bytes[at + bigEndian.size() - 1] = '9';
             // readAll left the position at the end; without going back, the changed bytes would
             // be appended to the old ones.
             ASSERT_TRUE(file.seek(0));
             file.write(bytes);
         }},
        {"the index of another mailbox", [](const Mailbox &box, const QString &index) {
             const QString other = QFileInfo(box.path).absolutePath() + QStringLiteral("-other");
             makeMailbox(other);
             // This fetch writes the other mailbox's index, which is sound in itself but describes
             // other files.
             start(other)->fetch(Phone());
             // QFile::copy does not overwrite, so the index has to go before the other can take
             // its name.
             ASSERT_TRUE(QFile::remove(index));
             ASSERT_TRUE(QFile::copy(MailboxIndexPath(other + QStringLiteral("/bob")), index));
         }},
        {"a delivery", [](const Mailbox &box, const QString &) { Maildir(box.path).deliver(Message(QStringLiteral("PHONE: new\t1"), Phone())); }},
        {"a deletion", [](const Mailbox &box, const QString &) { ASSERT_TRUE(QFile::remove(fileOf(box.path, box.phones[2]))); }},
        {"read by a mail client", [](const Mailbox &box, const QString &) {
             const QString was = fileOf(box.path, box.phones[3]);
             // A mail client marks a message as read by renaming it into cur with the flag S after
             // ":2,". The contents do not change, so the read state must be taken from the name.
             ASSERT_TRUE(QFile::rename(was, box.path + QStringLiteral("/cur/") + box.phones[3] + QStringLiteral(":2,S")));
         }},
        {"marked unread by a mail client", [](const Mailbox &box, const QString &) {
             const QString was = fileOf(box.path, box.phones[0]);
             // The opposite step: the name keeps ":2," but loses the S, so the message counts as
             // unread although it stays in cur.
             ASSERT_TRUE(QFile::rename(was, box.path + QStringLiteral("/cur/") + box.phones[0] + QStringLiteral(":2,")));
         }},
        {"a message rewritten in place at the same time", [](const Mailbox &box, const QString &) {
             const QString file = fileOf(box.path, box.phones[1]);
             const timespec was = ModifiedOf(file);
             QFile rewritten(file);
             // Truncating and writing keeps the inode, and the time is set back afterwards. The
             // new subject is longer, so the file's size is what gives the change away.
             ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
             rewritten.write(Message(QStringLiteral("PHONE: rewritten at length\t9"), Phone()));
             rewritten.close();
             SetModified(file, was);
         }},
        {"a message replaced under its name at the same time", [](const Mailbox &box, const QString &) {
             const QString file = fileOf(box.path, box.phones[1]);
             const timespec was = ModifiedOf(file);
             // The new file comes in by rename and has an inode of its own. With the name kept and
             // the time set back, the inode remains a sign even if the size should agree.
             WriteOver(file, Message(QStringLiteral("PHONE: other\t9"), Phone()));
             SetModified(file, was);
         }},
        {"a phone message become ordinary mail", [](const Mailbox &box, const QString &) {
             // The message has to leave the phone list, though its id and file name are the same
             // as before.
             WriteOver(fileOf(box.path, box.phones[2]), Message(QStringLiteral("PHONE: no longer\t9"), QString()));
         }},
        {"ordinary mail become a phone message", [](const Mailbox &box, const QString &) {
             // The reverse: a message the index did not list as a phone message must now appear as
             // one, so a start has to notice changes in ordinary mail as well.
             WriteOver(fileOf(box.path, box.ordinary), Message(QStringLiteral("PHONE: now one\t9"), Phone()));
         }},
        {"the receipt gone and a new one", [](const Mailbox &box, const QString &) {
             // One receipt goes and one comes, so their number is the same as before; a check of
             // the count alone would miss it.
             ASSERT_TRUE(QFile::remove(fileOf(box.path, box.receipt)));
             Maildir(box.path).deliver(Message(QStringLiteral("Receipt 2"), ReceiptClass));
         }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A post office for each case, numbered from 1, so no case meets the mailbox or the index
        // of another.
        const QString office = postOffice + QStringLiteral("/case%1").arg(++n);
        const Mailbox mailbox = makeMailbox(office);
        const QString box = mailbox.path;
        const QString index = MailboxIndexPath(box);
        // Creates the index that the case then works on; the backend is gone again before the
        // change is made.
        start(office)->fetch(Phone());
        ASSERT_TRUE(QFileInfo(index).isFile());

        // Every change behind the index keeps the folders' times as they were.
        const timespec fresh = ModifiedOf(box + QStringLiteral("/new"));
        const timespec cur = ModifiedOf(box + QStringLiteral("/cur"));
        c.change(mailbox, index);
        SetModified(box + QStringLiteral("/new"), fresh);
        SetModified(box + QStringLiteral("/cur"), cur);

        const auto backend = start(office);
        expectTrueLists(*backend, box);
        // A delivery while the backend is running: lists already given must not hide what comes
        // after them.
        Maildir(box).deliver(Message(QStringLiteral("PHONE: after\t2"), Phone()));
        expectTrueLists(*backend, box);
    }
}

// The index is used: a change no listing can see (same inode, time and size) stays unseen, so
// the cases above are not passing by reading everything each time.
TEST_F(KeptIndex, AnIntactIndexSparesReadingTheFilesAndIsTheUsersAlone)
{
    const QString office = postOffice + QStringLiteral("/office");
    const Mailbox mailbox = makeMailbox(office);
    const QString box = mailbox.path;
    start(office)->fetch(Phone());
    // Message 1 was marked read when the mailbox was made, and its subject in the index is "PHONE:
    // caller 1".
    const QString file = fileOf(box, mailbox.phones[1]);
    const timespec was = ModifiedOf(file);
    QByteArray bytes;
    {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        bytes = stored.readAll();
    }
    // The replacement has the same length, so the size stays equal; the capitals make it plain
    // which text a list was taken from.
    bytes.replace("caller 1", "CALLER 1");
    {
        QFile stored(file);
        // ReadWrite does not empty the file, so the bytes are overwritten in the same inode. The
        // file is closed at the end of the block, before the time is set back, since a later flush
        // would set a new time.
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        stored.write(bytes);
    }
    SetModified(file, was);

    const QList<MessageHeader> listed = start(office)->fetch(Phone());
    ASSERT_EQ(listed.size(), 4);
    // The old spelling proves that the entry came from the index; reading the file would have
    // given "CALLER 1".
    EXPECT_EQ(listed[1].subject, QStringLiteral("PHONE: caller 1\t555-0001"));

    const QFileInfo index(MailboxIndexPath(box));
    EXPECT_EQ(index.absolutePath(), QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Ringwell"));
    // The owner may read and write, and nobody else has access. Qt reports the owner's rights
    // twice, as Owner and, for the current user, as User, so both pairs are expected.
    EXPECT_EQ(index.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    struct stat folder{};
    ASSERT_EQ(::stat(QFile::encodeName(index.absolutePath()).constData(), &folder), 0);
    // The folder too is closed to group and others. The mask drops the file type bits that st_mode
    // also carries.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(KeptIndex, AnIndexThatCannotBeWrittenCostsOnlyAFullRead)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Ringwell");
    const QString elsewhere = postOffice + QStringLiteral("/elsewhere");
    // block puts the obstacle in the index's place before the first start, and check looks
    // afterwards whether it was left as it was.
    const struct {
        const char *what;
        std::function<void(const QString &index)> block;
        std::function<void(const QString &index)> check;
    } cases[] = {
        {"a FIFO in its place", [](const QString &index) { ASSERT_EQ(::mkfifo(QFile::encodeName(index).constData(), 0600), 0); },
         [](const QString &index) {
             struct stat info{};
             ASSERT_EQ(::lstat(QFile::encodeName(index).constData(), &info), 0);
             // Still a FIFO, so it was neither replaced by an index nor removed; and since the
             // test got this far, opening it did not hold up the start.
             EXPECT_TRUE(S_ISFIFO(info.st_mode));
         }},
        {"a link in its place", [&](const QString &index) {
             QFile target(elsewhere);
             ASSERT_TRUE(target.open(QIODevice::WriteOnly));
             target.write("keep");
             target.close();
             ASSERT_TRUE(QFile::link(elsewhere, index));
         },
         [&](const QString &index) {
             // The link has to remain, and the file it leads to must keep its text: an index
             // written through the link would have overwritten a file outside the cache.
             EXPECT_TRUE(QFileInfo(index).isSymLink());
             QFile target(elsewhere);
             ASSERT_TRUE(target.open(QIODevice::ReadOnly));
             EXPECT_EQ(target.readAll(), QByteArray("keep"));
         }},
        {"a full disk", [](const QString &) {}, [](const QString &) {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString office = postOffice + QStringLiteral("/case%1").arg(++n);
        const QString box = makeMailbox(office).path;
        const QString index = MailboxIndexPath(box);
        // Declared outside the condition so that the small disk lasts through both rounds and is
        // given up at the end of the case.
        std::unique_ptr<SmallDisk> disk;
        if (std::string_view(c.what) == "a full disk") {
            disk = std::make_unique<SmallDisk>(cache, 64);
            // GTEST_SKIP leaves the whole test and not just this case. The case stands last in the
            // table, so the other two have been run by then.
            if (!disk->isValid() || !disk->fill())
                GTEST_SKIP() << "a small disk needs root";
        }
        // The cache folder has to exist before the obstacle can be put into it, as no backend has
        // been started for this mailbox yet.
        ASSERT_TRUE(QDir().mkpath(cache));
        c.block(index);
        // The second round is a new start that meets what the first one left behind. The phone
        // list grows from 4 to 5 messages in the first round and to 6 in the second, so a list
        // kept from before would be noticed.
        for (int round = 0; round < 2; ++round) {
            const auto backend = start(office);
            expectTrueLists(*backend, box);
            Maildir(box).deliver(Message(QStringLiteral("PHONE: round %1\t2").arg(round), Phone()));
            expectTrueLists(*backend, box);
        }
        c.check(index);
    }
}

} // namespace
