// The settings file and the mail client's profile file as people and other programs leave
// them: edited by hand, written on Windows, not readable by the user who runs the program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/profilefile.h"
#include "qtprint.h"
#include "settings/privateprofile.h"
#include "settings/settings.h"
#include "scriptedmessagebox.h"
#include "settings/settingsstore.h"
#include "smalldisk.h"
#include "testusers.h"

namespace {

// A file that cannot be opened gives an empty array, just like an empty file, so a comparison with
// non-empty text fails in both cases. Opening without QIODevice::Text keeps CR LF as it stands on
// disk.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT macros need it. A failed ASSERT leaves only this helper: the calling
// test is marked as failed but carries on. WriteOnly truncates, so each call starts from exactly
// these bytes, and the QFile destructor closes the file before the caller goes on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QFile creates a missing file but not a missing folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString MailProfilePath()
{
    return PrivateProfilePath(QStringLiteral("MSMAIL.INI"));
}

// An entry as registration writes it, with launch-on-open switched on.
const QByteArray RegisteredEntry = "[Custom Messages]\r\n"
                                   "IPM.QVRRingwell.PhoneMsg=3.0;Mail;&Ringwell;13;RINGHOOK.DLL;/opt/ringwell;1122222100000000;;;;\r\n";

mode_t ModeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// What the folder holds, but the lock files, which stay once made.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeIf([](const QString &name) { return name.endsWith(QLatin1String(".lock")); });
    names.sort();
    return names;
}

// The settings error a setter raised, or 0 when it raised none.
int SettingsErrorOf(const std::function<void()> &setter)
{
    try {
        setter();
    } catch (const SettingsError &error) {
        return int(error.number());
    }
    return 0;
}

// Lines the program does not own, in Latin-1 and with CR LF, and a last line without a break.
const QByteArray Written = "; caf\xe9 au lait\r\n"
                           "[Preferences]\r\n"
                           "Owner=J\xfcrgen\r\n"
                           "Chimes=True\r\n"
                           "\r\n"
                           "[Dialer]\r\n"
                           "UsePrefix = True";

// Runs five writes against both files, ten rounds in all, and compares whole files, so a change to
// a foreign line, a line break or the missing final break shows up.
TEST(ProfileFile, AWriteChangesTheBytesOfItsOwnLineOnly)
{
    const struct {
        const char *file;
        QString path;
        std::function<bool(const char *, const char *, const char *)> write;
    } files[] = {
        {"the settings file", SettingsStore::defaultPath(),
         [](const char *section, const char *key, const char *value) { return SaveSetting(section, key, value); }},
        {"the mail client's profile file", PrivateProfilePath(QStringLiteral("MSMAIL.INI")),
         [](const char *section, const char *key, const char *value) {
             return WritePrivateProfileString(section, key, value, QStringLiteral("MSMAIL.INI"));
         }},
    };
    // The first row names the key as CHIMES, yet the file keeps its own spelling Chimes, since
    // names match without regard to case. Popup goes before the blank line that closes its
    // section. Port follows a line without a break, so a CR LF comes between them and the file
    // still ends without one, while a new section gets a blank line before it and a break at its
    // end.
    const struct {
        const char *shows;
        const char *section;
        const char *key;
        const char *value;
        QByteArray expected;
    } writes[] = {
        {"a value replaced", "preferences", "CHIMES", "False",
         "; caf\xe9 au lait\r\n[Preferences]\r\nOwner=J\xfcrgen\r\nChimes=False\r\n\r\n[Dialer]\r\nUsePrefix = True"},
        {"a key added to its section", "Preferences", "Popup", "False",
         "; caf\xe9 au lait\r\n[Preferences]\r\nOwner=J\xfcrgen\r\nChimes=True\r\nPopup=False\r\n\r\n[Dialer]\r\nUsePrefix = True"},
        {"a key added after the last line", "Dialer", "Port", "2",
         "; caf\xe9 au lait\r\n[Preferences]\r\nOwner=J\xfcrgen\r\nChimes=True\r\n\r\n[Dialer]\r\nUsePrefix = True\r\nPort=2"},
        {"the blanks after = kept", "Dialer", "UsePrefix", "False",
         "; caf\xe9 au lait\r\n[Preferences]\r\nOwner=J\xfcrgen\r\nChimes=True\r\n\r\n[Dialer]\r\nUsePrefix = False"},
        {"a section added", "Data", "CallerEnabled", "True",
         "; caf\xe9 au lait\r\n[Preferences]\r\nOwner=J\xfcrgen\r\nChimes=True\r\n\r\n[Dialer]\r\nUsePrefix = True\r\n\r\n[Data]\r\nCallerEnabled=True\r\n"},
    };
    for (const auto &file : files) {
        for (const auto &write : writes) {
            // Restored before every write, so no row depends on what the row before it left.
            writeBytes(file.path, Written);
            ASSERT_TRUE(file.write(write.section, write.key, write.value)) << file.file << ": " << write.shows;
            // Compared as bytes because \xe9 and \xfc are not valid UTF-8 here: decoding and
            // encoding the whole file as UTF-8 would change them.
            EXPECT_EQ(bytesOf(file.path), write.expected) << file.file << ": " << write.shows;
        }
    }
}

