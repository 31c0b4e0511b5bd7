// The phone-message entry in the mail client's profile file: registration at start, and the
// launch-on-open option that the preferences switch.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/paths.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/privateprofile.h"
#include "settings/registration.h"
#include "settings/settings.h"

namespace {

// Name of the entry under [Custom Messages]. Letter case does not matter when it is looked up: a
// profile that spells it in small letters keeps that spelling when the value is replaced.
const QString Key = QStringLiteral("IPM.QVRRingwell.PhoneMsg");
// Compared with the text of the box as a whole, so the two blanks after the first sentence count
// as well.
const QString LaunchChanged = QStringLiteral(
    "You have changed the option to launch Ringwell when phone messages are opened in Microsoft "
    "Exchange.  If Exchange is currently running, this change will not take effect until it is re-started.");

// Put together here without the profile functions, so that what they write is looked for at a path
// they did not supply. The last test compares it with PrivateProfilePath.
QString profilePath()
{
    return ConfigDirectory() + QStringLiteral("/MSMAIL.INI");
}

// A missing file and an empty one both give an empty string; a test that has to tell them apart
// asks QFile::exists.
QString profileText()
{
    QFile file(profilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Replaces the whole file. The text is written out by the time the function returns, because QFile
// closes at the end of its scope. A failed ASSERT leaves only this function, and the test that
// called it runs on.
void writeProfile(const QString &text)
{
    ASSERT_TRUE(EnsureDirectory(ConfigDirectory()));
    QFile file(profilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Builds the value the tests compare with: the path is the sixth field, the map the seventh, and
// the second digit of the map is the launch option. Nothing is escaped, so a ";" inside the path
// would push the map one field further.
QString entryFor(const QString &path, const QString &map = QStringLiteral("1122222100000000"))
{
    return QStringLiteral("3.0;Mail;&Ringwell;13;RINGHOOK.DLL;") + path + QLatin1Char(';') + map
        + QStringLiteral(";;;;");
}

// A file that is written anew (saved and renamed into place) gets another inode.
ino_t inodeOf(const QString &path)
{
    // Zero stands for a failed stat, so a caller has to rule it out before taking two equal
    // numbers for the same file.
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A file standing in for the program's executable.
QString makeProgram(const QString &folder, const QString &name = QStringLiteral("ringwell"))
{
    // The file has to exist before its canonical path is asked for, since Qt gives an empty string
    // otherwise. The canonical form is needed because registration writes the real path, and the
    // temporary folder may itself be reached through a link. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return QFileInfo(path).canonicalFilePath();
}

TEST(Registration, AFreshStartWritesTheEntryWithTheProgramsRealPath)
{
    RegisterCustomMessage();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (program.contains(QLatin1Char(' '))) {
        // A checkout under a folder with a blank: the path has no short form here.
        EXPECT_FALSE(QFile::exists(profilePath())) << "a path with a blank writes no entry";
        return;
    }
    // Compares the whole file: one heading, one entry and the closing line break, nothing else.
    // The default map has 1 as its second digit, which is why Launch reads true afterwards.
    EXPECT_EQ(profileText(), QStringLiteral("[Custom Messages]\n") + Key + QLatin1Char('=') + entryFor(program) + "\n");
    EXPECT_TRUE(Settings().Launch());
}

TEST(Registration, ALinkIsFollowedToTheProgramItNames)
{
    QTemporaryDir dir;
    const QString program = makeProgram(dir.filePath("opt/ringwell/bin"));
    const QString link = dir.filePath("ringwell-link");
    ASSERT_TRUE(QFile::link(program, link));
    // The entry must carry the target's path, not the link's, so the link is given and the program
    // expected.
    RegisterCustomMessage(link);
    EXPECT_EQ(ReadCustomMessage(), entryFor(program));
}

TEST(Registration, KeepsEveryOtherLineOfTheFile)
{
    // Heading and key are in small letters, and other entries stand before and after the one to
    // change. An exact match on names would add a second section or entry instead of replacing the
    // old value in its place.
    const QString before = QStringLiteral(
        "; the mail client's own settings\n"
        "[Mail]\n"
        "CustomInitHandler=custom.dll,Init\n"
        "\n"
        "[custom messages]\n"
        "IPM.Other.Form=3.0;Mail;&Other;14;OTHER.DLL;/usr/bin/other;1100000000000000;;;;\n"
        "ipm.qvrringwell.phonemsg=3.0;Mail;&Ringwell;13;RINGHOOK.DLL;/old/ringwell;1122222100000000;;;;\n"
        "After=kept\n"
        "\n"
        "[Address Book]\n"
        "Path=/srv/ab\n");
    writeProfile(before);
    QTemporaryDir dir;
    const QString program = makeProgram(dir.path());
    RegisterCustomMessage(program);
    QString expected = before;
    // The old path occurs once in the text, so this changes one field and leaves comments, blank
    // lines and spelling to be compared as they were.
    expected.replace(QStringLiteral("/old/ringwell"), program);
    EXPECT_EQ(profileText(), expected);
}

TEST(Registration, AStartWithTheEntryInPlaceLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString program = makeProgram(dir.path());
    RegisterCustomMessage(program);
    const ino_t inode = inodeOf(profilePath());
    // Without this check two failed stat calls would compare equal below and look like an
    // untouched file.
    ASSERT_NE(inode, ino_t(0));
    RegisterCustomMessage(program);
    EXPECT_EQ(inodeOf(profilePath()), inode) << "not written again";
    EXPECT_EQ(ReadCustomMessage(), entryFor(program));
}

TEST(Registration, KeepsTheLaunchDigitOfTheEntryThere)
{
    QTemporaryDir dir;
    const QString program = makeProgram(dir.path());
    struct Row {
        const char *shows;
        QString mapBefore;
        QString mapAfter;
    };
    // Only the second digit is taken over from the old map, and only if it is 0 or 1. So
    // 0000000000000000 becomes 1022222100000000, with its 0 kept and the rest from the default,
    // while the 2 in 1222222100000000 is dropped for the default 1.
    const Row rows[] = {
        {"launch-on-open switched off stays off", "1022222100000000", "1022222100000000"},
        {"on stays on", "1122222100000000", "1122222100000000"},
        {"every other digit goes back to the default", "0000000000000000", "1022222100000000"},
        {"a map of one character gets the default", "1", "1122222100000000"},
        {"a digit that is neither gets the default", "1222222100000000", "1122222100000000"},
    };
    for (const Row &row : rows) {
        // The old path differs from the program's, so each row needs a real rewrite, and the entry
        // left by the row before is replaced first.
        ASSERT_TRUE(WriteCustomMessage(entryFor(QStringLiteral("/old/ringwell"), row.mapBefore)));
        RegisterCustomMessage(program);
        EXPECT_EQ(ReadCustomMessage(), entryFor(program, row.mapAfter)) << row.shows;
    }
}

TEST(Registration, WritesNoEntryForAPathWithoutAShortForm)
{
    QTemporaryDir dir;
    struct Row {
        const char *shows;
        QString path;
    };
    // The files are made while this table is built, before the first registration. The last row
    // names a file that is not made, so it fails for want of a program and not for its spelling.
    const Row rows[] = {
        {"a blank in the path", makeProgram(dir.filePath("Program Files/Ringwell"))},
        {"a blank in the name", makeProgram(dir.path(), "ring well")},
        {"a field separator in the path", makeProgram(dir.filePath("a;b"))},
        {"a tab in the path", makeProgram(dir.filePath("a\tb"))},
        {"no program under that name", dir.filePath("missing/ringwell")},
    };
    for (const Row &row : rows) {
        RegisterCustomMessage(row.path);
        EXPECT_FALSE(QFile::exists(profilePath())) << row.shows;
        EXPECT_EQ(GetShortPathName(row.path), QString()) << row.shows;
    }
    const QString plain = makeProgram(dir.filePath("bin"));
    // Shows that the empty results above come from the paths themselves and that the function does
    // give an answer for a plain one.
    EXPECT_EQ(GetShortPathName(plain), plain) << "a path without a blank stays as it is";
}

TEST(Launch, SwitchesTheSecondDigitAndSaysSoOncePerChange)
{
    QTemporaryDir dir;
    const QString program = makeProgram(dir.path());
    RegisterCustomMessage(program);
    ScriptedBoxesScope scope;
    const AskedBox box{LaunchChanged, 0, QStringLiteral("MAPI Ringwell")};
    Settings settings;
    ASSERT_TRUE(settings.Launch());

    struct Step {
        const char *shows;
        bool value;
        QString map;
        size_t boxes;
    };
    // The box count runs on through the steps: 1, 1, 2, 2. A step that repeats the present value
    // must leave both the map and the count as they were.
    const Step steps[] = {
        {"switched off", false, "1022222100000000", 1},
        {"off again: no change, no box", false, "1022222100000000", 1},
        {"switched on", true, "1122222100000000", 2},
        {"on again: no change, no box", true, "1122222100000000", 2},
    };
    for (const Step &step : steps) {
        settings.SetLaunch(step.value);
        EXPECT_EQ(ReadCustomMessage(), entryFor(program, step.map)) << step.shows;
        EXPECT_EQ(settings.Launch(), step.value) << step.shows;
        // ASSERT and not EXPECT, because back() on the next line must not be called on an empty
        // list.
        ASSERT_EQ(scope.boxes().asked.size(), step.boxes) << step.shows;
        EXPECT_EQ(scope.boxes().asked.back(), box) << step.shows;
    }

    // Registering again must not switch the option back on. A new Settings object does the
    // reading, so the answer does not depend on the one used for the switching.
    settings.SetLaunch(false);
    RegisterCustomMessage(program);
    EXPECT_FALSE(Settings().Launch()) << "the next start keeps it off";
}

TEST(Launch, LeavesEntriesItCannotSwitchAlone)
{
    struct Row {
        const char *shows;
        QString profile;  // the file before; empty for none
        bool reads;
    };
    const Row rows[] = {
        {"no file", QString(), false},
        {"no entry", "[Custom Messages]\nIPM.Other=3.0;Mail;&Other;13;O.DLL;/o;1122222100000000;;;;\n", false},
        {"a map of one character", "[Custom Messages]\n" + Key + "=" + entryFor("/x/ringwell", "1") + "\n", false},
        {"an entry with too few fields", "[Custom Messages]\n" + Key + "=3.0;Mail;&Ringwell\n", false},
        {"an empty map", "[Custom Messages]\n" + Key + "=" + entryFor("/x/ringwell", "") + "\n", false},
    };
    for (const Row &row : rows) {
        // Each row needs its own starting file; the first row has none at all.
        QFile::remove(profilePath());
        if (!row.profile.isEmpty())
            writeProfile(row.profile);
        ScriptedBoxesScope scope;
        Settings settings;
        EXPECT_EQ(settings.Launch(), row.reads) << row.shows;
        // Both values are tried because these entries read as false: setting false alone could
        // pass simply as no change.
        settings.SetLaunch(true);
        settings.SetLaunch(false);
        EXPECT_EQ(profileText(), row.profile) << row.shows;
        EXPECT_TRUE(scope.boxes().asked.empty()) << row.shows;
    }
}

TEST(Launch, ALongProgramPathIsReadAndSwitchedWhole)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // Each round adds 26 characters, so the folder path ends at 200 or more. With the 35
    // characters before the path, the file name and the 21 after it, the entry comes to about 265,
    // beyond the 255 used as a buffer size in the last test.
    while (folder.size() < 200)
        folder += QStringLiteral("/a-rather-long-folder-name");
    const QString program = makeProgram(folder);
    RegisterCustomMessage(program);
    ScriptedBoxesScope scope;
    Settings settings;
    EXPECT_TRUE(settings.Launch());
    settings.SetLaunch(false);
    EXPECT_EQ(ReadCustomMessage(), entryFor(program, "1022222100000000"));
    EXPECT_FALSE(settings.Launch());
}

// Longer than any buffer the profile functions fill: written back whole, never cut short.
TEST(Launch, AnEntryLongerThanAProfileBufferIsWrittenBackWhole)
{
    // The tail stands behind the last ";" of the entry. If the setter wrote back a value that had
    // been cut on reading, part of these 40000 characters would be gone.
    const QString tail = QString(40000, QLatin1Char('x'));
    ASSERT_TRUE(WriteCustomMessage(entryFor(QStringLiteral("/x/ringwell")) + tail));
    ScriptedBoxesScope scope;
    Settings settings;
    ASSERT_TRUE(settings.Launch());
    settings.SetLaunch(false);
    EXPECT_EQ(ReadCustomMessage(), entryFor(QStringLiteral("/x/ringwell"), "1022222100000000") + tail);
    EXPECT_FALSE(settings.Launch());
}

TEST(Launch, OnlyTheMapChangesWhenThePathHoldsTheSameDigits)
{
    QTemporaryDir dir;
    // The folder bears the same digits as the default map and comes before it in the entry. A
    // setter that replaced the first match in the text would change the path and leave the map
    // alone.
    const QString program = makeProgram(dir.filePath("1122222100000000"));
    RegisterCustomMessage(program);
    ScriptedBoxesScope scope;
    Settings().SetLaunch(false);
    EXPECT_EQ(ReadCustomMessage(), entryFor(program, "1022222100000000"));
}

// The setter finds the map where the getter reads it: a ";" in the first place belongs to the
// first field, so the program path is not taken for the map.
TEST(Launch, SwitchesTheMapTheGetterReadsWhenTheEntryBeginsWithASeparator)
{
    // Split at each ";", this text has an empty first field, /x/ringwell as the seventh and the
    // map as the eighth. The digits occur once, so the replacement below can only touch the map.
    const QString before = QStringLiteral(";3.0;Mail;&Ringwell;13;RINGHOOK.DLL;/x/ringwell;1122222100000000;;;;");
    ASSERT_TRUE(WriteCustomMessage(before));
    ScriptedBoxesScope scope;
    Settings settings;
    ASSERT_TRUE(settings.Launch());
    settings.SetLaunch(false);
    QString expected = before;
    expected.replace(QStringLiteral("1122222100000000"), QStringLiteral("1022222100000000"));
    EXPECT_EQ(ReadCustomMessage(), expected);
    EXPECT_FALSE(settings.Launch());
}

TEST(PrivateProfile, ReadsLikeTheSystemsProfileFunctions)
{
    writeProfile("[Custom Messages]\nShort=abcdef\nSpaced=  kept as written  \n");
    struct Row {
        const char *shows;
        const char *section;
        const char *key;
        int size;
        QString expected;
    };
    // The size counts the closing zero: with 4, three characters of "abcdef" are left. The default
    // "none" is passed in each row, so the first four also show that a value found wins over it.
    const Row rows[] = {
        {"the whole value", "Custom Messages", "Short", 255, "abcdef"},
        {"cut to the buffer less its closing zero", "Custom Messages", "Short", 4, "abc"},
        {"names in any letter case", "CUSTOM MESSAGES", "short", 255, "abcdef"},
        {"blanks around the value do not count", "Custom Messages", "Spaced", 255, "kept as written"},
        {"the default for a missing key", "Custom Messages", "Missing", 255, "none"},
        {"the default for a missing section", "Other", "Short", 255, "none"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(GetPrivateProfileString(row.section, row.key, "none", row.size, "MSMAIL.INI"), row.expected)
            << row.shows;
    EXPECT_EQ(PrivateProfilePath("MSMAIL.INI"), profilePath()) << "a bare name lives in the configuration folder";
}

} // namespace
