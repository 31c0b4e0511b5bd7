// The engine's rules that the layer keeps over SQLite: text sizes, zero-length texts, case-blind
// order and uniqueness, numbering, date-times, and exclusive and shared opening.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "data/jet/dbengine.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

// Field names that the tests hand to SetValue and Value; Name also serves as the first column of
// the Calls table in the two-field test.
const QString Name = QStringLiteral("Name");
const QString Company = QStringLiteral("Company");
const QString Phone = QStringLiteral("Phone");

// Gives a test its own caller file, held open exclusively, with six callers. In index order they
// are Åsa Berg, John Smith, Jones, Karen Lee, Ölund, Zeta, and the seek and walk tests below take
// their expected results from that order, so a caller added here changes them.
class CallerFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("rgwell.mdb"));
        // CreateCallerDatabase takes no path, so the shared settings must name this folder's file
        // before it is called.
        Settings::shared().SetCallerMDB(path);
        // A failed assertion here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on an unopened file.
        ASSERT_TRUE(CreateCallerDatabase());
        db = DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
        callers = db.OpenRecordset(QStringLiteral("Caller"));
        // Seek works through the current index; without one it raises NoCurrentIndex, as the
        // misuse test further down shows.
        callers.SetIndex(QStringLiteral("PrimaryKey"));
        // Åsa Berg is added last yet sorts first, so a walk in the order of adding would not pass
        // for one in index order.
        for (const char *name : {"John Smith", "Jones", "Karen Lee", "Ölund", "Zeta", "Åsa Berg"})
            add(QString::fromUtf8(name), QStringLiteral("Acme"), QStringLiteral("555-1234"));
    }

    // Lets a JetError from SetValue or Update pass to the caller, who then has to cancel the
    // record that was begun.
    void add(const QString &name, const QString &company, const QString &phone)
    {
        callers.AddNew();
        callers.SetValue(Name, name);
        callers.SetValue(Company, company);
        callers.SetValue(Phone, phone);
        callers.Update();
    }

    // Members are destroyed in reverse order, so the recordset and the database go before the
    // folder that holds their file. Keep the folder declared first.
    DataFolder folder;
    QString path;
    Database db;
    Recordset callers;
};

// The error number an action raises, 0 when it raises none.
int ErrorOf(const std::function<void()> &action)
{
    // Catches JetError alone; an exception of another kind goes on to GoogleTest and fails the
    // test instead of being taken for an engine error.
    try {
        action();
        return 0;
    } catch (const JetError &error) {
        return int(error.number());
    }
}