TEST(ProfileFile, SeveralValuesAreWrittenTogetherOrNotAtAll)
{
    const QString path = ConfigDirectory() + QStringLiteral("/several.ini");
    writeBytes(path, Written);
    ProfileFile file(path);
    EXPECT_FALSE(file.write({{"Mail", "Kind", "imap"}, {"Mail", "Address", "pat@example.com\r\nKind=postoffice"}}))
        << "a value that cannot be stored";
    EXPECT_EQ(bytesOf(path), Written) << "nothing of the write";
    ASSERT_TRUE(file.write({{"General", "Default", "Mail"}, {"Mail", "Kind", "imap"}, {"Dialer", "UsePrefix", "False"}}));
    EXPECT_EQ(bytesOf(path), Written.chopped(4) + "False\r\n\r\n[General]\r\nDefault=Mail\r\n\r\n[Mail]\r\nKind=imap\r\n");
}

TEST(ProfileFile, HandTypedValuesReadWithoutTheBlanksAroundThem)
{
    const struct {
        const char *line;
        const char *expected;
    } lines[] = {
        {"DataFile = /x/msglog.mdb", "/x/msglog.mdb"},
        {"  DataFile\t=\t/x/msglog.mdb \t", "/x/msglog.mdb"},
        {"DataFile=/x/my log.mdb  ", "/x/my log.mdb"},
        {"DataFile =", ""},
    };
    Settings settings;
    for (const auto &row : lines) {
        writeBytes(SettingsStore::defaultPath(), QByteArray("[MessageLog]\n") + row.line + "\n");
        QCoreApplication::processEvents();   // the settings look at the file again from the next turn
        EXPECT_EQ(settings.MessageLog(), QString::fromUtf8(row.expected)) << row.line;
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("MessageLog"), QStringLiteral("DataFile"), QStringLiteral("none"), 255,
                                          SettingsStore::defaultPath()),
                  QString::fromUtf8(row.expected))
            << row.line;
    }
}

TEST(ProfileFile, TextsComeBackAsTheProgramStoredThem)
{
    // The main window's placement starts with a blank; quotes and blanks at the ends survive.
    const QString texts[] = {
        QStringLiteral(" 2475, 1890, 7365, 6345"), QStringLiteral("trailing "), QStringLiteral("  "),
        QStringLiteral("\"quoted\""), QStringLiteral("\""), QStringLiteral("\"\""), QStringLiteral("a \"b\" c"),
        QStringLiteral("\t"), QString(),
    };
    // Plain text would not survive, as reading drops the blanks around a value. Each text goes
    // through the typed property and through SaveSetting with GetSetting. The null QString only
    // has to come back empty, since QString compares null and empty as equal.
    Settings settings;
    for (const QString &text : texts) {
        settings.SetMessageLog(text);
        EXPECT_EQ(settings.MessageLog(), text) << qPrintable(text);
        ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"), text));
        EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup")), text) << qPrintable(text);
    }
}

