// Caller search on a real caller file: opening it for this program alone, the type-ahead's seek
// and fill, and saving a caller, with the boxes the user is shown.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>

#include <sys/stat.h>

#include "callerfixture.h"
#include "data/jet/jeterror.h"
#include "scriptedmessagebox.h"
#include "toolstest.h"

namespace {

// Runs caller search against real caller files in temporary folders: opening the file, completing
// a typed name, and saving a caller. A Slip provides the three boxes, ScriptedBoxesScope answers
// the message boxes and records what was asked, and CallersIn reads the stored callers back over a
// second connection. The open database and the settings belong to the whole process, not to a
// test. So a file is first made, which also names it in the settings, then caller search is
// switched on, then the database is opened; it is closed again before the file is read back or
// replaced.
constexpr int YesNoQuestion = MsgBoxStyle::YesNo | MsgBoxStyle::Question;
constexpr int RetryCancelExclamation = MsgBoxStyle::RetryCancel | MsgBoxStyle::Exclamation;
const QString Title = QStringLiteral("MAPI Ringwell");
const QString NotFound = QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?");

// The engine's messages put a path between single quotes, so the expected texts need the same.
QString Quoted(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

class CallerSearchTest : public CallerFileTest
{
protected:
    void SetUp() override
    {
        // Goes first, because it makes the file and names it in the settings. A failed assertion
        // in there returns only from the base's SetUp; the check on the open database below then
        // stops this one too.
        CallerFileTest::SetUp();
        OpenCallerDatabase();
        ASSERT_TRUE(CallerDbOpen());
    }

    bool type(const QString &text) { return slip.type(text); }

    Slip slip;
};

TEST_F(CallerSearchTest, CompletesTheNameAndFillsCompanyAndPhone)
{
    struct Row {
        const char *shows;
        QString typed;
        QString caller;
        int selectionStart, selectionLength;
        QString company, phone;
    };
    // The selection is the part the user did not type. "joh" becomes "John Smith", ten characters,
    // with "n Smith" selected from position 3 on, seven characters. "JOHN S" leaves the four of
    // "mith". Case is ignored in the search, and the stored spelling replaces the typed one.
    const Row rows[] = {
        {"joh completes John Smith, its last seven characters selected", QStringLiteral("joh"),
         QStringLiteral("John Smith"), 3, 7, QStringLiteral("Acme"), QStringLiteral("555-1234")},
        {"jon completes Jones, the first name at or after it", QStringLiteral("jon"), QStringLiteral("Jones"), 3, 2,
         QStringLiteral("Jones & Co"), QStringLiteral("555-9876")},
        {"capitals give the stored capitalization", QStringLiteral("JOHN S"), QStringLiteral("John Smith"), 6, 4,
         QStringLiteral("Acme"), QStringLiteral("555-1234")},
        {"the whole name selects nothing", QStringLiteral("jones"), QStringLiteral("Jones"), 5, 0,
         QStringLiteral("Jones & Co"), QStringLiteral("555-9876")},
        {"an empty company and phone give empty boxes", QStringLiteral("kar"), QStringLiteral("Karen Lee"), 3, 6,
         QString(), QString()},
        {"a letter beyond ASCII, typed small", QString::fromUtf8("åsa"), QString::fromUtf8("Åsa Berg"), 3, 5,
         QString::fromUtf8("Fjällvägen AB"), QStringLiteral("+46 8 123 45")},
        {"a letter of its own, typed in capitals", QString::fromUtf8("ØYS"), QString::fromUtf8("Øystein"), 3, 4,
         QStringLiteral("Nord"), QStringLiteral("+47 22 33")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        ScriptedBoxesScope boxes;
        // The rows share one slip. A company put in before each search shows that the fill
        // replaces it, even where the stored company is empty, as for Karen Lee.
        slip.company.setText(QStringLiteral("typed company"));
        EXPECT_TRUE(type(row.typed)) << "tells that it filled the boxes";
        EXPECT_EQ(slip.caller.text(), row.caller);
        // QLineEdit reports -1 as the start when nothing is selected, so "jones", which is already
        // whole, gives -1 and not 5.
        EXPECT_EQ(slip.caller.selectionStart(), row.selectionLength ? row.selectionStart : -1);
        EXPECT_EQ(slip.caller.selectedText(), row.caller.mid(row.selectionStart));
        // With the cursor at the end and the completion selected, the next key typed replaces the
        // completed part.
        EXPECT_EQ(slip.caller.cursorPosition(), row.caller.size());
        EXPECT_EQ(slip.company.text(), row.company);
        EXPECT_EQ(slip.phone.text(), row.phone);
        EXPECT_TRUE(CallerFilled());
        EXPECT_TRUE(boxes.boxes().asked.empty());
    }
}

TEST_F(CallerSearchTest, ATextNoNameBeginsWithEmptiesOnlyWhatTheTypeAheadFilled)
{
    struct Row {
        const char *shows;
        QString completedFirst;   // empty: nothing was completed before
        QString typed;
        QString company, phone;   // afterwards
    };
    // What counts is whether the last search filled the boxes. If it did, a search without a match
    // empties company and phone; if not, they are the user's own and stay. "joz" has Karen Lee as
    // the next name, which does not begin with it. "Jonesy" begins with a stored name, but no
    // stored name begins with "Jonesy".
    const Row rows[] = {
        {"joz after a completion empties the boxes", QStringLiteral("joh"), QStringLiteral("joz"), QString(), QString()},
        {"joz with typed boxes keeps them", QString(), QStringLiteral("joz"), QStringLiteral("Own Co"),
         QStringLiteral("555-0000")},
        {"past the last name after a completion", QStringLiteral("jon"), QStringLiteral("zzz"), QString(), QString()},
        {"past the last name with typed boxes", QString(), QStringLiteral("zzz"), QStringLiteral("Own Co"),
         QStringLiteral("555-0000")},
        {"typing on past a whole name", QStringLiteral("jon"), QStringLiteral("Jonesy"), QString(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // Whether the boxes count as filled carries over from row to row, so each row first brings
        // it to a known state.
        if (!row.completedFirst.isEmpty())
            type(row.completedFirst);
        else
            type(QStringLiteral("zzzz"));   // leaves nothing filled
        // Comes after the search for "zzzz": had an earlier row left the boxes filled, that search
        // would have emptied these texts.
        if (row.completedFirst.isEmpty()) {
            slip.company.setText(QStringLiteral("Own Co"));
            slip.phone.setText(QStringLiteral("555-0000"));
        }
        EXPECT_FALSE(type(row.typed));
        EXPECT_EQ(slip.caller.text(), row.typed) << "what is typed stays";
        EXPECT_EQ(slip.company.text(), row.company);
        EXPECT_EQ(slip.phone.text(), row.phone);
        EXPECT_FALSE(CallerFilled());
    }
}

TEST_F(CallerSearchTest, AnEngineErrorIsShownAndTheBoxesStayAsTheyWere)
{
    ScriptedBoxesScope boxes;
    // Leaves the search without a usable database, so the next typed text meets an engine error
    // instead of a plain miss.
    CloseCallerDatabase();
    EXPECT_FALSE(CallerDbOpen());
    slip.company.setText(QStringLiteral("Own Co"));
    type(QStringLiteral("joh"));
    // An asked box is compared by its text, its style and its title. A style of 0 is a plain box
    // without an icon.
    const std::vector<AskedBox> expected{{QStringLiteral("Object invalid or no longer set."), 0, Title}};
    EXPECT_EQ(boxes.boxes().asked, expected);
    EXPECT_EQ(slip.caller.text(), "joh");
    EXPECT_EQ(slip.company.text(), "Own Co");
}

TEST_F(CallerSearchTest, SaveAddsANewCallerOrUpdatesAKnownOne)
{
    struct Row {
        const char *shows;
        QString caller, company, phone;
        std::vector<AskedBox> boxes;
        std::vector<StoredCaller> added;       // after the office's callers
        StoredCaller johnSmith;                // the first caller afterwards
    };
    const StoredCaller john{QStringLiteral("John Smith"), QStringLiteral("Acme"), QStringLiteral("555-1234")};
    // Five characters more than the company field holds.
    const QString eighty(80, QLatin1Char('c'));
    // Cutting makes no noise: no row expects a message box. A company of 80 characters keeps 75,
    // and a phone of 31 keeps 30. The long name is 49 letters and " Jr", 52 characters; the cut at
    // 50 leaves the letters and a blank, and the blank goes too, so 49 are stored.
    const Row rows[] = {
        {"a new caller is added without the blanks around the name", QStringLiteral("  Dana Ruiz  "),
         QStringLiteral("Ruiz Ltd"), QStringLiteral("555-3333"), {},
         {{QStringLiteral("Dana Ruiz"), QStringLiteral("Ruiz Ltd"), QStringLiteral("555-3333")}}, john},
        {"a known caller in capitals updates the record, whose name keeps its capitalization",
         QStringLiteral("JOHN SMITH"), QStringLiteral("Acme West"), QStringLiteral("555-4321"), {}, {},
         {QStringLiteral("John Smith"), QStringLiteral("Acme West"), QStringLiteral("555-4321")}},
        {"a known caller emptied of company and phone", QStringLiteral("John Smith"), QString(), QString(), {}, {},
         {QStringLiteral("John Smith"), QString(), QString()}},
        {"an empty caller box saves nothing", QString(), QStringLiteral("Acme"), QStringLiteral("1"), {}, {}, john},
        {"a blank caller box saves nothing", QStringLiteral("    "), QStringLiteral("Acme"), QStringLiteral("1"), {}, {},
         john},
        // Each value is kept as far as its field holds it.
        {"an 80-character company of a new caller is added cut to 75", QStringLiteral("Dana Ruiz"), eighty,
         QStringLiteral("1"), {}, {{QStringLiteral("Dana Ruiz"), eighty.left(75), QStringLiteral("1")}}, john},
        {"an 80-character company of a known caller is stored cut to 75", QStringLiteral("john smith"), eighty,
         QString(31, QLatin1Char('5')), {}, {}, {QStringLiteral("John Smith"), eighty.left(75), QString(30, QLatin1Char('5'))}},
        {"a name longer than 50 characters is added cut to 50, without the blank the cut leaves at its end",
         QString(49, QLatin1Char('n')) + QStringLiteral(" Jr"), QStringLiteral("Acme"), QStringLiteral("1"), {},
         {{QString(49, QLatin1Char('n')), QStringLiteral("Acme"), QStringLiteral("1")}}, john},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // Each row on the office's file as it began.
        CloseCallerDatabase();
        // The close above has let go of the file. Removing it makes the next one start from
        // nothing, so no row sees what an earlier row saved.
        QFile::remove(path);
        ASSERT_TRUE(MakeCallerFile(path, Office()));
        OpenCallerDatabase();
        ScriptedBoxesScope boxes;
        slip.caller.setText(row.caller);
        slip.company.setText(row.company);
        slip.phone.setText(row.phone);
        SaveCaller(slip.boxes());
        EXPECT_EQ(boxes.boxes().asked, row.boxes);
        // While open, the file is held for this program alone, and the second connection of
        // CallersIn could not read it.
        CloseCallerDatabase();
        std::vector<StoredCaller> expected = Office();
        // John Smith is the office's first caller, and an update leaves a record in its place. New
        // callers follow the office's, as the rows are read in rowid order. Comparing the whole
        // list also shows that no other caller changed and that an update added no second record.
        expected.front() = row.johnSmith;
        expected.insert(expected.end(), row.added.begin(), row.added.end());
        EXPECT_EQ(CallersIn(path), expected);
    }
}

TEST_F(CallerSearchTest, ASavedCallerIsFoundByTheNextSearch)
{
    slip.caller.setText(QStringLiteral("Dana Ruiz"));
    slip.company.setText(QStringLiteral("Ruiz Ltd"));
    slip.phone.setText(QStringLiteral("555-3333"));
    SaveCaller(slip.boxes());
    // Emptied so that the texts checked below can only have come from the saved record. The
    // database stays open in between: a save is visible to the next search without opening the
    // file again.
    slip.company.clear();
    slip.phone.clear();
    type(QStringLiteral("dan"));
    EXPECT_EQ(slip.caller.text(), "Dana Ruiz");
    EXPECT_EQ(slip.company.text(), "Ruiz Ltd");
    EXPECT_EQ(slip.phone.text(), "555-3333");
}

TEST_F(CallerSearchTest, ARecordThatCannotBeBegunIsRetriedAsOftenAsTheUserChooses)
{
    ScriptedBoxesScope boxes;
    // No search has made a record current: an edit cannot begin.
    boxes.boxes().answers = {MsgBoxAnswer::Retry, MsgBoxAnswer::Retry, MsgBoxAnswer::Cancel};
    // Two answers of Retry and one of Cancel make three attempts, each with its own box, and
    // Cancel makes the call give up with false.
    EXPECT_FALSE(BeginCallerEdit());
    const AskedBox noRecord{QStringLiteral("No current record."), RetryCancelExclamation, QStringLiteral("Database Error")};
    EXPECT_EQ(boxes.boxes().asked, std::vector<AskedBox>(3, noRecord));

    // Once it can, it begins.
    boxes.boxes().asked.clear();
    // The search makes John Smith's record current, which is what the edit lacked before.
    type(QStringLiteral("joh"));
    EXPECT_TRUE(BeginCallerEdit());
    // Begun while the edit above is still unsaved, and it is not refused for that.
    EXPECT_TRUE(BeginCallerAdd());
    EXPECT_TRUE(boxes.boxes().asked.empty());

    // With the file gone, nothing begins, and the save says so under its own name.
    CloseCallerDatabase();
    // One answer is enough here: Cancel ends the first failed attempt.
    boxes.boxes().answers = {MsgBoxAnswer::Cancel};
    EXPECT_FALSE(BeginCallerAdd());
    // Drops the box of the failed add, so that the comparison below sees only what SaveCaller
    // asks.
    boxes.boxes().asked.clear();
    slip.caller.setText(QStringLiteral("Dana Ruiz"));
    SaveCaller(slip.boxes());
    // This box has no Retry in its style: the save reports the error once and ends.
    const std::vector<AskedBox> saveError{
        {QStringLiteral("Object invalid or no longer set."), MsgBoxStyle::Exclamation, QStringLiteral("SaveCaller Error")}};
    EXPECT_EQ(boxes.boxes().asked, saveError);
}

TEST_F(CallerSearchTest, TheOpenFileIsRefusedToAnotherProgramUntilItIsClosed)
{
    // The helper is a program of its own. It is refused even when it asks for shared use, since
    // this program holds the file exclusively.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("exclusive")}), QStringList{QStringLiteral("error 3045")});
    EXPECT_EQ(RunHelper(path, {QStringLiteral("shared")}), QStringList{QStringLiteral("error 3045")});
    CloseCallerDatabase();
    EXPECT_FALSE(CallerDbOpen());
    // The same request on the same file now succeeds, so the refusals came from this program's
    // hold and the close gave it up.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("exclusive")}), QStringList{QStringLiteral("opened")});
}

TEST_F(CallerSearchTest, OpeningAgainWhileOpenReplacesTheHandles)
{
    // As the status bar does after the dialog switched caller search off with the file open.
    ScriptedBoxesScope boxes;
    // SetUp has opened the file already. The second open must not be stopped by this program's own
    // hold, and the search below shows that the new handles work.
    OpenCallerDatabase();
    EXPECT_TRUE(CallerDbOpen());
    EXPECT_TRUE(boxes.boxes().asked.empty());
    type(QStringLiteral("joh"));
    EXPECT_EQ(slip.caller.text(), "John Smith");
}

// The index puts a name with an accent after the plain names of the same letters, so the first
// name at or after the typed text need not be the first that begins with it.
TEST(CallerSearchOrder, CompletesTheFirstNameThatBeginsWithTheTypedAccents)
{
    auto names = [](std::initializer_list<const char *> list) {
        std::vector<StoredCaller> callers;
        for (const char *name : list)
            callers.push_back({QString::fromUtf8(name), QStringLiteral("Co"), QStringLiteral("555")});
        return callers;
    };
    std::vector<StoredCaller> manyPlain;
    // The numbers are padded to three digits, "Asa 000" to "Asa 499", so all 500 names sort before
    // "Åsa Zorn" and the search has to pass each of them.
    for (int i = 0; i < 500; ++i)
        manyPlain.push_back({QStringLiteral("Asa %1").arg(i, 3, 10, QLatin1Char('0')), QString(), QString()});
    manyPlain.push_back({QString::fromUtf8("Åsa Zorn"), QStringLiteral("Zorn AB"), QString()});
    manyPlain.push_back({QStringLiteral("Asb"), QString(), QString()});

    struct Row {
        const char *shows;
        std::vector<StoredCaller> callers;
        const char *typed;
        const char *completed;   // null: nothing completes
    };
    // For "åsa" the seek stops at "Asa Adams", which has the same letters but not the accent, and
    // the search walks on to "Åsa Berg". Case is ignored on the way, the accent is not: "ÅSA"
    // finds the same name. Where no name has the accent, nothing completes and the typed text
    // stays.
    const Row rows[] = {
        {"an accented first letter passes the plain name before it", names({"Asa Adams", "Åsa Berg"}), "åsa",
         "Åsa Berg"},
        {"an accent further on", names({"Lee John", "Lee Jörg", "Lee Jorge"}), "Lee Jö", "Lee Jörg"},
        {"the plain prefix still finds the plain name first", names({"Asa Adams", "Åsa Berg"}), "asa", "Asa Adams"},
        {"capitals of an accented letter", names({"Asa Adams", "Åsa Berg"}), "ÅSA", "Åsa Berg"},
        {"many plain names before the accented one", manyPlain, "åsa", "Åsa Zorn"},
        {"no name with the accent among the plain ones", names({"Asa Adams", "Asb", "Åsc"}), "åsa", nullptr},
        {"the walk ends at the last name", names({"Asa Adams", "Asa Berg"}), "åsa", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        DataFolder folder;
        ASSERT_TRUE(MakeCallerFile(folder.file(QStringLiteral("rgwell.mdb")), row.callers));
        Settings::shared().SetCallerEnabled(true);
        ScriptedBoxesScope boxes;
        OpenCallerDatabase();
        ASSERT_TRUE(CallerDbOpen());
        Slip slip;
        const QString typed = QString::fromUtf8(row.typed);
        EXPECT_EQ(slip.type(typed), row.completed != nullptr);
        EXPECT_EQ(slip.caller.text(), row.completed ? QString::fromUtf8(row.completed) : typed);
        if (row.completed) {
            // Names within a row are all different, so the completed name leads to one stored
            // caller.
            const auto stored = std::find_if(row.callers.begin(), row.callers.end(),
                                             [&](const StoredCaller &c) { return c.name == slip.caller.text(); });
            ASSERT_NE(stored, row.callers.end());
            // Telling in the row with many names: the plain ones have no company, while "Åsa Zorn"
            // has "Zorn AB".
            EXPECT_EQ(slip.company.text(), stored->company) << "the fill is the completed caller's";
            EXPECT_EQ(slip.caller.selectedText(), slip.caller.text().mid(typed.size()));
        }
        EXPECT_TRUE(boxes.boxes().asked.empty());
        // Closed while the row's folder still exists, and before the next row names another file.
        CloseCallerDatabase();
    }
}

// A file that cannot be used gives its box, switches caller search off and keeps the file's name.
TEST(CallerFileOpening, AFileThatCannotBeUsedSwitchesCallerSearchOff)
{
    DataFolder folder;
    const QString good = folder.file(QStringLiteral("rgwell.mdb"));
    ASSERT_TRUE(MakeCallerFile(good, Office()));
    QDir().mkpath(folder.file(QStringLiteral("locked")));
    const QString inLockedFolder = folder.file(QStringLiteral("locked/rgwell.mdb"));
    // Made while the folder can still be written to; the loop below takes that permission away.
    ASSERT_TRUE(MakeCallerFile(inLockedFolder, Office()));
    const QString newInLockedFolder = folder.file(QStringLiteral("locked/new.mdb"));
    const QString garbage = folder.file(QStringLiteral("notes.mdb"));
    // The file needs real content, because SQLite takes an empty file for a new, empty database.
    WriteBytes(garbage, QByteArray("These are my notes, not a database.\n").repeated(100));
    const QString otherDatabase = folder.file(QStringLiteral("msglog.mdb"));
    // A sound database without a Caller table, so the refusal is about the table and not about the
    // format.
    ASSERT_TRUE(CreateLogDatabase(otherDatabase));
    const QString readOnly = folder.file(QStringLiteral("readonly.mdb"));
    ASSERT_TRUE(MakeCallerFile(readOnly, Office()));
    const QString pipe = folder.file(QStringLiteral("pipe.mdb"));
    // Opening a pipe to read can block until someone writes to it, so a pipe must be recognized
    // before it is opened as a file, or the test would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    const QString opening = QStringLiteral("Err Opening Caller Database.\r\n");
    struct Row {
        const char *shows;
        QString path;
        std::deque<int> answers;
        std::vector<AskedBox> boxes;
        bool opens;
    };
    // The order of the two rows on new.mdb matters: the first answers No and must leave no file
    // behind, or the second would not be asked. Where making the file fails, two boxes come in
    // turn: the question, then the engine's reason, which lacks the opening line that an existing
    // file's error has.
    const Row rows[] = {
        {"a file that is there opens", good, {}, {}, true},
        {"a file that is not a database", garbage, {},
         {{opening + QStringLiteral("Unrecognized database format %1.").arg(Quoted(garbage)), 0, Title}}, false},
        {"a pipe", pipe, {},
         {{opening + QStringLiteral("Couldn't use %1; it is not a plain file (a folder, a pipe or a device).").arg(Quoted(pipe)), 0, Title}},
         false},
        {"a database without callers", otherDatabase, {},
         {{opening + QStringLiteral("The database engine cannot find the input table or query 'Caller'. Make sure it "
                                    "exists and that its name is spelled correctly."),
           0, Title}},
         false},
        {"a file that may not be written", readOnly, {},
         {{opening + QStringLiteral("Cannot update. Database or object is read-only."), 0, Title}}, false},
        {"a file in a folder that cannot be written, where its journal would go", inLockedFolder, {},
         {{opening + QStringLiteral("Cannot update. Database or object is read-only."), 0, Title}}, false},
        {"a missing file the user will not have made", folder.file(QStringLiteral("new.mdb")), {MsgBoxAnswer::No},
         {{NotFound, YesNoQuestion, QStringLiteral("Data Access Error")}}, false},
        {"a missing file made at the user's word", folder.file(QStringLiteral("new.mdb")), {MsgBoxAnswer::Yes},
         {{NotFound, YesNoQuestion, QStringLiteral("Data Access Error")}}, true},
        {"a missing file in a folder that cannot be written", newInLockedFolder, {MsgBoxAnswer::Yes},
         {{NotFound, YesNoQuestion, QStringLiteral("Data Access Error")},
          {QStringLiteral("The database engine cannot open the file %1. You may not have permission to write there.")
               .arg(Quoted(newInLockedFolder)),
           0, Title}},
         false},
        {"a missing file in a folder that is not there", folder.file(QStringLiteral("gone/rgwell.mdb")),
         {MsgBoxAnswer::Yes},
         {{NotFound, YesNoQuestion, QStringLiteral("Data Access Error")},
          {QStringLiteral("%1 isn't a valid path. Make sure that the path name is spelled correctly and that you are "
                          "connected to the server on which the file resides.")
               .arg(Quoted(folder.file(QStringLiteral("gone/rgwell.mdb")))),
           0, Title}},
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        PermissionsHold permissions;
        // Where file permissions do not bind, as for root, the rows on files and folders that
        // cannot be written would open and prove nothing.
        ASSERT_TRUE(permissions.active());
        // Read and execute let the files inside be found and read, but without write permission
        // neither a new database nor a journal can be created there.
        QFile::setPermissions(folder.file(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        Settings::shared().SetCallerMDB(row.path);
        // Needed for each row, as a row that fails to open leaves caller search switched off.
        Settings::shared().SetCallerEnabled(true);
        ScriptedBoxesScope boxes;
        boxes.boxes().answers = row.answers;
        OpenCallerDatabase();
        EXPECT_EQ(boxes.boxes().asked, row.boxes);
        EXPECT_EQ(CallerDbOpen(), row.opens);
        EXPECT_EQ(Settings::shared().CallerEnabled(), row.opens);
        EXPECT_EQ(Settings::shared().CallerMDB(), row.path) << "the file's name is kept";
        // Also runs after rows where nothing was opened, so closing has to accept that.
        CloseCallerDatabase();
    }
}

TEST(CallerFileOpening, AFileAnotherProgramHoldsSwitchesCallerSearchOff)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("rgwell.mdb"));
    ASSERT_TRUE(MakeCallerFile(path, Office()));
    Settings::shared().SetCallerEnabled(true);
    QProcess holder;
    holder.start(QStringLiteral(JETOPEN_HELPER), {path, QStringLiteral("exclusive"), QStringLiteral("hold")});
    // The helper must have reported that it holds the file before this program tries, or the two
    // would race for it.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("opened"));

    ScriptedBoxesScope boxes;
    OpenCallerDatabase();
    const std::vector<AskedBox> expected{
        {QStringLiteral("Err Opening Caller Database.\r\nCouldn't use %1; file already in use.").arg(Quoted(path)), 0,
         Title}};
    EXPECT_EQ(boxes.boxes().asked, expected);
    EXPECT_FALSE(CallerDbOpen());
    EXPECT_FALSE(Settings::shared().CallerEnabled());
    EXPECT_EQ(Settings::shared().CallerMDB(), path);

    // The helper holds the file until its standard input ends. Waiting for it to finish makes sure
    // the file is free before the next try.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    boxes.boxes().asked.clear();
    // The failed open switched caller search off, and the test does not switch it on again:
    // opening does not depend on that setting.
    OpenCallerDatabase();
    EXPECT_TRUE(CallerDbOpen()) << "free again, the file opens";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