// The rows share one file and run in order, and a row with error 0 leaves its record behind. A new
// row's name must therefore differ, ignoring case, from the six callers and from the names saved
// by earlier rows, unless a duplicate is what it tests.
TEST_F(CallerFile, KeepsTheEngineRulesOnWrites)
{
    struct Case {
        const char *what;
        QString name;
        QString company;
        int error;
    };
    // Company holds 75 characters and Name 50, counted in UTF-16 units: 25 emoji make 25 x 2 = 50
    // and fit, 26 make 52 and do not. The long NUL row has 1 + 1 + 100 = 102 characters; a count
    // that stopped at the NUL would see one and let it in.
    const QList<Case> cases = {
        {"a company of its full size is kept", QStringLiteral("Full Size"), QString(75, QLatin1Char('c')), 0},
        {"a company one longer than its size fails", QStringLiteral("Too Long"), QString(76, QLatin1Char('c')), JetErrorNumber::FieldTooSmall},
        {"an 80-character company fails", QStringLiteral("Eighty"), QString(80, QLatin1Char('c')), JetErrorNumber::FieldTooSmall},
        {"a name longer than 50 fails", QString(51, QLatin1Char('n')), QStringLiteral("Acme"), JetErrorNumber::FieldTooSmall},
        {"a zero-length company is allowed", QStringLiteral("No Company"), QStringLiteral(""), 0},
        {"a zero-length name is refused", QStringLiteral(""), QStringLiteral("Acme"), JetErrorNumber::ZeroLength},
        {"a name differing only in case is the same caller", QStringLiteral("JOHN SMITH"), QStringLiteral("Acme"), JetErrorNumber::DuplicateValue},
        {"... also in letters beyond ASCII", QString::fromUtf8("åSA bERG"), QStringLiteral("Acme"), JetErrorNumber::DuplicateValue},
        {"... and in ASCII-only names", QStringLiteral("jones"), QStringLiteral("Acme"), JetErrorNumber::DuplicateValue},
        {"25 emoji fill a name of 50, two 16-bit characters each", QString::fromUtf8("😀").repeated(25), QStringLiteral("Acme"), 0},
        {"26 emoji are too many for it", QString::fromUtf8("😀").repeated(26), QStringLiteral("Acme"), JetErrorNumber::FieldTooSmall},
        {"a NUL counts as a character", QStringLiteral("Nul"), QStringLiteral("A") + QChar(0) + QString(100, QLatin1Char('c')), JetErrorNumber::FieldTooSmall},
        {"and is kept with what follows it", QStringLiteral("Nul Kept"), QStringLiteral("A") + QChar(0) + QStringLiteral("B"), 0},
        {"a name differing in a letter is a new caller", QStringLiteral("John Smyth"), QStringLiteral("Acme"), 0},
        {"an accent makes a different name", QString::fromUtf8("Jonés"), QStringLiteral("Acme"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf([&] { add(c.name, c.company, QStringLiteral("1")); }), c.error);
        // Drops the record that a refused write left begun, so that the next row starts afresh. It
        // also runs after a successful Update, so it must not raise when nothing is pending.
        callers.CancelUpdate();
        callers.Seek(QStringLiteral("="), c.name);
        // A refused name must not be in the file, except after DuplicateValue, where the seek
        // finds the earlier caller: JOHN SMITH is refused, yet seeking it lands on John Smith.
        EXPECT_EQ(callers.NoMatch(), c.error != 0 && c.error != JetErrorNumber::DuplicateValue);
        if (c.error == 0) {
            // Compares the whole stored text, so the three characters of A, NUL, B must come back
            // uncut and a zero-length company must come back empty.
            EXPECT_EQ(callers.Value(Company).toString(), c.company);
        }
    }
}

TEST_F(CallerFile, ErrorsCarryTheEnginesDescription)
{
    callers.AddNew();
    // Both calls stand outside the try: SetValue has to take a null and an empty text without
    // raising, and the refusal has to come from Update.
    callers.SetValue(Name, QString());
    callers.SetValue(Name, QStringLiteral(""));
    try {
        callers.Update();
        FAIL() << "a zero-length name was saved";
    } catch (const JetError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Field 'Name' cannot be a zero-length string."));
    }
    // Follows a refused Update with no CancelUpdate between them, so AddNew must be able to start
    // a new record from that state.
    callers.AddNew();
    callers.SetValue(Name, QStringLiteral("Ann"));
    // 80 characters exceed the 75 allowed, but the length too is checked at Update: an error
    // raised here would escape the try below.
    callers.SetValue(Company, QString(80, QLatin1Char('x')));
    try {
        callers.Update();
        FAIL() << "an 80-character company was saved";
    } catch (const JetError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("The field is too small to accept the amount of data you attempted to add. Try inserting or pasting less data."));
    }
}

