// A post office that the Unix users of an office share: the modes of what it makes, under any
// umask, and links or odd files that one member could leave to lead another member's copy of
// the program outside the post office.
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "mail/mapi/mailerror.h"
#include "platform/paths.h"
#include "phonemsg/notetext.h"
#include "postofficefixture.h"
#include "qtprint.h"
#include "testusers.h"

namespace {

// These tests look at a post office as files on disk. The fixture tests sign users on within this
// process, tamper with the folder or widen the umask, then compare modes and contents. The last
// test starts a helper program as two real Unix users, who share nothing but the office folder,
// and reads what it prints. Snapshot serves both as a before and after picture of a folder and as
// the list of paths whose modes are checked.
const QString Phone = QString::fromUtf16(PhoneMessageClass);

// Uses lstat, so for a link the answer is about the link itself and not its target.
struct stat StatOf(const QString &path)
{
    struct stat info{};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Every file under the folder with its bytes (folders with an empty text), links not followed.
std::map<QString, QByteArray> Snapshot(const QString &folder)
{
    // Sorted by path, so two snapshots compare equal whatever order the file system lists entries
    // in.
    std::map<QString, QByteArray> files;
    // Hidden and System bring in dot files and special files such as pipes. The folder itself is
    // not among the entries.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // The plain file test comes before the open, because opening a pipe for reading could
        // block.
        files[path] = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return files;
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A fatal check returns from this function only; the caller goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What the post office makes as it is used: a delivery, a read flag, a message saved in place.
void SendFetchAndSave(MailUser &sender, MailUser &recipient, const QString &recipientName)
{
    SendTo(sender.messages, {recipientName}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    recipient.messages.SetFetchMsgType(Phone);
    recipient.messages.Fetch();
    recipient.messages.SetMsgIndex(0);
    recipient.messages.MsgNoteText();
    recipient.messages.Copy();
    recipient.messages.SetMsgNoteText(QStringLiteral("saved"));
    recipient.messages.Save();
}

// Headers, a blank line and a body, so a mailbox reached through a link would have a message to
// pick up.
const QByteArray OutsideMessage = "From: Eve <eve@postoffice>\nSubject: PHONE: from outside\nX-Message-Class: IPM.QVRRingwell.PhoneMsg\n\nsecret";

class SharedPostOffice : public PostOfficeFixture
{
protected:
    // A folder outside the post office that a link may point at: a Maildir with one message.
    QString outside()
    {
        const QString folder = m_outside.path() + QStringLiteral("/elsewhere");
        for (const char *sub : {"/tmp", "/new", "/cur"})
            EXPECT_TRUE(QDir().mkpath(folder + QLatin1String(sub)));
        Write(folder + QStringLiteral("/new/1.M1P1.outside"), OutsideMessage);
        Write(folder + QStringLiteral("/1.M2P1.outside"), OutsideMessage);
        // Eve is in this address book only, so her name could be resolved only by reading through
        // the link.
        Write(folder + QStringLiteral("/users"), "bob\tBob Roe\neve\tEve\n");
        return folder;
    }

private:
    // Apart from the post office, and deleted with its contents when the fixture goes.
    QTemporaryDir m_outside;
};

// A member of the office replaces a folder or the address book with a link to somewhere else:
// the other members' copies refuse it with a mail error and touch nothing there.
TEST_F(SharedPostOffice, ALinkAnywhereUnderTheRootIsRefused)
{
    const struct {
        const char *replaced;
        // Empty means the outside folder itself. For "bob/new" the link stands at bob/new in the
        // post office and points to elsewhere/new.
        const char *linksTo;  // under the outside folder
    } rows[] = {
        {"bob", ""}, {"bob/new", "/new"}, {"bob/cur", "/new"}, {"bob/tmp", "/tmp"}, {"users", "/users"},
    };
    MailUser &ann = signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    MailUser &bob = signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    const QString elsewhere = outside();
    // Taken once the outside folder is complete and before the first link; every row is compared
    // with it.
    const std::map<QString, QByteArray> before = Snapshot(elsewhere);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.replaced);
        const QString replaced = postOffice + QLatin1Char('/') + QLatin1String(row.replaced);
        // Moved aside and not deleted, since the link needs the name free and the original has to
        // come back after the row.
        ASSERT_TRUE(QFile::rename(replaced, replaced + QStringLiteral(".kept")));
        ASSERT_TRUE(QFile::link(elsewhere + QLatin1String(row.linksTo), replaced));

        bob.messages.SetFetchMsgType(Phone);
        // A linked mailbox folder has to stop both its owner's fetch and another user's delivery
        // into it. The address book is tried by resolving a name and by a new logon.
        if (QLatin1String(row.replaced) != QLatin1String("users")) {
            EXPECT_THROW(bob.messages.Fetch(), MailError);
            EXPECT_THROW(SendTo(ann.messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone),
                         MailError);
        } else {
            const auto resolve = [&] {
                ann.messages.Compose();
                ann.messages.SetRecipIndex(0);
                ann.messages.SetRecipDisplayName(QStringLiteral("Eve"));
                ann.messages.ResolveName();
            };
            EXPECT_THROW(resolve(), MailError);
            // A session of its own, because ann and bob have already signed on and carol has yet
            // to go through the address book.
            MapiSession carol;
            carol.SetLogonUI(false);
            addProfile(QStringLiteral("carol"), QStringLiteral("Carol"));
            carol.SetUserName(QStringLiteral("carol"));
            // Caught by hand, as both the number and the text of the error are checked.
            try {
                carol.SignOn();
                ADD_FAILURE() << "signed on over a linked address book";
            } catch (const MailError &error) {
                EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure);
                // Logons can fail for other reasons with the same number; the word shows that the
                // link was the cause.
                EXPECT_TRUE(error.description().contains(QStringLiteral("link"))) << qPrintable(error.description());
            }
        }
        EXPECT_EQ(Snapshot(elsewhere), before) << "nothing outside was read into the mailbox, moved or written";

        // Removing a link leaves its target alone. The original has to be back before the next
        // row, which may replace something inside it.
        ASSERT_TRUE(QFile::remove(replaced));
        ASSERT_TRUE(QFile::rename(replaced + QStringLiteral(".kept"), replaced));
    }
    // With the folders back, everything works again.
    SendTo(ann.messages, {QStringLiteral("Bob Roe")}, QStringLiteral("PHONE: a\t1"), QStringLiteral("n"), Phone);
    bob.messages.Fetch();
    // Just the message sent after the loop: the refused sends of the earlier rows left nothing to
    // be delivered later.
    EXPECT_EQ(bob.messages.MsgCount(), 1);
}

// A pipe in place of the address book would make a logon wait for ever.
TEST_F(SharedPostOffice, AnAddressBookThatIsNotAPlainFileIsRefused)
{
    // This logon makes the address book that the first row removes.
    signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    const QString users = postOffice + QStringLiteral("/users");
    const struct {
        const char *what;
        std::function<bool()> make;
    } rows[] = {
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(users).constData(), 0660) == 0; }},
        {"a folder", [&] { return QDir().mkdir(users); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The first row removes ann's address book and the second the pipe; rmdir is for a folder
        // left by a row before.
        ASSERT_TRUE(QFile::remove(users) || QDir().rmdir(users));
        ASSERT_TRUE(row.make());
        MapiSession bob;
        bob.SetLogonUI(false);
        addProfile(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
        bob.SetUserName(QStringLiteral("bob"));
        try {
            bob.SignOn();
            ADD_FAILURE() << "signed on";
        } catch (const MailError &error) {
            EXPECT_EQ(error.number(), MailErrorNumber::LoginFailure);
        }
    }
}

// Whatever the umask, nothing under the post office becomes writable by others.
TEST_F(SharedPostOffice, NothingIsWritableByOthersUnderUmask000)
{
    const mode_t previous = ::umask(0);
    MailUser &ann = signOn(QStringLiteral("ann"), QStringLiteral("Ann Lee"));
    MailUser &bob = signOn(QStringLiteral("bob"), QStringLiteral("Bob Roe"));
    SendFetchAndSave(ann, bob, QStringLiteral("Bob Roe"));
    ::umask(previous);

    QStringList paths = {postOffice};
    for (const auto &[path, bytes] : Snapshot(postOffice))
        paths.append(path);
    EXPECT_GE(paths.size(), 12);
    for (const QString &path : paths)
        EXPECT_EQ(StatOf(path).st_mode & S_IWOTH, 0u) << qPrintable(path);
}

// The post office of a first start, and the profile and folders made for it, are the user's
// alone whatever the umask: no other local user can read the user's messages.
TEST_F(SharedPostOffice, APostOfficeMadeForOneUserIsTheUsersAlone)
{
    const QString dataHome = QFileInfo(DataDirectory()).absolutePath();
    const QString configHome = QFileInfo(ConfigDirectory()).absolutePath();
    for (const mode_t mask : {mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        ASSERT_TRUE(QDir(dataHome).removeRecursively());
        ASSERT_TRUE(QDir(configHome).removeRecursively());
        const mode_t previous = ::umask(mask);
        {
            MailUser me;
            me.session.SetLogonUI(false);
            me.session.SignOn();
            me.messages.SetSessionID(me.session.SessionID());
            SendFetchAndSave(me, me, AccountDisplayName());
        }
        ::umask(previous);

        QStringList paths = {dataHome, configHome};
        for (const QString &folder : {dataHome, configHome}) {
            for (const auto &[path, bytes] : Snapshot(folder))
                paths.append(path);
        }
        EXPECT_GE(paths.size(), 14);
        EXPECT_TRUE(paths.contains(ProfilesPath()));
        for (const QString &path : paths) {
            const struct stat info = StatOf(path);
            EXPECT_EQ(info.st_mode & 07777, S_ISDIR(info.st_mode) ? 0700u : 0600u) << qPrintable(path);
        }
    }
}

// Starts from an empty environment, so the helper sees none of the tester's settings and keeps its
// own under the given home. The offscreen platform lets it run without a display.
QProcessEnvironment HomeOf(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Two unprivileged users in one group share a post office set up as the README says (the
// group owns the root folder, mode 2770), each under the usual umask 022.
TEST(SharedByUnixUsers, TwoUsersOfOneGroupLogOnSendFetchSaveAndDelete)
{
    if (!TestUsers::available())
        GTEST_SKIP() << "making users to run as needs root";
    TestUsers users(2);
    ASSERT_TRUE(users.isValid());
    const QString office = users.folder() + QStringLiteral("/office");
    ASSERT_TRUE(QDir().mkdir(office));
    ASSERT_EQ(::chown(QFile::encodeName(office).constData(), 0, users.gid()), 0);
    // The 2000 bit makes new entries take the folder's group, and new folders the bit as well; 770
    // shuts out everyone outside owner and group.
    ASSERT_EQ(::chmod(QFile::encodeName(office).constData(), 02770), 0);
    QProcessEnvironment homes[2];
    for (int i = 0; i < 2; ++i) {
        const QString home = users.folder() + QStringLiteral("/home%1").arg(i);
        ASSERT_TRUE(QDir().mkdir(home));
        // The home is handed over because mode 0700 lets only its owner in, and the helper runs as
        // that user.
        ASSERT_TRUE(users.give(home, i));
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        homes[i] = HomeOf(home);
    }
    const QString names[2] = {QStringLiteral("ann"), QStringLiteral("bob")};
    const QString displayNames[2] = {QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe")};
    // Each call is a new process that signs on again, so anything one run knows of another came
    // through the office folder. Error output is appended to the normal output, so an unexpected
    // message breaks the exact comparisons.
    const auto run = [&](int user, const QStringList &commands) {
        const TestUsers::Run done = users.run(user, QStringLiteral(POSTOFFICE_HELPER),
                                              QStringList{office, names[user], displayNames[user]} + commands, homes[user], 022);
        return QString::fromUtf8(done.out + done.err);
    };

    // Without commands the helper only signs on, which is enough to make the address book and
    // ann's mailbox.
    EXPECT_EQ(run(0, {}), QStringLiteral("signed on\n"));
    // What the first user made is the group's.
    for (const QString &made : {QStringLiteral("/users"), QStringLiteral("/ann"), QStringLiteral("/ann/new")}) {
        const struct stat info = StatOf(office + made);
        EXPECT_EQ(info.st_gid, users.gid()) << qPrintable(made);
        // Umask 022 takes group write away from a newly made file, so 0660 and 2770 come out only
        // if the modes are set explicitly.
        EXPECT_EQ(info.st_mode & 07777, S_ISDIR(info.st_mode) ? 02770u : 0660u) << qPrintable(made);
    }
    EXPECT_EQ(run(1, {QStringLiteral("send:Ann Lee:PHONE for ann")}), QStringLiteral("signed on\nsent\n"));
    // The second fetch shows the saved subject and text, so the save reached the mailbox bob
    // delivered into.
    EXPECT_EQ(run(0, {QStringLiteral("fetch"), QStringLiteral("save:PHONE saved by ann"), QStringLiteral("fetch"),
                      QStringLiteral("send:Bob Roe:PHONE for bob")}),
              QStringLiteral("signed on\nfetched PHONE for ann=from bob\nsaved\nfetched PHONE saved by ann=saved by ann\nsent\n"));
    // An empty mailbox prints "fetched " with nothing after it.
    EXPECT_EQ(run(1, {QStringLiteral("fetch"), QStringLiteral("delete"), QStringLiteral("fetch")}),
              QStringLiteral("signed on\nfetched PHONE for bob=from ann\ndeleted\nfetched \n"));
    EXPECT_EQ(run(0, {QStringLiteral("delete"), QStringLiteral("fetch")}), QStringLiteral("signed on\ndeleted\nfetched \n"));
    // Checked last, so it covers what sending, saving and deleting by both users left behind.
    for (const auto &[path, bytes] : Snapshot(office))
        EXPECT_EQ(StatOf(path).st_mode & S_IWOTH, 0u) << qPrintable(path);
}

} // namespace