// Space and tab around a name do not count, but a form feed does: "Startup\f" is a key of its own,
// and reading "Startup" then finds nothing.
TEST(ProfileFile, NamesReadBackAsWrittenWhateverBlanksSurroundThem)
{
    const QString path = ConfigDirectory() + QStringLiteral("/names.ini");
    const struct {
        const char *section, *key;
        bool sameAsBare;  // blanks do not count: the bare names find the value too
    } rows[] = {
        {" Preferences", "Startup", true},  {"Preferences", " Startup", true},
        {"Preferences\t", "Startup ", true}, {"Preferences", "Startup\f", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        writeBytes(path, "[Preferences]\r\nChimes=True\r\n");
        ProfileFile file(path);
        const QString section = QString::fromLatin1(row.section);
        const QString key = QString::fromLatin1(row.key);
        ASSERT_TRUE(file.write(section, key, QStringLiteral("x")));
        EXPECT_EQ(file.read(section, key), QStringLiteral("x"));
        // The nullopt branch demands a missing key, which an empty value would not satisfy.
        EXPECT_EQ(file.read(QStringLiteral("Preferences"), QStringLiteral("Startup")),
                  row.sameAsBare ? std::optional<QString>(QStringLiteral("x")) : std::nullopt);
        // The header must still stand there once, neither doubled nor respelled by a section name
        // with blanks.
        EXPECT_EQ(bytesOf(path).count("[Preferences]"), 1) << bytesOf(path).toStdString();
    }
}

// A file the user cannot read is not taken for an empty one: every getter and setter fails,
// and the file is never replaced. Run as an unprivileged user, whom no privilege lets read it.
TEST(ProfileFile, AFileTheUserCannotReadIsNeverReplaced)
{
    if (!TestUsers::available())
        GTEST_SKIP() << "making a user to run as needs root";
    TestUsers users(1);
    ASSERT_TRUE(users.isValid());
    const QString base = users.folder();
    const QString folder = base + QStringLiteral("/config/Ringwell");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The user owns the folders, so only the reading rule can keep the files.
    ASSERT_TRUE(users.give(base + QStringLiteral("/config"), 0));
    ASSERT_TRUE(users.give(folder, 0));
    const QByteArray settingsText = "[Preferences]\nChimes=True\nPopup=False\nFetchInterval=25\n";
    const QByteArray profileText = "[Custom Messages]\nIPM.QVRRingwell.PhoneMsg=3.0;Mail;&Ringwell;13;RINGHOOK.DLL;/x;1022222100000000;;;;\n[Other]\nA=1\n";
    for (const auto &[name, text] : {std::pair{"/Ringwell.ini", settingsText}, std::pair{"/MSMAIL.INI", profileText}}) {
        writeBytes(folder + QLatin1String(name), text);
        ASSERT_EQ(::chmod(QFile::encodeName(folder + QLatin1String(name)).constData(), 0600), 0);
    }

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), base);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const TestUsers::Run run = users.run(0, QStringLiteral(SETTINGS_HELPER),
                                         {QStringLiteral("get"), QStringLiteral("set"), QStringLiteral("getsetting"),
                                          QStringLiteral("savesetting"), QStringLiteral("register")},
                                         environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("error 75\nerror 75\ndefault\nFalse\nregistered\n"));
    EXPECT_EQ(bytesOf(folder + QStringLiteral("/Ringwell.ini")), settingsText);
    EXPECT_EQ(bytesOf(folder + QStringLiteral("/MSMAIL.INI")), profileText);
    // No new file was left beside them; the lock files stay, as lock files do.
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("MSMAIL.INI"), QStringLiteral("MSMAIL.INI.lock"),
                                 QStringLiteral("Ringwell.ini"), QStringLiteral("Ringwell.ini.lock")}));
}