TEST_F(CallerFile, SeeksInTheGeneralOrderIgnoringCase)
{
    struct Case {
        const char *what;
        const char *comparison;
        QString key;
        QString found;   // empty: NoMatch
    };
    // The keys are compared letter by letter without case. For jon, John Smith comes before it (h
    // before n), so >= passes him and lands on Jones; joz lies after Jones, so the next name is
    // Karen Lee. Ölund sorts as if spelled with a plain O, and ok comes before ol, so ok lands
    // there.
    const QList<Case> cases = {
        {"jon finds Jones before John Smith is passed", ">=", QStringLiteral("jon"), QStringLiteral("Jones")},
        {"joh finds John Smith", ">=", QStringLiteral("joh"), QStringLiteral("John Smith")},
        {"typed in capitals", ">=", QStringLiteral("JOH"), QStringLiteral("John Smith")},
        {"joz goes on to the next name", ">=", QStringLiteral("joz"), QStringLiteral("Karen Lee")},
        {"an accented letter sorts beside its plain one", ">=", QStringLiteral("ok"), QString::fromUtf8("Ölund")},
        {"the first name of all", ">=", QStringLiteral("a"), QString::fromUtf8("Åsa Berg")},
        {"past the last name", ">=", QStringLiteral("zzz"), QString()},
        {"= ignores case", "=", QStringLiteral("JOHN SMITH"), QStringLiteral("John Smith")},
        {"= ignores case beyond ASCII", "=", QString::fromUtf8("ölund"), QString::fromUtf8("Ölund")},
        {"= needs the whole name", "=", QStringLiteral("John"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        callers.Seek(QLatin1String(c.comparison), c.key);
        // An empty found stands for the expected NoMatch, and the name is then not read, since a
        // seek that fails leaves no record to read it from.
        EXPECT_EQ(callers.NoMatch(), c.found.isEmpty());
        if (!c.found.isEmpty()) {
            EXPECT_EQ(callers.Value(Name).toString(), c.found);
        }
    }
}

TEST_F(CallerFile, MovesOnInIndexOrderFromASeek)
{
    // No name sorts before a, so the walk starts at the first record, Åsa Berg, which is put in
    // the list before the loop moves on.
    callers.Seek(QStringLiteral(">="), QStringLiteral("a"));
    QStringList walked = {callers.Value(Name).toString()};
    for (callers.MoveNext(); !callers.Eof(); callers.MoveNext()) {
        walked << callers.Value(Name).toString();
        if (walked.size() == 3) {
            // A write in the middle of the walk: the next move goes on from the edited record.
            callers.Edit();
            // Phone is no part of the order being walked, so the edited record, Jones, keeps its
            // place and the next move must reach Karen Lee, neither repeating Jones nor starting
            // again.
            callers.SetValue(Phone, QStringLiteral("555-0000"));
            callers.Update();
        }
    }
    EXPECT_EQ(walked, QStringList({QString::fromUtf8("Åsa Berg"), QStringLiteral("John Smith"), QStringLiteral("Jones"),
                                   QStringLiteral("Karen Lee"), QString::fromUtf8("Ölund"), QStringLiteral("Zeta")}));
    EXPECT_EQ(ErrorOf([&] { callers.Value(Name); }), JetErrorNumber::NoCurrentRecord) << "past the last there is no current record";
    // Moving on from the end is an error too, so a loop has to test Eof before it calls MoveNext
    // again.
    EXPECT_EQ(ErrorOf([&] { callers.MoveNext(); }), JetErrorNumber::NoCurrentRecord);

    // A new seek ends the old walk and starts where it lands.
    callers.Seek(QStringLiteral(">="), QStringLiteral("k"));
    // The walk above ended at Eof, and a successful seek has to clear that state.
    EXPECT_FALSE(callers.Eof());
    callers.MoveNext();
    // The seek for k landed on Karen Lee, so one move gives Ölund.
    EXPECT_EQ(callers.Value(Name).toString(), QString::fromUtf8("Ölund"));
    callers.Seek(QStringLiteral(">="), QStringLiteral("jon"));
    callers.MoveNext();
    EXPECT_EQ(callers.Value(Name).toString(), QStringLiteral("Karen Lee"));
    callers.Seek(QStringLiteral(">="), QStringLiteral("zz"));
    EXPECT_EQ(ErrorOf([&] { callers.MoveNext(); }), JetErrorNumber::NoCurrentRecord) << "a seek that found nothing";
}

TEST_F(CallerFile, AnEditKeepsTheStoredNameAndUpdatesInPlace)
{
    // Seeks in capitals on purpose: the key of the search must not replace the spelling stored in
    // the record, which is read back below as John Smith.
    callers.Seek(QStringLiteral("="), QStringLiteral("JOHN SMITH"));
    ASSERT_FALSE(callers.NoMatch());
    const Bookmark before = callers.GetBookmark();
    callers.Edit();
    callers.SetValue(Company, QStringLiteral("Widgets Inc"));
    callers.Update();
    // The same bookmark before and after shows that the edit changed the existing record and did
    // not replace it with a new one.
    EXPECT_EQ(callers.LastModified(), before);
    callers.Seek(QStringLiteral(">="), QStringLiteral("john"));
    EXPECT_EQ(callers.Value(Name).toString(), QStringLiteral("John Smith"));
    EXPECT_EQ(callers.Value(Company).toString(), QStringLiteral("Widgets Inc"));
}

TEST_F(CallerFile, IsRefusedToASecondOpenWhileHeldExclusively)
{
    // In this program, shared or exclusive.
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive); }), JetErrorNumber::FileInUse);
    // Leaving out dbOpenExclusive asks for a shared open, and the fixture's exclusive hold must
    // refuse that as well.
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(path); }), JetErrorNumber::FileInUse);
    // In another program.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("exclusive")}), QStringList{QStringLiteral("error 3045")});
    EXPECT_EQ(RunHelper(path, {QStringLiteral("shared")}), QStringList{QStringLiteral("error 3045")});
    // The holder goes on working, and once it closes the file the next one gets it.
    callers.Seek(QStringLiteral(">="), QStringLiteral("kar"));
    // Refused opens must not disturb the holder's own recordset, which still seeks and reads.
    EXPECT_EQ(callers.Value(Name).toString(), QStringLiteral("Karen Lee"));
    db.Close();
    // Closing the database also closes the recordsets opened from it.
    EXPECT_FALSE(callers.isOpen());
    EXPECT_EQ(RunHelper(path, {QStringLiteral("exclusive")}), QStringList{QStringLiteral("opened")});
}

