// The ringhook command against a real registration in the test's own "MSMAIL.INI".
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/privateprofile.h"
#include "settings/registration.h"
#include "settings/settings.h"
#include "support.h"

namespace {

const std::string Recorder = RECORDER;

// An exit code of -1 stands for a run that did not end normally, so it cannot pass for one of the
// codes the tests expect.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// Runs the command as a process of its own and waits up to ten seconds. Settings and the
// registration reach it only through what is stored, and the recording's file name through the
// inherited environment.
Outcome ringhook(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(RINGHOOK_COMMAND), arguments);
    EXPECT_TRUE(process.waitForFinished(10000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// A failed ASSERT leaves only this function, not the test that called it; the test is marked as
// failed but goes on.
void registerRecorder()
{
    RegisterCustomMessage(QStringLiteral(RECORDER));
    ASSERT_FALSE(ReadCustomMessage().isEmpty());
}

TEST(RingHookCommand, StartsTheRegisteredProgramForEachCommandTheMapHandsOver)
{
    registerRecorder();
    struct Row {
        QStringList arguments;
        std::string argument;
    };
    // Command 0 gives the same argument with and without an identifier: "0", never "0IGNORED".
    const Row rows[] = {
        {{"1", "ABC"}, "1ABC"},
        {{"7", "XYZ"}, "7XYZ"},
        {{"0"}, "0"},
        {{"0", "IGNORED"}, "0"},
    };
    for (const Row &row : rows) {
        Recording recording;
        const Outcome run = ringhook(row.arguments);
        EXPECT_EQ(run.exitCode, 0) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(run.errors, QString()) << row.arguments.join(' ').toStdString();
        const auto arguments = recording.arguments();
        ASSERT_TRUE(arguments) << row.arguments.join(' ').toStdString();
        EXPECT_EQ(*arguments, (std::vector<std::string>{Recorder, row.argument}));
    }
}

TEST(RingHookCommand, LaunchOnOpenSwitchedOffStartsNothingAndSaysWhy)
{
    registerRecorder();
    ScriptedBoxesScope boxes;
    // Set after the registration and before the command runs, since the other process reads the
    // stored value when it starts.
    Settings().SetLaunch(false);
    {
        Recording recording;
        const Outcome run = ringhook({"1", "ABC"});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains("switched off")) << run.errors.toStdString();
        EXPECT_TRUE(recording.nothingStarted());
    }
    {
        // A fresh recording, so that what arrives can only come from the delivery command.
        // Switching launch off holds back command 1 but not command 7.
        Recording recording;
        EXPECT_EQ(ringhook({"7", "XYZ"}).exitCode, 0) << "delivery still goes to the program";
        EXPECT_TRUE(recording.arguments());
    }
}

TEST(RingHookCommand, RefusesWhatTheEntryDoesNotHandOver)
{
    struct Row {
        const char *shows;
        QStringList arguments;
        int exitCode;
        const char *says;
    };
    // Exit code 1 means the number was understood but the entry does not hand it over; 2 means the
    // arguments themselves are wrong. 65536 is one more than 16 bits hold, so it counts as a wrong
    // argument and is not cut down to 0, which would start the program.
    const Row rows[] = {
        {"a map digit \"2\"", {"2", "ABC"}, 1, "does not hand command 2"},
        {"beyond the map", {"16", "ABC"}, 1, "does not hand command 16"},
        {"no command", {}, 2, "usage"},
        {"a command that is no number", {"open", "ABC"}, 2, "usage"},
        {"a command over 16 bits", {"65536", "ABC"}, 2, "usage"},
    };
    registerRecorder();
    for (const Row &row : rows) {
        Recording recording;
        const Outcome run = ringhook(row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.shows;
        EXPECT_TRUE(run.errors.contains(row.says)) << row.shows << ": " << run.errors.toStdString();
        EXPECT_TRUE(recording.nothingStarted()) << row.shows;
    }
}

TEST(RingHookCommand, WithoutAnEntryItSaysHowToMakeOne)
{
    // There is no call to registerRecorder here: the test needs a profile file without the entry.
    Recording recording;
    const Outcome run = ringhook({"1", "ABC"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("no \"IPM.QVRRingwell.PhoneMsg\" entry")) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains("start Ringwell once")) << run.errors.toStdString();
    EXPECT_TRUE(recording.nothingStarted());
}

TEST(RingHookCommand, TheLibrarySpeaksForEntriesItCannotUse)
{
    const QString recorder = QStringLiteral(RECORDER);
    struct Row {
        const char *shows;
        QString value;
        int exitCode;
        const char *says;
    };
    // The fields are separated by semicolons; the rows vary the version, the library and the
    // command line. The map's places count from 0: in 1122222100000000 places 0, 1 and 7 hold a 1,
    // so command 1 gets past the map in each row and the field under test decides the outcome.
    const Row rows[] = {
        {"another interface version", "2.0;Mail;&Ringwell;13;RINGHOOK.DLL;" + recorder + ";1122222100000000;;;;", 0,
         "Ringwell: The Ringwell  custom command is not compatible with this version of Mail.\n"},
        {"no command-line text", "3.0;Mail;&Ringwell;13;RINGHOOK.DLL;;1122222100000000;;;;", 0,
         "Ringwell: No application to execute is specified in the MAIL.INI file.\n"},
        {"a program that is gone", "3.0;Mail;&Ringwell;13;RINGHOOK.DLL;/nonexistent/ringwell;1122222100000000;;;;", 0,
         "Ringwell: The application could not be executed.\n"},
        {"another library is never loaded",
         "3.0;Mail;&Ringwell;13;/tmp/evil.so;" + recorder + ";1122222100000000;;;;", 1, "not RINGHOOK.DLL"},
    };
    for (const Row &row : rows) {
        // Replaces the entry of the row before, so each row sees only its own value.
        ASSERT_TRUE(WriteCustomMessage(row.value));
        Recording recording;
        const Outcome run = ringhook({"1", "ABC"});
        EXPECT_EQ(run.exitCode, row.exitCode) << row.shows;
        // With exit code 0 the library was called and its message must be all there is on standard
        // error. With any other code the command itself refused, and only a part of its text is
        // compared.
        if (row.exitCode == 0)
            EXPECT_EQ(run.errors, QString::fromLatin1(row.says)) << row.shows;
        else
            EXPECT_TRUE(run.errors.contains(row.says)) << row.shows << ": " << run.errors.toStdString();
        EXPECT_TRUE(recording.nothingStarted()) << row.shows;
    }
}

} // namespace
