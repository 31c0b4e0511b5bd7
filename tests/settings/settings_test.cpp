/*
 * Checks the settings store from both ends: values go in through SaveSetting or a setter and come
 * out through a getter, GetSetting or the raw file, so conversion, layout and caching are tested
 * apart. The tests share the file at SettingsStore::defaultPath() and the program directory; those
 * that set the directory clear it again at their end. The first test needs that file to be absent
 * when it starts. One test has other processes change the file and turns the event loop before it
 * reads again.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "qtprint.h"

#include "phonemsg/notetext.h"
#include "settings/programdir.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"

namespace {

// Reads the file itself instead of asking GetSetting, so section headers, comments and spacing can
// be compared. A file that cannot be opened gives the same empty text as an empty one.
QString storedText()
{
    QFile file(SettingsStore::defaultPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Fails without ending the test when nothing is thrown, so a loop over bad values goes on to its
// next row. An exception of another type is not caught here and fails the calling test.
template <typename F>
void expectError(F &&call, int number, const char *shows)
{
    try {
        call();
        ADD_FAILURE() << shows << ": no error";
    } catch (const SettingsError &error) {
        EXPECT_EQ(error.number(), number) << shows;
        EXPECT_EQ(error.source(), QStringLiteral("Settings Collection")) << shows;
        EXPECT_FALSE(error.description().isEmpty()) << shows;
    }
}

TEST(Settings, EmptyStoreGivesEveryDefaultAndWritesNothing)
{
    // Given without a closing slash on purpose: ExePath has to add one, and RecipsFile is expected
    // below that same directory.
    SetProgramDir(QStringLiteral("/opt/ringwell"));
    Settings s;
    EXPECT_EQ(s.BaudRate(), "1");
    EXPECT_EQ(s.ComPort(), "1");
    EXPECT_EQ(s.DialPrefix(), "1-");
    EXPECT_EQ(s.DialString(), "ATM0DT");
    EXPECT_EQ(s.HangupString(), "ATH");
    EXPECT_FALSE(s.NewSession());
    EXPECT_FALSE(s.ForceDelivery());
    EXPECT_TRUE(s.StatusBar());
    EXPECT_EQ(s.ActionPreferences(), "02");
    EXPECT_TRUE(s.ReturnReceipt());
    EXPECT_TRUE(s.AddrBookClear());
    EXPECT_TRUE(s.Chimes());
    EXPECT_TRUE(s.ConfirmDeletes());
    EXPECT_FALSE(s.CallerEnabled());
    EXPECT_EQ(s.ExePath(), "/opt/ringwell/");
    EXPECT_EQ(s.FetchInterval(), 10);
    EXPECT_EQ(s.MessageLog(), QString());
    EXPECT_FALSE(s.MessageLogEnabled());
    EXPECT_EQ(s.CallerMDB(), QString());
    EXPECT_TRUE(s.Popup());
    EXPECT_EQ(s.RecipsFile(), "/opt/ringwell/recips.lst");
    EXPECT_EQ(s.SoundFile(), QString());
    EXPECT_TRUE(s.UseDialPrefix());
    EXPECT_FALSE(s.UseInternational());
    // This has to follow the getters, since it shows that handing out a default does not store it.
    EXPECT_FALSE(QFile::exists(SettingsStore::defaultPath())) << "reading never writes";
    SetProgramDir(QString());
}

TEST(Settings, BooleanTexts)
{
    struct Row {
        const char *stored;
        bool expected;
    };
    // A number is true when it is not zero, so 2.5 and -1 both count as true; the words match in
    // either case.
    const Row rows[] = {{"-1", true}, {"1", true}, {"TRUE", true}, {"true", true}, {"2.5", true},
                        {"0", false}, {"false", false}, {"False", false}};
    Settings s;
    for (const Row &row : rows) {
        SaveSetting("Preferences", "Chimes", row.stored);
        EXPECT_EQ(s.Chimes(), row.expected) << row.stored;
    }
    // The empty text is stored here, which differs from a missing entry: a missing Popup gives
    // True, a stored empty one raises 13.
    for (const char *bad : {"yes", "", "on"}) {
        SaveSetting("Preferences", "Popup", bad);
        expectError([&] { s.Popup(); }, 13, bad);
    }
}

TEST(Settings, SixteenBitIntegers)
{
    struct Row {
        const char *stored;
        int expected;
    };
    // Halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. The range
    // is applied after rounding, so 32767.4 becomes 32767 and still fits.
    const Row rows[] = {{"12.6", 13}, {"12.5", 12}, {"13.5", 14}, {"-2.5", -2}, {" 7 ", 7},
                        {"32767", 32767}, {"-32768", -32768}, {"32767.4", 32767}};
    Settings s;
    for (const Row &row : rows) {
        SaveSetting("Preferences", "FetchInterval", row.stored);
        EXPECT_EQ(s.FetchInterval(), row.expected) << row.stored;
    }
    // Error 6 is for text that is a number but does not fit, 13 for text that is no number.
    // 32767.5 rounds to 32768, one past the top, and so belongs to the first kind.
    const struct {
        const char *stored;
        int number;
    } failures[] = {{"70000", 6}, {"32767.5", 6}, {"-32769", 6}, {"1e10", 6}, {"ten", 13}, {"", 13}};
    for (const auto &failure : failures) {
        SaveSetting("Preferences", "FetchInterval", failure.stored);
        expectError([&] { s.FetchInterval(); }, failure.number, failure.stored);
    }
    expectError([&] { s.SetFetchInterval(40000); }, 6, "setter out of range");
    // The setter checks the 16-bit range but not the sign, so a negative interval is stored as it
    // is.
    s.SetFetchInterval(-5);
    EXPECT_EQ(GetSetting("Preferences", "FetchInterval"), "-5");
}

TEST(Settings, StoredLayout)
{
    Settings s;
    s.SetChimes(true);
    EXPECT_EQ(GetSetting("Preferences", "Chimes"), "True");
    s.SetComPort("COM2");
    // Section first, then key: the port lies in section ComPort under the key Dialer, while the
    // prefix switch below lies in a section called Dialer. Changing either name would lose values
    // already stored.
    EXPECT_EQ(GetSetting("ComPort", "Dialer"), "COM2");
    EXPECT_EQ(s.ComPort(), "COM2");
    s.SetUseDialPrefix(false);
    EXPECT_EQ(GetSetting("Dialer", "UsePrefix"), "False");
    s.SetAddrBookClear(false);
    EXPECT_EQ(GetSetting("Preferences", "AddressBook"), "False");
    s.SetMessageLogEnabled(true);
    EXPECT_EQ(GetSetting("MessageLog", "MsgLogEnabled"), "True");
    s.SetMessageLog("/srv/msglog.mdb");
    EXPECT_EQ(GetSetting("MessageLog", "DataFile"), "/srv/msglog.mdb");
    s.SetCallerMDB("/srv/rgwell.mdb");
    EXPECT_EQ(GetSetting("Data", "CallerFile"), "/srv/rgwell.mdb");
    s.SetUseInternational(true);
    EXPECT_TRUE(s.UseInternational());
    // Names match without regard to case.
    EXPECT_EQ(GetSetting("preferences", "CHIMES"), "True");
    SaveSetting("DATA", "callerenabled", " True ");
    EXPECT_TRUE(s.CallerEnabled()) << "CallerEnabled is trimmed";
    // SetCallerMDB made the section as Data and SaveSetting then named it DATA. Counting without
    // regard to case catches a second header in either spelling.
    EXPECT_EQ(storedText().count(QStringLiteral("[Data]"), Qt::CaseInsensitive), 1);
}

TEST(Settings, ActionPreferencesLastBeyondTheRun)
{
    {
        // The cache belongs to the object, so a new Settings stands for a new run of the program.
        Settings firstRun;
        EXPECT_EQ(firstRun.ActionPreferences(), "02") << "an empty store";
    }
    SaveSetting("Preferences", "ActionSettings", "5");
    {
        Settings s;
        EXPECT_EQ(s.ActionPreferences(), "5") << "a store with only ActionSettings";
        // Changes the store behind the object's back; the 5 read before must stay. This 9 also
        // remains in the file, where it would show later if the saved Action were ignored.
        SaveSetting("Preferences", "ActionSettings", "9");
        EXPECT_EQ(s.ActionPreferences(), "5") << "cached for the run";
        s.SetActionPreferences("13");
        EXPECT_EQ(GetSetting("Preferences", "Action"), "13");
        EXPECT_EQ(s.ActionPreferences(), "13");
    }
    Settings nextRun;
    EXPECT_EQ(nextRun.ActionPreferences(), "13") << "the choice outlasts the run";
    nextRun.SetActionPreferences(QString());
    EXPECT_EQ(nextRun.ActionPreferences(), QString()) << "no box at all is a choice too";
    // A fresh object has no cache, so the empty answer comes from the file. An empty Action must
    // not fall back to ActionSettings, which still holds 9, or to the default 02.
    EXPECT_EQ(Settings().ActionPreferences(), QString());
}

TEST(Settings, TheNoteTextTakesItsTwoSettingsFromTheStore)
{
    SaveSetting("Preferences", "ActionSettings", "13");
    SaveSetting("Preferences", "FetchInterval", "5");
    // The two values are not seen by the note text until this call copies them, so it comes after
    // both saves.
    ApplyNoteTextSettings();
    EXPECT_EQ(DefaultActions(), QStringLiteral("13"));
    EXPECT_EQ(PollMinutes(), 5);
    EXPECT_EQ(FieldLabels().at(4), QStringLiteral("NAME:"));
}

TEST(Settings, TrimmedAndDerivedValues)
{
    Settings s;
    s.SetSoundFile("  /usr/share/sounds/ring.wav  ");
    EXPECT_EQ(GetSetting("Preferences", "SoundFile"), "/usr/share/sounds/ring.wav");
    SaveSetting("Preferences", "SoundFile", " a.wav ");
    EXPECT_EQ(s.SoundFile(), "a.wav");
    SaveSetting("Preferences", "RecipDir", "/home/pat/people.txt");
    EXPECT_EQ(s.RecipsFile(), "/home/pat/people.txt");
    // The root already ends in a slash, and ExePath must not add a second one.
    SetProgramDir("/");
    const QString before = s.ExePath();
    // ExePath follows the program directory alone, so assigning it changes nothing and raises no
    // error.
    s.SetExePath("/elsewhere");
    EXPECT_EQ(s.ExePath(), before);
    EXPECT_EQ(s.ExePath(), "/");
    SetProgramDir(QString());
}

TEST(Settings, AValueThatWouldSplitTheStoreIsRefused)
{
    Settings s;
    s.SetMessageLog("/srv/log.mdb");
    // Written as it stands, this value would end its own line, open a Preferences section and
    // plant a PokeHWND entry there, which is what the later lookup checks for.
    expectError([&] { s.SetMessageLog("x\n[Preferences]\nPokeHWND=1"); }, 5, "line break");
    EXPECT_EQ(s.MessageLog(), "/srv/log.mdb") << "a failed setter leaves the stored value";
    EXPECT_EQ(GetSetting("Preferences", "PokeHWND", "none"), "none");
    expectError([&] { s.SetActionPreferences("1\n2"); }, 5, "action preferences");
    // After the error the object and the file disagree: this object goes on answering with the
    // refused text, though it was not stored.
    EXPECT_EQ(s.ActionPreferences(), "1\n2") << "the cache still takes the value";
}

// The settings are read from memory, but another program's change shows from the next turn of
// the event loop: a copy's setter, which puts a new file in place, and an editor writing as
// many bytes over the old ones at once, which can leave the file's size and times as they were.
TEST(SettingsStore, AChangeByAnotherProgramShowsFromTheNextTurn)
{
    const QString path = SettingsStore::defaultPath();
    Settings settings;
    settings.SetChimes(true);
    ASSERT_TRUE(settings.Chimes());
    // Chimes starts true and the rows expect false, true, false, so a value left over from the row
    // before fails each time. The padding keeps the length: "True ", "False" and "0    " all take
    // five characters. The path is passed as $0, which spares quoting it inside the command.
    const struct {
        const char *shows;
        QString program;
        QStringList arguments;
        bool chimes;
    } changes[] = {
        {"another copy's setter", QStringLiteral(SETTINGS_HELPER), {QStringLiteral("set")}, false},
        {"an editor writing over the file in place", QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("printf '[Preferences]\\nChimes=True \\n' >\"$0\""), path}, true},
        {"the same editor again at once", QStringLiteral("/bin/sh"),
         {QStringLiteral("-c"), QStringLiteral("printf '[Preferences]\\nChimes=0    \\n' >\"$0\""), path}, false},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.shows);
        // Taken before the other program runs, to compare with the size after it. The helper's row
        // is left out of that comparison because its change from True to False adds a byte.
        const qint64 size = QFileInfo(path).size();
        QProcess other;
        other.start(change.program, change.arguments);
        ASSERT_TRUE(other.waitForFinished(10000));
        ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        if (change.program != QLatin1String(SETTINGS_HELPER))
            ASSERT_EQ(QFileInfo(path).size(), size) << "the editor's change keeps the size";
        // This is the turn of the event loop after which the change has to show; without it the
        // object may still answer from memory.
        QCoreApplication::processEvents();
        EXPECT_EQ(settings.Chimes(), change.chimes);
        EXPECT_EQ(Settings().Chimes(), change.chimes) << "every object reads the same file";
    }
}

TEST(SettingsStore, KeepsOtherLinesAndMatchesNamesWithoutCase)
{
    QFile file(SettingsStore::defaultPath());
    ASSERT_TRUE(SaveSetting("Preferences", "Chimes", "True"));
    // Appends past the store, so that the next save has to work with lines it did not write. The
    // file is closed before that save so the buffered text has reached it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("; a comment\n[Other]\nkey = spaced value \n");
    file.close();
    ASSERT_TRUE(SaveSetting("PREFERENCES", "chimes", "False"));
    ASSERT_TRUE(SaveSetting("other", "New", "1"));
    EXPECT_EQ(GetSetting("Other", "KEY"), "spaced value");
    // The old spelling of Preferences and Chimes stays although the save used another, and the new
    // key goes to the end of its section. The blank after "spaced value" is kept in the file even
    // though GetSetting drops it.
    EXPECT_EQ(storedText(), "[Preferences]\nChimes=False\n; a comment\n[Other]\nkey = spaced value \nNew=1\n");
}

} // namespace