TEST(CallerFileOpen, IsRefusedHereWhileAnotherProgramHoldsIt)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("rgwell.mdb"));
    Settings::shared().SetCallerMDB(path);
    ASSERT_TRUE(CreateCallerDatabase());
    QProcess holder;
    // With hold, the helper keeps the file open until its standard input ends, so the test decides
    // when the file is released.
    holder.start(QStringLiteral(JETOPEN_HELPER), {path, QStringLiteral("exclusive"), QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    // The helper prints this line only after its open has succeeded. Without waiting for it, the
    // open below could come first and get the file.
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("opened"));
    try {
        DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
        ADD_FAILURE() << "opened a file another program holds";
    } catch (const JetError &error) {
        EXPECT_EQ(error.number(), JetErrorNumber::FileInUse);
        EXPECT_EQ(error.description(), QStringLiteral("Couldn't use '%1'; file already in use.").arg(path));
    }
    // Ends the helper's standard input, which lets it close the database and exit. Waiting for the
    // exit below ensures the file is free before the last open.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive).isOpen());
}

// An index of two fields orders the records by both, and a seek with one key value lands on
// the first record of that order, as a walk from it goes on in that order.
TEST(TwoFieldIndex, SeeksAndWalksInTheOrderOfBothFields)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("calls.mdb"));
    Database db = DBEngine::Workspaces(0).CreateDatabase(path, QLatin1String(dbLangGeneral));
    TableDef table = db.CreateTableDef(QStringLiteral("Calls"));
    table.Fields.Append(table.CreateField(Name, JetType::Text, 50));
    table.Fields.Append(table.CreateField(QStringLiteral("Number"), JetType::Long));
    Index both = table.CreateIndex(QStringLiteral("NameNumber"));
    both.Fields.Append(both.CreateField(Name));
    both.Fields.Append(both.CreateField(QStringLiteral("Number")));
    // The index joins the table definition before the definition joins the database in the next
    // step.
    table.Indexes.Append(both);
    db.TableDefs().Append(table);
    db.Close();

    db = DBEngine::Workspaces(0).OpenDatabase(path);
    // The file was closed after its creation and opened again, so the index has to be found in the
    // file itself and not in the definition objects above.
    Recordset calls = db.OpenRecordset(QStringLiteral("Calls"));
    // Added so that the order of the records in the file is not the index's.
    const std::pair<const char *, QVariant> added[] = {
        {"Smith", 30}, {"smith", 10}, {"Smith", QVariant()}, {"Jones", 50}, {"Smith", 20}, {"Zeta", 5},
    };
    // The empty QVariant among the rows leaves that Smith with no Number, which must sort before
    // the numbers.
    for (const auto &[name, number] : added) {
        calls.AddNew();
        calls.SetValue(Name, QLatin1String(name));
        calls.SetValue(QStringLiteral("Number"), number);
        calls.Update();
    }
    calls.SetIndex(QStringLiteral("NameNumber"));
    // Shows the current record as name and number, with a dash for no value, as in "Smith -" or
    // "smith 10".
    const auto at = [&] {
        const QVariant number = calls.Value(QStringLiteral("Number"));
        return calls.Value(Name).toString() + QLatin1Char(' ') + (number.isNull() ? QStringLiteral("-") : number.toString());
    };
    // Moves before it reads, so the list begins after the current record. It leaves the recordset
    // at the end, and the next case has to seek again before it reads.
    const auto walk = [&] {
        QStringList rest;
        for (calls.MoveNext(); !calls.Eof(); calls.MoveNext())
            rest << at();
        return rest;
    };

    struct Case {
        const char *what;
        const char *comparison;
        const char *key;
        const char *found;
        QStringList after;
    };
    // The whole index order is Jones 50, Smith -, smith 10, Smith 20, Smith 30, Zeta 5. The
    // comparisons =, >= and > land on the first record that fits, while <= and < land on the last:
    // <= smith gives Smith 30. The walk goes forward in either case, so only Zeta 5 follows.
    const Case cases[] = {
        {"= lands on the lowest second field, no value first", "=", "SMITH", "Smith -", {"smith 10", "Smith 20", "Smith 30", "Zeta 5"}},
        {">= from before the name", ">=", "k", "Smith -", {"smith 10", "Smith 20", "Smith 30", "Zeta 5"}},
        {"> past the name before", ">", "jones", "Smith -", {"smith 10", "Smith 20", "Smith 30", "Zeta 5"}},
        {">= the first name of all", ">=", "a", "Jones 50", {"Smith -", "smith 10", "Smith 20", "Smith 30", "Zeta 5"}},
        {"<= lands on the highest second field", "<=", "smith", "Smith 30", {"Zeta 5"}},
        {"< from after the name", "<", "zeta", "Smith 30", {"Zeta 5"}},
        {"< the name goes back to the one before", "<", "smith", "Jones 50", {"Smith -", "smith 10", "Smith 20", "Smith 30", "Zeta 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        calls.Seek(QLatin1String(c.comparison), QLatin1String(c.key));
        // Stops the test here, because reading the current record after a failed seek would raise
        // an error.
        ASSERT_FALSE(calls.NoMatch());
        EXPECT_EQ(at(), QLatin1String(c.found));
        EXPECT_EQ(walk(), c.after);
    }
    db.Close();
}

// Gives a test its own empty log file. Unlike the caller file it is opened shared, so that tests
// can open it a second time, here or in the helper.
class LogFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("msglog.mdb"));
        ASSERT_TRUE(CreateLogDatabase(path));
        db = DBEngine::Workspaces(0).OpenDatabase(path);
        log = db.OpenRecordset(QStringLiteral("Messages"));
        log.SetIndex(QStringLiteral("PrimaryKey"));
    }

    // Saves a record and returns the ID the engine gave it, leaving that record current: the
    // bookmark of the last modified record is set before the ID is read. An invalid date-time, the
    // default, leaves DateSent unset.
    int addRecord(const QString &caller, const QDateTime &sent = {})
    {
        log.AddNew();
        log.SetValue(QStringLiteral("Caller"), caller);
        if (sent.isValid())
            log.SetValue(QStringLiteral("DateSent"), sent);
        log.Update();
        log.SetBookmark(log.LastModified());
        return log.Value(QStringLiteral("ID")).toInt();
    }

    DataFolder folder;
    QString path;
    Database db;
    Recordset log;
};

