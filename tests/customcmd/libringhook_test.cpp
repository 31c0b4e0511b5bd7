// The library as a mail client loads it: dlopen, COMMAND with a parameter block, and the
// program it starts (a recording stand-in).
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ringhook.h"
#include "support.h"

namespace {

// Opens the library for each test, calls COMMAND with a parameter block, and judges the call by
// what can be seen from outside: the text on standard error, the cursor numbers its listener
// received, and the arguments the started program left in a Recording. The Recording has to be
// made before the call, because the recorder looks up RINGHOOK_RECORD as it starts. The cursor
// list is shared by the whole process, so tests that compare it clear it before each call.
const std::string Recorder = RECORDER;
const std::string NotExecuted = "Ringwell: The application could not be executed.\n";

// The listener is a plain function pointer and cannot carry the fixture along, so the changes go
// to one static list. It outlives each fixture and keeps its entries until somebody clears it.
std::vector<uint16_t> &cursorChanges()
{
    static std::vector<uint16_t> changes;
    return changes;
}

void recordCursor(uint16_t cursor)
{
    cursorChanges().push_back(cursor);
}

class Library : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW makes a symbol the library cannot resolve fail here, with dlerror telling
        // which, and not in the middle of a later call.
        m_handle = dlopen(RINGHOOK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        command = reinterpret_cast<uint32_t (*)(const PARAMBLK *)>(dlsym(m_handle, "COMMAND"));
        wep = reinterpret_cast<int16_t (*)(int16_t)>(dlsym(m_handle, "WEP"));
        auto listen = reinterpret_cast<void (*)(RINGHOOK_CURSOR_FN)>(dlsym(m_handle, "ringhook_set_cursor_listener"));
        ASSERT_TRUE(command && wep && listen);
        listen(recordCursor);
        cursorChanges().clear();
    }
    void TearDown() override
    {
        // Google Test runs TearDown even when an assertion in SetUp failed, so the handle may
        // still be null here.
        if (m_handle)
            dlclose(m_handle);
    }

    // Calls COMMAND and gives what it wrote to standard error.
    std::string call(const PARAMBLK &block)
    {
        // Starts at a value that fails the check below, so that 0 can only have come from COMMAND.
        uint32_t result = 1;
        const std::string errors = CaptureStandardError([&] { result = command(&block); });
        EXPECT_EQ(result, 0u) << "COMMAND always returns 0";
        return errors;
    }

    // The block only points at the texts: the list and the command line must live until the call
    // is over. Fields not set here are zero. 0x0300 is the interface version the library accepts;
    // 0x0200 and 0x0301 are refused below.
    static PARAMBLK block(uint16_t number, const char *list, const char *commandLine = Recorder.c_str())
    {
        PARAMBLK b{};
        b.version = 0x0300;
        b.command = number;
        b.command_line = commandLine;
        b.identifier_list = list;
        b.identifier_count = 1;
        b.mail_window = 42;
        return b;
    }

    uint32_t (*command)(const PARAMBLK *) = nullptr;
    int16_t (*wep)(int16_t) = nullptr;

private:
    void *m_handle = nullptr;
};

const std::vector<uint16_t> HourglassThenBack{RINGHOOK_HOURGLASS, RINGHOOK_ARROW};

TEST_F(Library, StartsTheProgramWithTheCommandAndIdentifierAsItsOneArgument)
{
    Recording outside;  // a folder for files a shell would make
    const std::string touched = QFile::encodeName(outside.folder()).toStdString() + "/touched";
    // Three traps in one identifier: the $( ) form, the backticks and the redirection would each
    // create the file if a shell read the line.
    const std::string shellish = "$(touch " + touched + ");x `touch " + touched + "` | & > " + touched;
    struct Row {
        const char *shows;
        uint16_t command;
        const char *list;
        std::string argument;
    };
    // The argument is the command number in decimal with the list straight after it, so 12 and
    // "XYZ" give "12XYZ". Command 0 drops the list. 65535 is the most a uint16_t holds.
    const Row rows[] = {
        {"compose ignores the list", 0, "XYZ", "0"},
        {"open", 1, "ABC123", "1ABC123"},
        {"delivered", 7, "XYZ", "7XYZ"},
        {"every digit of a number of 10 or more", 12, "XYZ", "12XYZ"},
        {"the largest command number", 65535, "I", "65535I"},
        {"an empty list", 1, "", "1"},
        {"a missing list reads as an empty one", 1, nullptr, "1"},
        {"shell text arrives unchanged, blanks and all", 7, shellish.c_str(), "7" + shellish},
    };
    for (const Row &row : rows) {
        Recording recording;
        cursorChanges().clear();
        EXPECT_EQ(call(block(row.command, row.list)), "") << row.shows;
        const auto arguments = recording.arguments();
        ASSERT_TRUE(arguments) << row.shows << ": nothing started";
        // Comparing the whole list also shows that blanks in the identifier did not split it into
        // further arguments.
        EXPECT_EQ(*arguments, (std::vector<std::string>{Recorder, row.argument})) << row.shows;
        EXPECT_EQ(cursorChanges(), HourglassThenBack) << row.shows;
    }
    EXPECT_FALSE(QFile::exists(QFile::decodeName(touched.c_str()))) << "no shell ran the identifier";
}

