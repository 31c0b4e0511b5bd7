// The folder an office's group shares for its post office, message log and caller file, set up
// as the README says (the group owns it, mode 2770), used by two members each under the usual
// umask 022: what one member's copy makes there every other member's copy can use, and a log
// that cannot be used never keeps a slip from going out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <sys/stat.h>
#include <unistd.h>

#include "datafiles.h"
#include "testusers.h"

namespace {

// The helper prints each box on one line with its line breaks turned into |, so the single | here
// is the break after the first line and the || below is an empty line.
const QString Opening = QStringLiteral("Err Opening Messages Database.|");
const QString NotWritten = QStringLiteral(
    "The Message Could Not Be Written To The Message Log.  Message Logging Has Been Switched Off; The Message Will Be "
    "Sent Without It.||");

// The word struct is needed because the function stat hides the type of the same name. If the call
// fails the zeroed result comes back, and its mode 0 does not pass the check for 0660.
struct stat StatOf(const QString &path)
{
    struct stat info{};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Starts from an empty environment so that a member's run does not depend on the variables of
// whoever runs the tests. The offscreen platform lets Qt run without a display.
QProcessEnvironment MemberEnvironment()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    // The sanitizer options are passed on when set, so the helper runs under the same ones as the
    // test.
    for (const char *name : {"LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (ours.contains(QLatin1String(name)))
            environment.insert(QLatin1String(name), ours.value(QLatin1String(name)));
    return environment;
}

// Members share one office folder and send in turn through the helper program, each as a separate
// user. The rows check what each run prints, and the end checks what reached the log, the caller
// file and the mailbox.
TEST(SharedDataFolder, EveryMemberLogsAndSendsAndALogThatCannotBeUsedNeverStopsASlip)
{
    if (!TestUsers::available())
        GTEST_SKIP() << "making users to run as needs root";
    TestUsers users(2);
    ASSERT_TRUE(users.isValid());
    const QString office = users.folder() + QStringLiteral("/office");
    for (const QString &folder : {office, office + QStringLiteral("/postoffice")}) {
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, users.gid()), 0);
        // An explicit chmod, because the umask would cut bits from the mode given at creation. The
        // leading 2 makes new entries take the folder's group rather than their maker's own.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    }
    const QString log = office + QStringLiteral("/msglog.mdb");
    const QString callers = office + QStringLiteral("/rgwell.mdb");
    const QString mailboxes[2] = {QStringLiteral("ann"), QStringLiteral("bob")};
    const QString names[2] = {QStringLiteral("Ann Lee"), QStringLiteral("Bob Roe")};
    // Runs the helper as the given member under umask 022 and returns the lines it printed. Every
    // slip goes to names[0], so all four end up in ann's mailbox.
    const auto send = [&](int member, const QString &caller) {
        const TestUsers::Run run = users.run(member, QStringLiteral(MEMBER_HELPER),
                                             {office, mailboxes[member], names[member], names[0], caller},
                                             MemberEnvironment(), 022);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    struct Row {
        const char *shows;
        int member;
        const char *caller;
        std::function<void()> before;
        QStringList said;
    };
    // The rows build on each other and must run in this order. Mode 0640 leaves the second member,
    // who is not the log's owner, with reading only: the log opens and the write fails. The pipe
    // fails earlier, at the open, hence the other text.
    const Row rows[] = {
        {"the first member's start makes both files", 0, "Dana Ruiz", [] {},
         {"box A Caller Database Will Now Be Created", "box A Message Log Database Will Now Be Created", "sent",
          "logging on", "caller search on"}},
        {"another member logs into them and saves a caller", 1, "Karen Lee", [] {},
         {"sent", "logging on", "caller search on"}},
        {"a log the group may only read", 1, "Lee Ward",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0640), 0); },
         {"box " + NotWritten + "Cannot update. Database or object is read-only.", "sent", "logging off",
          "caller search on"}},
        {"a pipe where the log should be", 1, "Sam Hill",
         [&] {
             // Sets the real log aside so that its records can be read after the loop.
             ASSERT_TRUE(QFile::rename(log, log + QStringLiteral(".kept")));
             ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0660), 0);
         },
         {"box " + Opening + QStringLiteral("Couldn't use '%1'; it is not a plain file (a folder, a pipe or a device).").arg(log),
          "sent", "logging off", "caller search on"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        row.before();
        EXPECT_EQ(send(row.member, QLatin1String(row.caller)), row.said);
        // Checked only after the first row, because a later row changes the log's mode itself.
        if (QLatin1String(row.caller) == QLatin1String("Dana Ruiz")) {
            // What the first member made is the group's to write, whatever that member's umask.
            for (const QString &made : {log, callers}) {
                const struct stat info = StatOf(made);
                EXPECT_EQ(info.st_gid, users.gid()) << qPrintable(made);
                // The mask drops the file type bits. Umask 022 takes write permission from the
                // group at creation, so 0660 shows that the maker's code gives it back.
                EXPECT_EQ(info.st_mode & 07777, 0660u) << qPrintable(made);
            }
        }
    }
    // The pipe has to go before the real log can return, since QFile::rename does not overwrite.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::rename(log + QStringLiteral(".kept"), log));
    // The last two slips are missing from the log but present in the caller file below: a log that
    // fails stops neither the saving of the caller nor the sending.
    EXPECT_EQ(Sqlite3(log, QStringLiteral("SELECT Caller FROM Messages ORDER BY ID")),
              (QStringList{"Dana Ruiz", "Karen Lee"}));
    EXPECT_EQ(Sqlite3(callers, QStringLiteral("SELECT Name FROM Caller ORDER BY rowid")),
              (QStringList{"Dana Ruiz", "Karen Lee", "Lee Ward", "Sam Hill"}));
    EXPECT_EQ(QDir(office + QStringLiteral("/postoffice/ann/new")).entryList(QDir::Files).size(), 4) << "every slip went out";
}

} // namespace
