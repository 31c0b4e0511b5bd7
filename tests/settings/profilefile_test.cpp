// The settings file and the mail client's profile file as people and other programs leave
// them: edited by hand, written on Windows, not readable by the user who runs the program.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

#include "platform/paths.h"
#include "platform/profilefile.h"
#include "qtprint.h"
#include "settings/privateprofile.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "testusers.h"

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lines the program does not own, in Latin-1 and with CR LF, and a last line without a break.
const QByteArray Written = "; caf\xe9 au lait\r\n"
                           "[Preferences]\r\n"
                           "Owner=J\xfcrgen\r\n"
                           "Chimes=True\r\n"
                           "\r\n"
                           "[Dialer]\r\n"
                           "UsePrefix = True";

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
            writeBytes(file.path, Written);
            ASSERT_TRUE(file.write(write.section, write.key, write.value)) << file.file << ": " << write.shows;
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
    Settings settings;
    for (const QString &text : texts) {
        settings.SetMessageLog(text);
        EXPECT_EQ(settings.MessageLog(), text) << qPrintable(text);
        ASSERT_TRUE(SaveSetting(QStringLiteral("Preferences"), QStringLiteral("Startup"), text));
        EXPECT_EQ(GetSetting(QStringLiteral("Preferences"), QStringLiteral("Startup")), text) << qPrintable(text);
    }
}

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
        EXPECT_EQ(file.read(QStringLiteral("Preferences"), QStringLiteral("Startup")),
                  row.sameAsBare ? std::optional<QString>(QStringLiteral("x")) : std::nullopt);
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
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("MSMAIL.INI"), QStringLiteral("Ringwell.ini")}));
}

} // namespace
