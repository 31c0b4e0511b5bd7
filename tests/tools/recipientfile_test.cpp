// The recipient pick list file: what reading makes of any file, and writing that replaces the
// file whole or leaves it alone.
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/programdir.h"
#include "settings/settings.h"
#include "smalldisk.h"
#include "toolstest.h"
#include "tools/recipientlist.h"

namespace {

// The opening shared by the failure boxes. The path follows it directly, then an empty line and
// the reason, so a test can compare the whole text.
const QString SaveFailed = QStringLiteral("Unable to save the recipient list to ");

// Looks at the entry itself through lstat, so a link is never followed. The mask drops the file
// type and keeps the permission bits with setuid, setgid and sticky. A failed call gives
// mode_t(-1), which no masked value can equal, so a missing file fails the comparison and is not
// taken for mode 0.
mode_t ModeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// Gives each test its own temporary directory and points the shared settings at a list file inside
// it. The file does not exist until a test writes or saves it. The settings outlive the fixture,
// so the path has to be set again for each test.
class RecipientFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        path = m_dir.filePath(QStringLiteral("recips.lst"));
        Settings::shared().SetRecipsFile(path);
        // A QListWidget with sorting enabled puts new items in their sorted place, so a test may
        // fill the list in whatever order it likes and still expect a sorted file.
        list.setSortingEnabled(true);
    }

    void fill(const QStringList &names)
    {
        for (const QString &name : names)
            AddRecipient(&list, name);
    }

    QString folder() const { return m_dir.path(); }

    // Declared first and so destroyed last: the directory and what is left in it go after the
    // other members.
    QTemporaryDir m_dir;
    QString path;
    QListWidget list;
    ScriptedBoxesScope boxes;
};