// Whatever stands in the place of a settings file (another program's link, a pipe, a folder),
// a write neither goes through it nor replaces it: the setter raises the settings error, and the
// file the link names stays as it was.
TEST(ProfileFile, NothingButAPlainFileIsWrittenOver)
{
    const QString outside = QDir::homePath() + QStringLiteral("/.bashrc");
    const QByteArray outsideBytes = QByteArray("# the user's own file\n") + RegisteredEntry;
    const struct {
        const char *file;
        QString path;
        std::function<bool()> write;  // false when the write was refused
    } files[] = {
        {"a setter of the settings", SettingsStore::defaultPath(),
         [] { return SettingsErrorOf([] { Settings().SetChimes(false); }) != ErrorNumber::PathFileAccess; }},
        {"the plain settings function", SettingsStore::defaultPath(),
         [] { return SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("7")); }},
        {"the mail client's profile file", MailProfilePath(),
         [] {
             return WritePrivateProfileString(QStringLiteral("Custom Messages"), QStringLiteral("IPM.QVRRingwell.PhoneMsg"),
                                              QStringLiteral("x"), QStringLiteral("MSMAIL.INI"));
         }},
    };
    const struct {
        const char *shows;
        std::function<void(const QString &)> plant;
    } places[] = {
        {"a link to a file of the user's", [&](const QString &path) { ASSERT_TRUE(QFile::link(outside, path)); }},
        {"a link to a file not there", [&](const QString &path) {
             ASSERT_TRUE(QFile::link(outside + QStringLiteral(".new"), path));
         }},
        {"a pipe", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    ScriptedBoxesScope boxes;
    ASSERT_TRUE(QDir().mkpath(ConfigDirectory()));
    for (const auto &file : files) {
        for (const auto &place : places) {
            SCOPED_TRACE(std::string(file.file) + " over " + place.shows);
            writeBytes(outside, outsideBytes);
            QFile::remove(outside + QStringLiteral(".new"));
            place.plant(file.path);
            const QStringList before = FilesIn(ConfigDirectory());
            EXPECT_FALSE(file.write());
            EXPECT_EQ(bytesOf(outside), outsideBytes);
            EXPECT_FALSE(QFile::exists(outside + QStringLiteral(".new")));
            EXPECT_EQ(QFileInfo(file.path).isSymLink(), QByteArray(place.shows).startsWith("a link"));
            EXPECT_EQ(FilesIn(ConfigDirectory()), before) << "nothing left beside it";
            EXPECT_TRUE(boxes.boxes().asked.empty());
            QFile::remove(file.path);
            QDir().rmdir(file.path);
        }
    }
}

// A nearly full disk: the new file cannot be written whole, so the old one stays as it was and
// the setter raises the settings error instead of storing what fitted, or nothing at all.
TEST(ProfileFile, AWriteTheDiskCannotTakeLeavesTheOldFileWhole)
{
    ASSERT_TRUE(QDir().mkpath(ConfigDirectory()));
    SmallDisk disk(ConfigDirectory());
    if (!disk.isValid())
        GTEST_SKIP() << "mounting a small file system needs root";
    // Files larger than the room left, which a lock file still finds.
    QByteArray notes;
    for (int i = 0; i < 120; ++i)
        notes += "; a line kept by hand, long enough to make the file larger than the room left on the disk\r\n";
    const QByteArray settingsBytes = notes + "[Preferences]\r\nChimes=True\r\nFetchInterval=25\r\n";
    writeBytes(SettingsStore::defaultPath(), settingsBytes);
    writeBytes(MailProfilePath(), notes + RegisteredEntry);
    ScriptedBoxesScope boxes;
    Settings settings;
    ASSERT_TRUE(settings.Launch());
    // Written once while there is room; then the disk fills up, but for less than either file.
    ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Chimes"), QStringLiteral("True")));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("MSMAIL.INI")));
    const QByteArray mailProfileBytes = bytesOf(MailProfilePath());
    ASSERT_TRUE(disk.fill(8192));
    const QStringList files = FilesIn(ConfigDirectory());

    const struct {
        const char *shows;
        std::function<bool()> write;  // true when the write reports a failure
    } writes[] = {
        {"a Boolean setter", [&] { return SettingsErrorOf([&] { settings.SetChimes(false); }) == ErrorNumber::PathFileAccess; }},
        {"a number setter", [&] { return SettingsErrorOf([&] { settings.SetFetchInterval(30); }) == ErrorNumber::PathFileAccess; }},
        {"the action boxes' setter", [&] {
             return SettingsErrorOf([&] { settings.SetActionPreferences(QStringLiteral("13")); }) == ErrorNumber::PathFileAccess;
         }},
        {"the plain settings function",
         [] { return !SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"), QStringLiteral("1,2,3,4")); }},
        {"the launch setter", [&] { return SettingsErrorOf([&] { settings.SetLaunch(false); }) == ErrorNumber::PathFileAccess; }},
        {"the mail client's profile function", [] {
             return !WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("2"), QStringLiteral("MSMAIL.INI"));
         }},
    };
    for (const auto &write : writes) {
        SCOPED_TRACE(write.shows);
        EXPECT_TRUE(write.write());
        EXPECT_EQ(bytesOf(SettingsStore::defaultPath()), settingsBytes);
        EXPECT_EQ(bytesOf(MailProfilePath()), mailProfileBytes);
        EXPECT_EQ(FilesIn(ConfigDirectory()), files) << "nothing left beside them";
    }
    EXPECT_TRUE(Settings().Chimes());
    EXPECT_EQ(Settings().FetchInterval(), 25);
    EXPECT_TRUE(Settings().Launch());
    EXPECT_TRUE(boxes.boxes().asked.empty()) << "a launch switch the file did not take is not announced";
}

// The settings file's lock goes with the copy that holds it: a copy killed while holding it, or
// killed just after making the lock file, holds up no setter of another copy for a moment. A
// setter that cannot have the lock raises the settings error.
TEST(ProfileFile, ALockLeftByAKilledCopyHoldsNoWriteUp)
{
    const QString lockPath = ProfileFile(SettingsStore::defaultPath()).lockPath();
    const struct {
        const char *shows;
        std::function<void()> leave;
    } kills[] = {
        {"killed just after making the lock file", [&] { writeBytes(lockPath, QByteArray()); }},
        {"killed while holding the lock", [&] {
             QProcess copy;
             copy.start(QStringLiteral(SETTINGS_HELPER), {QStringLiteral("hold")});
             ASSERT_TRUE(copy.waitForStarted());
             while (!copy.canReadLine() && copy.waitForReadyRead(30000)) {
             }
             ASSERT_EQ(copy.readLine(), QByteArray("held\n"));
             EXPECT_EQ(SettingsErrorOf([] { Settings().SetPopup(false); }), ErrorNumber::PathFileAccess)
                 << "a lock held by a live copy is waited for, then the setter fails";
             ::kill(pid_t(copy.processId()), SIGKILL);
             ASSERT_TRUE(copy.waitForFinished());
         }},
    };
    for (const auto &kill : kills) {
        SCOPED_TRACE(kill.shows);
        QFile::remove(SettingsStore::defaultPath());
        QFile::remove(lockPath);
        kill.leave();
        ASSERT_TRUE(QFileInfo::exists(lockPath));
        EXPECT_EQ(SettingsErrorOf([] { Settings().SetChimes(false); }), 0);
        EXPECT_FALSE(Settings().Chimes());
        EXPECT_TRUE(Settings().Popup()) << "the setter that failed stored nothing";
        EXPECT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND"), QStringLiteral("42")));
        EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("PokeHWND")), QStringLiteral("42"));
    }
}