TEST_F(Library, RefusesOrReportsWhatCannotStart)
{
    const std::string longList(300, 'L');
    struct Row {
        const char *shows;
        PARAMBLK block;
        std::string message;
        std::vector<uint16_t> cursor;
    };
    PARAMBLK oldMail = block(1, "ABC");
    oldMail.version = 0x0200;
    PARAMBLK newerMail = block(1, "ABC");
    newerMail.version = 0x0301;
    // The cursor column shows how far a call got. A wrong version or a null command line is turned
    // away before the hourglass appears. An empty command line is not treated as a null one: it
    // gets as far as the attempt to start, so the hourglass comes and goes.
    const Row rows[] = {
        {"another interface version", oldMail,
         "Ringwell: The Ringwell  custom command is not compatible with this version of Mail.\n", {}},
        {"a version near the right one", newerMail,
         "Ringwell: The Ringwell  custom command is not compatible with this version of Mail.\n", {}},
        {"no command-line text", block(1, "ABC", nullptr),
         "Ringwell: No application to execute is specified in the MAIL.INI file.\n", {}},
        {"a program that does not exist", block(1, "ABC", "/nonexistent/ringwell"), NotExecuted, HourglassThenBack},
        {"an empty command-line text", block(1, "ABC", ""), NotExecuted, HourglassThenBack},
        {"a line longer than the buffer is refused, not cut", block(1, longList.c_str()), NotExecuted,
         HourglassThenBack},
    };
    for (const Row &row : rows) {
        Recording recording;
        cursorChanges().clear();
        EXPECT_EQ(call(row.block), row.message) << row.shows;
        EXPECT_EQ(cursorChanges(), row.cursor) << row.shows;
        EXPECT_TRUE(recording.nothingStarted()) << row.shows;
    }
}

// The recorder's path may have at most 285 characters, since the filler's length is an unsigned
// subtraction.
TEST_F(Library, ALineOf287BytesFitsTheBufferAnd288DoNot)
{
    // path, blank, "1", list: the buffer holds 287 characters and the closing zero.
    const std::string fits(287 - Recorder.size() - 2, 'F');
    {
        Recording recording;
        EXPECT_EQ(call(block(1, fits.c_str())), "");
        const auto arguments = recording.arguments();
        ASSERT_TRUE(arguments);
        EXPECT_EQ(arguments->at(1), "1" + fits);
    }
    {
        Recording recording;
        // The line was exactly 287 characters, the path and two more included. One more F makes
        // 288, which leaves no room for the closing zero.
        const std::string tooLong = fits + "F";
        EXPECT_EQ(call(block(1, tooLong.c_str())), NotExecuted);
        EXPECT_TRUE(recording.nothingStarted());
    }
}

TEST_F(Library, AProgramThatIsNoProgramIsReported)
{
    Recording recording;
    const QString text = recording.folder() + QStringLiteral("/notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program\n");
    // Linux will not execute a file that is still open for writing, so without this the calls
    // could fail for that reason instead.
    file.close();
    const QByteArray path = QFile::encodeName(text);
    EXPECT_EQ(call(block(1, "ABC", path.constData())), NotExecuted) << "not executable";
    // With the execute bit set, what fails now is the file's format. Calls such as execvp hand
    // such a file to a shell; the message shows that this did not happen.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(call(block(1, "ABC", path.constData())), NotExecuted) << "executable, but no program";
    EXPECT_EQ(call(block(1, "ABC", QFile::encodeName(recording.folder()).constData())), NotExecuted)
        << "a folder";
}

struct Children {
    int running = 0;
    int zombies = 0;   // ended, and never waited for
};

// The processes whose parent is this one, from their /proc entries.
Children ChildrenOfThisProcess()
{
    Children children;
    const QString self = QString::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open, and some folders in /proc have no
        // stat file; both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Skips the last parenthesis and the blank after it: "812 (a (b) c) Z 700 ..." leaves "Z"
        // and "700", the state and the parent.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != self.toLatin1())
            continue;
        if (fields[0] == "Z")
            ++children.zombies;
        else
            ++children.running;
    }
    return children;
}

// A mail filter that loads the library calls it once a delivery, for as long as it runs.
TEST_F(Library, AHostThatCallsItManyTimesGathersNoZombies)
{
    constexpr int Deliveries = 25;
    for (int i = 0; i < Deliveries; ++i) {
        Recording recording;
        const std::string identifier = "MSG" + std::to_string(i);
        EXPECT_EQ(call(block(7, identifier.c_str())), "");
        const auto arguments = recording.arguments();
        ASSERT_TRUE(arguments) << "delivery " << i << ": nothing started";
        EXPECT_EQ(arguments->at(1), "7" + identifier);
    }
    // Each started program ends once it has written its arguments.
    const QDeadlineTimer deadline(20000);
    Children children = ChildrenOfThisProcess();
    // Waits only for running children. One that ended without being waited for counts as a zombie,
    // which ends the loop and fails the last check.
    while (children.running > 0 && !deadline.hasExpired()) {
        QThread::msleep(20);
        children = ChildrenOfThisProcess();
    }
    EXPECT_EQ(children.running, 0);
    EXPECT_EQ(children.zombies, 0);
}

TEST_F(Library, ExitProcedureReturnsOne)
{
    EXPECT_EQ(wep(0), 1);
}

} // namespace