TEST_F(LogFile, NumbersNewRecordsAndMakesTheLastModifiedCurrent)
{
    EXPECT_EQ(addRecord(QStringLiteral("First")), 1);
    EXPECT_EQ(addRecord(QStringLiteral("Second")), 2);
    EXPECT_EQ(addRecord(QStringLiteral("Third")), 3);
    EXPECT_EQ(log.Value(QStringLiteral("Caller")).toString(), QStringLiteral("Third"));
    // addRecord does not set this field, so it must read as null and not as some default date.
    EXPECT_TRUE(log.Value(QStringLiteral("DateReceived")).isNull());

    log.Seek(QStringLiteral("="), 2);
    ASSERT_FALSE(log.NoMatch());
    log.Edit();
    log.SetValue(QStringLiteral("ReceiptAcknowledged"), 2);
    log.Update();
    // LastModified covers an edit as well as an added record, so this must lead back to record 2
    // and not to the newest, 3.
    log.SetBookmark(log.LastModified());
    EXPECT_EQ(log.Value(QStringLiteral("ID")).toInt(), 2);
    EXPECT_EQ(log.Value(QStringLiteral("ReceiptAcknowledged")).toInt(), 2);

    log.Seek(QStringLiteral("="), 7);
    EXPECT_TRUE(log.NoMatch());
    // The same assignment gives two errors depending on the state: with no record begun that is
    // what is reported, and only after AddNew does the refusal to write ID itself show.
    EXPECT_EQ(ErrorOf([&] { log.SetValue(QStringLiteral("ID"), 9); }), JetErrorNumber::UpdateWithoutAddNew);
    log.AddNew();
    EXPECT_EQ(ErrorOf([&] { log.SetValue(QStringLiteral("ID"), 9); }), JetErrorNumber::FieldNotUpdatable);
    log.CancelUpdate();
}