TEST_F(RecipientFile, LinesBecomeEntriesUnchanged)
{
    struct Row {
        const char *what;
        QByteArray bytes;
        QStringList names;
    };
    // A line end closes a name and does not open another: "Ann\r\nbob\r\n" gives two names, not a
    // third empty one, while "\r\n" alone gives one empty name and no bytes give none. CR followed
    // by LF counts as a single end, though either also ends a line alone. The byte 0xfc is not
    // valid UTF-8, so its line is read one byte to a character and still gives "Jürgen".
    const Row rows[] = {
        {"CR LF lines", "Ann\r\nbob\r\n", {"Ann", "bob"}},
        {"an empty line in the middle", "Ann\r\n\r\nbob\r\n", {"Ann", "", "bob"}},
        {"a last line without CR LF", "Ann\r\nbob", {"Ann", "bob"}},
        {"blanks are part of the name", " Ann Lee \r\n", {" Ann Lee "}},
        {"one empty line", "\r\n", {""}},
        {"an empty file", "", {}},
        {"lines ended by LF alone", "Ann\nbob\n", {"Ann", "bob"}},
        {"a line ended by CR alone", "Ann\rbob\r\n", {"Ann", "bob"}},
        {"UTF-8", "J\xc3\xbcrgen M\xc3\xbcller\r\n", {QStringLiteral("Jürgen Müller")}},
        {"a single-byte line", "J\xfcrgen\r\nAnn\r\n", {QStringLiteral("Jürgen"), "Ann"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(path, row.bytes);
        EXPECT_EQ(ReadRecipientFile(path), row.names);
    }
}

TEST_F(RecipientFile, HostileContentsLoadWhatTheyCan)
{
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    struct Row {
        const char *what;
        // A function, so that each large body is built when its row runs and freed after it is
        // written, rather than all of them being held at once.
        std::function<QByteArray()> bytes;
        QStringList head;  // the first names read
        qsizetype count;
    };
    // The limit counts QString places, not bytes: 1000 times é is 2000 bytes but is cut at
    // MaxRecipientName characters. An emoji takes two places, so 300 of them fill 600 and
    // MaxRecipientName / 2 whole ones remain. What is cut off a long line is dropped, not turned
    // into further names, which is why the 10 MB line and Bob make exactly two entries.
    const Row rows[] = {
        {"a 10 MB line, then a name", [] { return QByteArray(10 << 20, 'x') + "\r\nBob\r\n"; },
         {QString(MaxRecipientName, QLatin1Char('x')), "Bob"}, 2},
        {"a long line of two-byte characters", [] { return QString(1000, QChar(0xe9)).toUtf8() + "\r\n"; },
         {QString(MaxRecipientName, QChar(0xe9))}, 1},
        {"a long line of characters that take two places", [&] { return emoji.repeated(300).toUtf8(); },
         {emoji.repeated(MaxRecipientName / 2)}, 1},
        {"20 MB of names", [] {
             QByteArray bytes;
             // The lines run from 8 bytes ("Name 0" with CR LF) to 14, so 20 MB holds over 1.5
             // million names. The row tests the cap only while MaxRecipientNames is below that.
             for (int i = 0; bytes.size() < (20 << 20); ++i)
                 bytes += "Name " + QByteArray::number(i) + "\r\n";
             return bytes;
         },
         {"Name 0", "Name 1"}, MaxRecipientNames},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        WriteBytes(path, row.bytes());
        const QStringList names = ReadRecipientFile(path);
        // If fewer names were read than head holds, mid returns just those, and the check fails
        // without reading past the end.
        EXPECT_EQ(names.mid(0, row.head.size()), row.head);
        EXPECT_EQ(names.size(), row.count);
    }
}

TEST_F(RecipientFile, BinaryFileGivesBoundedNames)
{
    QByteArray bytes(256 * 1024, '\0');
    // The fixed seed makes the same bytes on every run, so a failure can be repeated. With all 256
    // values equally likely, a CR or LF turns up about every 128 bytes, which gives many short
    // lines.
    QRandomGenerator random(18);
    for (char &c : bytes)
        c = char(random.bounded(256));
    WriteBytes(path, bytes);
    LoadRecipientList(&list);
    EXPECT_GT(list.count(), 0);
    EXPECT_LE(list.count(), MaxRecipientNames);
    for (const QString &name : Entries(&list)) {
        EXPECT_LE(name.size(), MaxRecipientName);
        EXPECT_FALSE(name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')));
    }
}

// Opening a pipe for reading normally waits for a writer, and /dev/zero has no end. A reader that
// treated these as ordinary files would therefore show up as a test that hangs or runs out of
// memory, not as a failed comparison.
TEST_F(RecipientFile, WhatIsNoPlainFileReadsAsNoNames)
{
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Row {
        const char *what;
        QString path;
    };
    const Row rows[] = {
        {"missing", m_dir.filePath(QStringLiteral("none.lst"))},
        {"a folder", folder()},
        {"a pipe with no writer (would wait for ever)", fifo},
        {"a device that never ends", QStringLiteral("/dev/zero")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ReadRecipientFile(row.path), QStringList());
    }
}

TEST_F(RecipientFile, SavingWritesTheSortedListAndLoadingGivesItBack)
{
    // Given out of order, with names that tell sorting rules apart: by character code É would come
    // after Z, yet it is expected between bob and Zoe. The empty name comes first, then the one
    // with a leading blank.
    fill({QStringLiteral("Émile Zola"), QStringLiteral("bob"), QString(), QStringLiteral(" Ann "),
          QStringLiteral("Anne"), QStringLiteral("anne"), QStringLiteral("Zoe")});
    ASSERT_TRUE(SaveRecipientList(&list));
    // Sorted without regard to case or accents; names equal but for case keep one order.
    EXPECT_EQ(FileBytes(path), QStringLiteral("\r\n Ann \r\nAnne\r\nanne\r\nbob\r\nÉmile Zola\r\nZoe\r\n").toUtf8());

    QListWidget again;
    again.setSortingEnabled(true);
    LoadRecipientList(&again);
    EXPECT_EQ(Entries(&again), Entries(&list));
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientFile, AnEmptyListHasNoFile)
{
    // There has to be a file at the start, or the check that saving an empty list removes it would
    // prove nothing.
    WriteBytes(path, "Ann\r\n");
    EXPECT_TRUE(SaveRecipientList(&list));
    EXPECT_FALSE(QFileInfo::exists(path));
    // Saving again, and loading, find no file and say nothing.
    EXPECT_TRUE(SaveRecipientList(&list));
    // This entry was never saved. It has to vanish on loading, which shows that a missing file
    // empties the list instead of leaving the old entries in place.
    AddRecipient(&list, QStringLiteral("stale"));
    LoadRecipientList(&list);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(RecipientFile, TheDefaultDataFolderIsMadeWhenFirstNeeded)
{
    Settings::shared().SetRecipsFile(QString());
    // ProgramDir() already ends with a slash, so the file name is appended as it is.
    const QString defaultPath = ProgramDir() + QStringLiteral("recips.lst");
    ASSERT_EQ(Settings::shared().RecipsFile(), defaultPath);
    // The test needs a run in which the data folder has not been made yet. Otherwise a successful
    // save would not show that saving creates it.
    ASSERT_FALSE(QFileInfo::exists(ProgramDir()));
    fill({QStringLiteral("Smith, Ann")});
    EXPECT_TRUE(SaveRecipientList(&list));
    EXPECT_EQ(FileBytes(defaultPath), QByteArray("Smith, Ann\r\n"));
}

// A file size limit makes the write fail part of the way through, as a full disk would.
class FileSizeLimit
{
public:
    // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns an error instead, and the code under test can deal with it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard one stays as it was, because a process without
        // privileges could not raise it again in the destructor.
        const rlimit limit{bytes, m_saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST_F(RecipientFile, AWriteThatFailsLeavesTheOldFileWhole)
{
    WriteBytes(path, "Ann\r\nbob\r\n");
    // Each line is 17 characters, the number and CR LF, so 20 to 23 bytes. All 2000 come to 44890
    // bytes, far past the limit of 4096 set below.
    for (int i = 0; i < 2000; ++i)
        AddRecipient(&list, QStringLiteral("Recipient number %1").arg(i));
    {
        // The limit holds for the whole process, so the block ends it right after the save, before
        // the checks and their output.
        FileSizeLimit limit(4096);
        EXPECT_FALSE(SaveRecipientList(&list));
    }
    EXPECT_EQ(FileBytes(path), QByteArray("Ann\r\nbob\r\n"));
    // Hidden files are listed too, so that a half-written temporary file with a leading dot would
    // be noticed.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("recips.lst")});
    ASSERT_EQ(boxes.boxes().asked.size(), 1u);
    const AskedBox &box = boxes.boxes().asked[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Unable to save the recipient list to ") + path + QStringLiteral("\r\n\r\n")))
        << box.text.toStdString();
    EXPECT_EQ(box.style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(box.title, AppTitle());
}

TEST_F(RecipientFile, AFolderThatCannotBeWrittenKeepsItsFileAndSaysSo)
{
    WriteBytes(path, "Ann\r\n");
    // Without write permission on the folder, no entry in it can be created, renamed or removed,
    // whatever the modes of the file itself. That blocks both writing a new list and deleting the
    // old one.
    ASSERT_EQ(chmod(QFile::encodeName(folder()).constData(), 0555), 0);
    struct Row {
        const char *what;
        QStringList names;
    };
    const Row rows[] = {
        {"a changed list", {QStringLiteral("Ann"), QStringLiteral("bob")}},
        {"an empty list (the file would go)", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        list.clear();
        fill(row.names);
        boxes.boxes().asked.clear();
        {
            // Root passes permission checks, so without this the save would succeed when the tests
            // run as root. It covers the save alone.
            PermissionsHold hold;
            ASSERT_TRUE(hold.active());
            EXPECT_FALSE(SaveRecipientList(&list));
        }
        EXPECT_EQ(FileBytes(path), QByteArray("Ann\r\n"));
        ASSERT_EQ(boxes.boxes().asked.size(), 1u);
        EXPECT_EQ(boxes.boxes().asked[0].text,
                  QStringLiteral("Unable to save the recipient list to ") + path + QStringLiteral("\r\n\r\nPermission denied"));
    }
    // The folder must be writable again before the fixture ends, or QTemporaryDir could not delete
    // the file in it.
    chmod(QFile::encodeName(folder()).constData(), 0755);
}

// The list sits in a folder an office group shares, where another member replaces the file with
// a link to a file of the user's (or with something else that is no plain file). Saving refuses
// it with the failure box and touches nothing: not the file the link names, not the link.
TEST_F(RecipientFile, ALinkOrOddFileInTheListsPlaceIsNeverWrittenThrough)
{
    // Setgid and full access for the group: the modes of a folder that a group shares.
    ASSERT_EQ(chmod(QFile::encodeName(folder()).constData(), 02770), 0);
    const QString victim = QDir::homePath() + QStringLiteral("/.bashrc");
    const QByteArray victimBytes = "alias ls='ls --color'\n";
    struct Place {
        const char *what;
        std::function<void()> plant;
    };
    // Each entry is planted anew for every list, since the loop removes it at the end. The link to
    // a missing file catches a save that follows links, because that would create the ".new" file.
    const Place places[] = {
        {"a link to a file of the user's", [&] { ASSERT_TRUE(QFile::link(victim, path)); }},
        {"a link to a file not there", [&] { ASSERT_TRUE(QFile::link(victim + QStringLiteral(".new"), path)); }},
        {"a pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    // The two lists take different routes: names would replace the file, an empty list would
    // delete it. Both have to be refused.
    const QStringList lists[] = {{QStringLiteral("Ann"), QStringLiteral("bob")}, {}};
    for (const Place &place : places) {
        for (const QStringList &names : lists) {
            SCOPED_TRACE(std::string(place.what) + (names.isEmpty() ? ", an empty list" : ", a list of names"));
            WriteBytes(victim, victimBytes);
            place.plant();
            const QFileInfo planted(path);
            list.clear();
            fill(names);
            boxes.boxes().asked.clear();
            EXPECT_FALSE(SaveRecipientList(&list));
            EXPECT_EQ(FileBytes(victim), victimBytes);
            EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral(".new")));
            EXPECT_EQ(QFileInfo(path).isSymLink(), planted.isSymLink());
            // QDir::System is needed here: without it Qt leaves pipes and links with no target out
            // of the listing, and the planted entry would seem to be gone.
            EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("recips.lst")});
            ASSERT_EQ(boxes.boxes().asked.size(), 1u);
            EXPECT_EQ(boxes.boxes().asked[0].text,
                      SaveFailed + path + QStringLiteral("\r\n\r\nIt is a symbolic link or not a plain file, and was left as it is."));
            // One of these two calls applies to whatever was planted and the other simply fails,
            // so their results are not looked at.
            QFile::remove(path);
            QDir().rmdir(path);
        }
    }
}

// A full disk: the new list cannot be written, so the old file stays whole and the box says so.
TEST_F(RecipientFile, AFullDiskKeepsTheOldListAndSaysSo)
{
    SmallDisk disk;
    if (!disk.isValid())
        GTEST_SKIP() << "mounting a small file system needs root";
    const QString onDisk = disk.path() + QStringLiteral("/recips.lst");
    Settings::shared().SetRecipsFile(onDisk);
    // The old list has to be written before the disk is filled, while there is still room for it.
    WriteBytes(onDisk, "Ann\r\nbob\r\n");
    ASSERT_TRUE(disk.fill());
    fill({QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("Carl")});
    EXPECT_FALSE(SaveRecipientList(&list));
    EXPECT_EQ(FileBytes(onDisk), QByteArray("Ann\r\nbob\r\n"));
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("recips.lst")});
    ASSERT_EQ(boxes.boxes().asked.size(), 1u);
    EXPECT_EQ(boxes.boxes().asked[0].text, SaveFailed + onDisk + QStringLiteral("\r\n\r\nNo space left on device"));
}

// Whatever the umask, a list in the user's own data folder is the user's alone, one in a folder
// a group shares is also the group's, and a list already there keeps the modes it has.
TEST_F(RecipientFile, TheListIsTheUsersOrItsFoldersGroups)
{
    const QString shared = folder() + QStringLiteral("/office");
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 02770), 0);
    struct Row {
        const char *what;
        QString path;
        mode_t before;  // 0: no file yet
        mode_t after;
    };
    // The last row shows the exception to keeping modes: 0666 loses the write bit for others
    // (0002) and becomes 0664. The group's bits stay, also in 0640.
    const Row rows[] = {
        {"a new list in the data folder", ProgramDir() + QStringLiteral("recips.lst"), 0, 0600},
        {"a new list in a folder the group shares", shared + QStringLiteral("/recips.lst"), 0, 0660},
        {"a list the user let the group read", path, 0640, 0640},
        {"a list others could write", path, 0666, 0664},
    };
    // The mode check after the loop is about a folder that saving made itself, so it must not be
    // there beforehand.
    ASSERT_FALSE(QFileInfo::exists(ProgramDir()));
    fill({QStringLiteral("Ann")});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Settings::shared().SetRecipsFile(row.path);
        if (row.before) {
            WriteBytes(row.path, "bob\r\n");
            ASSERT_EQ(chmod(QFile::encodeName(row.path).constData(), row.before), 0);
        }
        // A umask of 0 takes no bits away, so the modes found afterwards are those that the saving
        // code asked for. It belongs to the whole process and is put back before any check can
        // leave the test.
        const mode_t previous = umask(0);
        const bool saved = SaveRecipientList(&list);
        umask(previous);
        EXPECT_TRUE(saved);
        EXPECT_EQ(FileBytes(row.path), QByteArray("Ann\r\n"));
        EXPECT_EQ(ModeOf(row.path), row.after);
    }
    EXPECT_EQ(ModeOf(ProgramDir()), 0700u) << "the data folder made for it";
}

} // namespace