// Some editors begin a file they save with a byte-order mark: the first section is read all the
// same, and a write into it changes its line only (the mark stays, no second section is added).
TEST(ProfileFile, AByteOrderMarkDoesNotHideTheFirstSection)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const struct {
        const char *file;
        QString path;
        QByteArray bytes;
        std::function<bool()> reads;  // the first section's value is seen
        std::function<void()> write;
        QByteArray written;
    } files[] = {
        {"the settings file", SettingsStore::defaultPath(), mark + "[Preferences]\r\nChimes=False\r\n",
         [] { return !Settings().Chimes(); }, [] { Settings().SetChimes(true); },
         mark + "[Preferences]\r\nChimes=True\r\n"},
        {"the mail client's profile file", MailProfilePath(), mark + RegisteredEntry,
         [] { return Settings().Launch(); }, [] { Settings().SetLaunch(false); },
         mark + QByteArray(RegisteredEntry).replace(";1122222100000000;", ";1022222100000000;")},
        {"a file holding only the mark", SettingsStore::defaultPath(), mark,
         [] { return Settings().Chimes(); }, [] { Settings().SetChimes(false); },
         mark + "[Preferences]\nChimes=False\n"},
    };
    ScriptedBoxesScope boxes;
    for (const auto &file : files) {
        SCOPED_TRACE(file.file);
        writeBytes(file.path, file.bytes);
        EXPECT_TRUE(file.reads());
        file.write();
        EXPECT_EQ(bytesOf(file.path), file.written);
        QFile::remove(file.path);
    }
}

// The settings and the mail client's profile file are the user's alone, whatever the umask, and
// so are the folders made for them; a file left readable by others becomes private again at
// its next write.
TEST(ProfileFile, TheFilesAndTheirFoldersAreTheUsersAlone)
{
    const QString configHome = QFileInfo(ConfigDirectory()).absolutePath();
    ASSERT_TRUE(QDir(configHome).removeRecursively());
    const mode_t previous = ::umask(0);
    const bool saved = SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Chimes"), QStringLiteral("True"));
    const bool registered = WritePrivateProfileString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("1"),
                                                      QStringLiteral("MSMAIL.INI"));
    ::umask(previous);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(registered);
    const struct {
        QString path;
        mode_t mode;
    } made[] = {
        {configHome, 0700},
        {ConfigDirectory(), 0700},
        {SettingsStore::defaultPath(), 0600},
        {ProfileFile(SettingsStore::defaultPath()).lockPath(), 0600},
        {MailProfilePath(), 0600},
    };
    for (const auto &row : made)
        EXPECT_EQ(ModeOf(row.path), row.mode) << qPrintable(row.path);

    ASSERT_EQ(::chmod(QFile::encodeName(SettingsStore::defaultPath()).constData(), 0644), 0);
    Settings().SetChimes(false);
    EXPECT_EQ(ModeOf(SettingsStore::defaultPath()), 0600u);
}

} // namespace