TEST_F(LogFile, RefusesValuesOfTheWrongType)
{
    struct Case {
        const char *what;
        const char *field;
        QVariant value;
        int error;
    };
    // A byte field takes 0 to 255, so the rows sit on both sides of each limit: 255 passes, 256
    // and -1 fail. The text 31/31/96 has no valid month whichever way it is read. A missing date
    // is allowed and is no conversion error.
    const QList<Case> cases = {
        {"a byte of 255", "ReceiptRequested", 255, 0},
        {"a byte of 256", "ReceiptRequested", 256, JetErrorNumber::ConversionError},
        {"a negative byte", "ReceiptAcknowledged", -1, JetErrorNumber::ConversionError},
        {"a word for a byte", "ReceiptRequested", QStringLiteral("yes"), JetErrorNumber::ConversionError},
        {"a date-time", "DateSent", QDateTime(QDate(1996, 3, 15), QTime(10, 30)), 0},
        {"a text that is no date", "DateSent", QStringLiteral("31/31/96"), JetErrorNumber::ConversionError},
        {"a missing date", "DateSent", QVariant(), 0},
        {"a note of 255", "Note", QString(255, QLatin1Char('n')), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        log.AddNew();
        // SetValue and Update share one action, so a row does not say which of the two has to
        // raise the error.
        EXPECT_EQ(ErrorOf([&] {
                      log.SetValue(QLatin1String(c.field), c.value);
                      log.Update();
                  }),
                  c.error);
        log.CancelUpdate();
    }
}

// The log's Action of a slip with no box ticked is a zero-length text, not a missing value.
TEST_F(LogFile, AnEmptyTextIsAZeroLengthTextAndOnlyNoValueIsNull)
{
    log.AddNew();
    log.SetValue(QStringLiteral("Caller"), QStringLiteral("Empty action"));
    // A null QString is stored as a zero-length text, just like the empty literal below it; only
    // the empty QVariant given to To becomes NULL.
    log.SetValue(QStringLiteral("Action"), QString());
    log.SetValue(QStringLiteral("Note"), QStringLiteral(""));
    log.SetValue(QStringLiteral("To"), QVariant());
    log.Update();
    // SQLite's quote() writes a zero-length text as '' and a missing value as NULL, which plain
    // output would not tell apart. To is an SQL keyword and needs the brackets.
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT quote(Action), quote(Note), quote([To]) FROM Messages")),
              QStringList{QStringLiteral("''|''|NULL")});
    log.SetBookmark(log.LastModified());
    EXPECT_FALSE(log.Value(QStringLiteral("Action")).isNull());
    EXPECT_EQ(log.Value(QStringLiteral("Action")).toString(), QString());
    EXPECT_TRUE(log.Value(QStringLiteral("To")).isNull());
}

TEST_F(LogFile, DateTimesSortAsDateTimes)
{
    // Text order would put 10/1/1996 before 9/30/1996 and 2001 before 1999's December.
    const QDateTime times[] = {QDateTime(QDate(1996, 9, 30), QTime(23, 59, 59)), QDateTime(QDate(2001, 1, 2), QTime(8, 0)),
                               QDateTime(QDate(1996, 10, 1), QTime(0, 0)), QDateTime(QDate(1999, 12, 31), QTime(12, 0))};
    // The caller's text carries the position in the array. By date the order is Call 0, Call 2,
    // Call 3, Call 1, which differs from the order of adding.
    for (int i = 0; i < 4; ++i)
        addRecord(QStringLiteral("Call %1").arg(i), times[i]);
    log.SetIndex(QStringLiteral("DateSent"));
    log.Seek(QStringLiteral(">="), QDateTime(QDate(1996, 10, 1), QTime(0, 0)));
    ASSERT_FALSE(log.NoMatch());
    EXPECT_EQ(log.Value(QStringLiteral("Caller")).toString(), QStringLiteral("Call 2"));
    EXPECT_EQ(log.Value(QStringLiteral("DateSent")).toDateTime(), times[2]);
    // The key equals the date of Call 2, so > must step past it to Call 3 and, below, < must step
    // back to Call 0.
    log.Seek(QStringLiteral(">"), times[2]);
    EXPECT_EQ(log.Value(QStringLiteral("Caller")).toString(), QStringLiteral("Call 3"));
    log.Seek(QStringLiteral("<"), times[2]);
    EXPECT_EQ(log.Value(QStringLiteral("Caller")).toString(), QStringLiteral("Call 0"));
    // Sorts with plain SQL, outside the layer, to show that the stored form of the dates sorts
    // correctly by itself.
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT Caller FROM Messages ORDER BY DateSent")),
              (QStringList{"Call 0", "Call 2", "Call 3", "Call 1"}));
}

TEST_F(LogFile, IsSharedWithAnotherConnectionAndAnotherProgram)
{
    addRecord(QStringLiteral("Here"));
    // A second connection in this program reads while the first writes.
    Database second = DBEngine::Workspaces(0).OpenDatabase(path);
    Recordset reader = second.OpenRecordset(QStringLiteral("Messages"));
    reader.SetIndex(QStringLiteral("PrimaryKey"));
    EXPECT_EQ(addRecord(QStringLiteral("Also here")), 2);
    // The reader was opened before record 2 was written, so finding it shows that a seek looks at
    // the file as it is now.
    reader.Seek(QStringLiteral("="), 2);
    ASSERT_FALSE(reader.NoMatch());
    EXPECT_EQ(reader.Value(QStringLiteral("Caller")).toString(), QStringLiteral("Also here"));

    // Another program writes while both stay open here.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("shared"), QStringLiteral("add")}),
              (QStringList{QStringLiteral("opened"), QStringLiteral("added 3")}));
    log.Seek(QStringLiteral("="), 3);
    ASSERT_FALSE(log.NoMatch());
    EXPECT_EQ(log.Value(QStringLiteral("Caller")).toString(), QStringLiteral("From the other program"));

    // And this program writes while another holds the file open.
    QProcess holder;
    holder.start(QStringLiteral(JETOPEN_HELPER), {path, QStringLiteral("shared"), QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    // The helper has number 3 from the step before, so this connection must carry on at 4 and not
    // from the last number it gave itself.
    EXPECT_EQ(addRecord(QStringLiteral("While held")), 4);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    DBEngine::Idle(dbFreeLocks);
}

// A shared open waits for another program's write as every other operation does, instead of
// failing as if the file were held: a failed log open would switch logging off.
TEST_F(LogFile, ASharedOpenWaitsForAnotherProgramsWrite)
{
    QProcess writer;
    // The helper opens the file shared and then holds SQLite's exclusive lock for 1500
    // milliseconds.
    writer.start(QStringLiteral(JETOPEN_HELPER), {path, QStringLiteral("shared"), QStringLiteral("write"), QStringLiteral("1500")});
    ASSERT_TRUE(writer.waitForReadyRead(10000));
    ASSERT_EQ(writer.readLine().trimmed(), QByteArray("opened"));
    // Both lines may arrive in one read. Checking for a buffered line first avoids waiting for
    // output that has already come.
    while (!writer.canReadLine())
        ASSERT_TRUE(writer.waitForReadyRead(10000));
    // Printed after BEGIN EXCLUSIVE has succeeded, so from here on the open below meets a lock
    // that is really held.
    ASSERT_EQ(writer.readLine().trimmed(), QByteArray("writing"));
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(path).Close(); }), 0);
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_TRUE(writer.readAll().contains("written"));
}

// An exclusive open is refused while the file is open anywhere else, even with no statement
// running; the other program's next read would otherwise wait and fail on the held lock.
TEST(LogFileOpen, AnExclusiveOpenIsRefusedWhileAnotherOpenExists)
{
    DataFolder folder;
    const QString path = folder.file(QStringLiteral("msglog.mdb"));
    ASSERT_TRUE(CreateLogDatabase(path));
    QProcess holder;
    holder.start(QStringLiteral(JETOPEN_HELPER), {path, QStringLiteral("shared"), QStringLiteral("hold")});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("opened"));
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive); }), JetErrorNumber::FileInUse);
    holder.closeWriteChannel();
    // The helper must be gone before the second half, or its hold would explain the refusal that
    // is expected there from this program's own open.
    ASSERT_TRUE(holder.waitForFinished(10000));

    // In this program too; once the other open is closed the file can be had.
    Database shared = DBEngine::Workspaces(0).OpenDatabase(path);
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive); }), JetErrorNumber::FileInUse);
    shared.Close();
    Database exclusive = DBEngine::Workspaces(0).OpenDatabase(path, dbOpenExclusive);
    EXPECT_TRUE(exclusive.isOpen());
    // The exclusive hold works the other way too: a shared open from another program is refused.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("shared")}), QStringList{QStringLiteral("error 3045")});
}

TEST_F(LogFile, MisusesGiveTheEnginesNumberAndWords)
{
    struct Case {
        const char *what;
        std::function<void()> action;
        int number;
        QString description;
    };
    // Left without SetIndex on purpose, for the row that seeks without an index.
    Recordset unindexed = db.OpenRecordset(QStringLiteral("Messages"));
    // The rows run in order on the same two recordsets. The row that closes unindexed must stay
    // after the one that seeks with it, or that seek would meet a closed recordset. The log has no
    // records, so the seek for 99 leaves no current record for Edit.
    const QList<Case> cases = {
        {"a workspace other than the default", [] { DBEngine::Workspaces(1); }, JetErrorNumber::ItemNotFound,
         QStringLiteral("Item not found in this collection.")},
        {"a field that is not there", [&] { log.AddNew(); log.SetValue(QStringLiteral("Nothing"), 1); },
         JetErrorNumber::ItemNotFound, QStringLiteral("Item not found in this collection.")},
        {"a seek without an index", [&] { unindexed.Seek(QStringLiteral("="), 1); }, JetErrorNumber::NoCurrentIndex,
         QStringLiteral("Operation invalid without a current index.")},
        {"an unknown comparison", [&] { log.Seek(QStringLiteral("<>"), 1); }, JetErrorNumber::InvalidArgument,
         QStringLiteral("Invalid argument.")},
        {"a key of the wrong type", [&] { log.Seek(QStringLiteral("="), QStringLiteral("one")); },
         JetErrorNumber::CriteriaMismatch, QStringLiteral("Data type mismatch in criteria expression.")},
        {"the record number", [&] { log.AddNew(); log.SetValue(QStringLiteral("ID"), 9); },
         JetErrorNumber::FieldNotUpdatable, QStringLiteral("Field can't be updated.")},
        {"an update with nothing begun", [&] { log.CancelUpdate(); log.Update(); },
         JetErrorNumber::UpdateWithoutAddNew, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")},
        {"an edit with no current record", [&] { log.Seek(QStringLiteral("="), 99); log.Edit(); },
         JetErrorNumber::NoCurrentRecord, QStringLiteral("No current record.")},
        {"a byte out of range", [&] { log.AddNew(); log.SetValue(QStringLiteral("ReceiptRequested"), 300); },
         JetErrorNumber::ConversionError, QStringLiteral("Data type conversion error.")},
        {"a closed recordset", [&] { unindexed.Close(); unindexed.FieldCount(); }, JetErrorNumber::ObjectInvalid,
         QStringLiteral("Object invalid or no longer set.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.action();
            ADD_FAILURE() << "no error";
        } catch (const JetError &error) {
            EXPECT_EQ(error.number(), c.number);
            EXPECT_EQ(error.description(), c.description);
        }
        // Several rows call AddNew and then fail; cancelling here keeps that begun record from
        // changing the error the next row gets.
        log.CancelUpdate();
    }
}

TEST(Opening, ReportsMissingAndForeignFiles)
{
    DataFolder folder;
    const QString missing = folder.file(QStringLiteral("none.mdb"));
    const QString text = folder.file(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of x are enough for a database page but lack the header that an SQLite file
    // begins with, so the format and not the size is refused.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(missing); }), JetErrorNumber::FileNotFound);
    // SQLite by default creates a file that is not there, so this checks that a failed open leaves
    // no empty database behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(0).OpenDatabase(text); }), JetErrorNumber::UnrecognizedFormat);
    EXPECT_EQ(ErrorOf([&] { DBEngine::Workspaces(1); }), JetErrorNumber::ItemNotFound);
}

// A pipe in place of a database would make an open wait for a writer for ever, and a device
// would be read without end: every open refuses what is not a plain file, at once.
TEST(Opening, RefusesAtOnceWhatIsNotAPlainFile)
{
    DataFolder folder;
    const auto made = [&](const char *name) { return folder.file(QLatin1String(name)); };
    const struct {
        const char *what;
        QString path;
        // Makes the object at the given path and tells whether it succeeded; it takes the path as
        // bytes because the system calls need it in the file system's encoding.
        std::function<bool(const QByteArray &)> make;
    } rows[] = {
        {"a pipe", made("pipe.mdb"), [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
        {"a folder", made("folder.mdb"), [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
        {"a link to a device", made("zero.mdb"), [](const QByteArray &path) { return ::symlink("/dev/zero", path.constData()) == 0; }},
        {"a socket", made("socket.mdb"),
         [](const QByteArray &path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             // Binding is what creates the socket's entry in the folder, and that entry stays
             // after the descriptor is closed, ready for the open to meet.
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.make(QFile::encodeName(row.path)));
        // In another program, so that an open that waits shows as one that never ends.
        for (const char *how : {"shared", "exclusive"})
            EXPECT_EQ(RunHelper(row.path, {QLatin1String(how)}), QStringList{QStringLiteral("error 3343")}) << how;
    }
    try {
        // Row 1 is the folder. Unlike the pipe it cannot make an open wait, so the description can
        // be checked within this program.
        DBEngine::Workspaces(0).OpenDatabase(rows[1].path);
        ADD_FAILURE() << "opened";
    } catch (const JetError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Couldn't use '%1'; it is not a plain file (a folder, a pipe or a device).").arg(rows[1].path));
    }
}

} // namespace
