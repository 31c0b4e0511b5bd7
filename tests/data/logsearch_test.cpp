// Finding in the message log: the index in the log file follows every write, whichever program
// makes it; a log made without the index gets it whole; the earlier calls from a caller.
#include <gtest/gtest.h>

#include "data/jet/connection.h"
#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/logsearch.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

// The time and company are the same in every slip, so the date alone decides the order of two
// slips, and a search for the company "acme" matches each slip whose company a test hasn't
// changed. logId isn't set here; a test that wants to write over a record has to fill it in first.
LogSlip Slip(const QString &date, const QString &caller, const QString &phone, const QString &note)
{
    LogSlip slip;
    slip.date = date;
    slip.time = QStringLiteral("9:00 AM");
    slip.to = QStringLiteral("Pat Quinn");
    slip.caller = caller;
    slip.company = QStringLiteral("Acme Tool Supply");
    slip.phone = phone;
    slip.note = note;
    return slip;
}

// The callers of the records the query finds, in the order the data control lists them.
QStringList Found(const QString &path, const FoundQuery &query)
{
    // Runs the query through the same data control the program uses, so what is tested is the
    // record source and its values together, with the order they give.
    DataControl control;
    control.SetDatabaseName(path);
    control.SetRecordSource(query.recordSource, query.values);
    control.Refresh();
    // The control loads its rows in portions, and rowCount() counts just those loaded so far.
    // Without this loop a longer result would be cut short without notice.
    while (control.canFetchMore({}))
        control.fetchMore({});
    QStringList callers;
    Recordset &record = control.GetRecordset();
    for (int row = 0; row < control.rowCount(); ++row) {
        // The rows and the recordset are separate: the bookmark of the row moves the recordset to
        // that record before its field is read.
        record.SetBookmark(control.BookmarkAt(row));
        callers << record.Value(QStringLiteral("Caller")).toString();
    }
    control.SetDatabaseName(QString());
    control.Refresh();
    return callers;
}

// Each of these four helpers fills one field and leaves the others at their defaults, so a match
// can come from that field alone.
LogSearch ByCaller(const QString &text) { return LogSearch{.caller = text}; }
LogSearch ByCompany(const QString &text) { return LogSearch{.company = text}; }
LogSearch ByPhone(const QString &text) { return LogSearch{.phone = text}; }
LogSearch ByNote(const QString &text) { return LogSearch{.note = text}; }

// Each test gets its own folder with a fresh, empty log. Writing goes through the path in the
// shared settings, as LogMessage takes none, while found() and expectIntact() open the file by
// path; SetUp gives both the same one.
class LogSearchIndex : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("msglog.mdb"));
        Settings::shared().SetMessageLog(path);
        Settings::shared().SetMessageLogEnabled(true);
        ASSERT_TRUE(CreateLogDatabase(path));
    }
    // Runs before the fixture's members are destroyed, so the log is closed while its folder is
    // still there.
    void TearDown() override { CloseLogDatabase(); }

    // Gives back the record's id, which the tests use as logId and as the key to seek. The error
    // text is dropped, so a write that fails shows only through this value or a later expectation.
    qint32 log(const LogSlip &slip)
    {
        QString errorText;
        return LogMessage(slip, errorText);
    }
    QStringList found(const LogSearch &search) const { return Found(path, FoundMessagesQuery(search)); }

    // The engine's own check that the text index holds what the records hold, word for word.
    void expectIntact() const
    {
        Database db = DBEngine::Workspaces(0).OpenDatabase(path);
        // Inserting this word into the column named after the table is a command to the full-text
        // engine and adds no row. A failed check is an error of the statement, hence the test for
        // no exception. Texts and phone numbers are in two tables, so each is checked.
        EXPECT_NO_THROW(db.connection()->exec("INSERT INTO LogText(LogText) VALUES ('integrity-check')"));
        EXPECT_NO_THROW(db.connection()->exec("INSERT INTO LogPhone(LogPhone) VALUES ('integrity-check')"));
        db.Close();
    }

    DataFolder folder;
    QString path;
    ScriptedBoxesScope scope;
};

TEST_F(LogSearchIndex, ALogMadeWithoutTheIndexGetsItFromItsRecords)
{
    log(Slip(QStringLiteral("1/5/26"), QStringLiteral("Dana Ruiz"), QStringLiteral("555-0142"), QStringLiteral("Needs the quote")));
    log(Slip(QStringLiteral("1/6/26"), QStringLiteral("Lee Chan"), QStringLiteral("(555) 0199"), QStringLiteral("About the invoice")));
    CloseLogDatabase();
    // Making a log and writing to it doesn't add the index; that takes the call below.
    EXPECT_FALSE(HasLogSearchIndex(path));

    AddLogSearchIndex(path);
    EXPECT_TRUE(HasLogSearchIndex(path));
    EXPECT_EQ(found(ByCaller(QStringLiteral("dana"))), QStringList{QStringLiteral("Dana Ruiz")});
    // Only the digits count: "555 01 99" and "(555) 0199" both come to 5550199.
    EXPECT_EQ(found(ByPhone(QStringLiteral("555 01 99"))), QStringList{QStringLiteral("Lee Chan")});
    EXPECT_EQ(found(ByNote(QStringLiteral("invoice"))), QStringList{QStringLiteral("Lee Chan")});
    expectIntact();
    // A second time finds it made and changes nothing.
    AddLogSearchIndex(path);
    // Both slips carry this company, so the list also shows the newest call first, 1/6 before 1/5,
    // and each record once after the second call.
    EXPECT_EQ(found(ByCompany(QStringLiteral("acme"))), (QStringList{QStringLiteral("Lee Chan"), QStringLiteral("Dana Ruiz")}));
}

TEST_F(LogSearchIndex, EveryWriteOfTheLogKeepsTheIndexInStep)
{
    AddLogSearchIndex(path);
    LogSlip dana = Slip(QStringLiteral("1/5/26"), QStringLiteral("Dana Ruiz"), QStringLiteral("555-0142"), QStringLiteral("Needs the quote"));
    // With the id kept in the slip, the next log(dana) changes this record and does not add
    // another.
    dana.logId = QString::number(log(dana));
    const qint32 lee = log(Slip(QStringLiteral("1/6/26"), QStringLiteral("Lee Chan"), QStringLiteral("(555) 0199"), QStringLiteral("About the invoice")));
    EXPECT_EQ(found(ByNote(QStringLiteral("invoice"))), QStringList{QStringLiteral("Lee Chan")});
    EXPECT_EQ(found(ByPhone(QStringLiteral("5550142"))), QStringList{QStringLiteral("Dana Ruiz")});
    expectIntact();

    // The same call written again changes its record: the old texts are no longer found.
    dana.company = QStringLiteral("Globex");
    dana.phone = QStringLiteral("555-7777");
    dana.note = QStringLiteral("Wants the order");
    ASSERT_EQ(QString::number(log(dana)), dana.logId);
    EXPECT_EQ(found(ByCompany(QStringLiteral("globex"))), QStringList{QStringLiteral("Dana Ruiz")});
    // Lee's record keeps the old company, so the rewrite must take out the words of Dana's record
    // alone.
    EXPECT_EQ(found(ByCompany(QStringLiteral("acme"))), QStringList{QStringLiteral("Lee Chan")});
    EXPECT_TRUE(found(ByNote(QStringLiteral("quote"))).isEmpty());
    EXPECT_TRUE(found(ByPhone(QStringLiteral("5550142"))).isEmpty());
    EXPECT_EQ(found(ByPhone(QStringLiteral("5557777"))), QStringList{QStringLiteral("Dana Ruiz")});
    expectIntact();

    // A change of the receipt status leaves the texts as they were.
    ASSERT_TRUE(IgnoreReceipt(QString::number(lee)));
    EXPECT_EQ(found(ByNote(QStringLiteral("invoice"))), QStringList{QStringLiteral("Lee Chan")});

    // A record deleted is found no more.
    CloseLogDatabase();
    {
        Database db = DBEngine::Workspaces(0).OpenDatabase(path);
        Recordset table = db.OpenRecordset(QStringLiteral("Messages"));
        table.SetIndex(QStringLiteral("PrimaryKey"));
        // Delete works on the current record, so the seek by id must have found one; the assertion
        // below stops the test otherwise.
        table.Seek(QStringLiteral("="), lee);
        ASSERT_FALSE(table.NoMatch());
        table.Delete();
        table.Close();
        db.Close();
    }
    EXPECT_TRUE(found(ByNote(QStringLiteral("invoice"))).isEmpty());
    EXPECT_TRUE(found(ByPhone(QStringLiteral("5550199"))).isEmpty());
    expectIntact();

    // Another program writing the file through its own code, knowing nothing of the index.
    EXPECT_EQ(RunHelper(path, {QStringLiteral("shared"), QStringLiteral("add")}).value(1).left(6), QStringLiteral("added "));
    // AddLogSearchIndex isn't called again after the helper's write. The triggers are stored in
    // the database file, so they run in whichever program writes the record.
    EXPECT_EQ(found(ByCaller(QStringLiteral("other program"))), QStringList{QStringLiteral("From the other program")});
    expectIntact();
}

TEST_F(LogSearchIndex, PartOfAnIndexIsMadeAnewWhole)
{
    AddLogSearchIndex(path);
    {
        Database db = DBEngine::Workspaces(0).OpenDatabase(path);
        // The index tables stay, but new records no longer reach them. The slip logged next is
        // therefore missing from the index until it is built again from the records.
        db.connection()->exec("DROP TRIGGER LogSearchAdd");
        db.Close();
    }
    log(Slip(QStringLiteral("1/5/26"), QStringLiteral("Dana Ruiz"), QStringLiteral("555-0142"), QStringLiteral("Needs the quote")));
    EXPECT_FALSE(HasLogSearchIndex(path));
    AddLogSearchIndex(path);
    EXPECT_TRUE(HasLogSearchIndex(path));
    EXPECT_EQ(found(ByNote(QStringLiteral("quote"))), QStringList{QStringLiteral("Dana Ruiz")});
    // Finding this second slip shows that the trigger is back as well, not just that the old
    // records were read in.
    log(Slip(QStringLiteral("1/6/26"), QStringLiteral("Lee Chan"), QStringLiteral("555-0199"), QStringLiteral("Needs the quote too")));
    EXPECT_EQ(found(ByNote(QStringLiteral("quote"))), (QStringList{QStringLiteral("Lee Chan"), QStringLiteral("Dana Ruiz")}));
    expectIntact();
}

TEST_F(LogSearchIndex, EarlierCallsAreThoseOfTheSameNameOrNumberBeforeTheCall)
{
    const QString number = QStringLiteral("555-0142");
    const qint32 first = log(Slip(QStringLiteral("1/5/26"), QStringLiteral("Dana Ruiz"), number, {}));
    log(Slip(QStringLiteral("1/6/26"), QStringLiteral("DANA RUIZ"), {}, {}));
    // The digits are 15550142, which must match 5550142 once the country code 1 is left out.
    log(Slip(QStringLiteral("1/7/26"), QStringLiteral("Front desk"), QStringLiteral("+1 (555) 014-2"), {}));
    log(Slip(QStringLiteral("1/7/26"), QStringLiteral("Lee Chan"), QStringLiteral("555-0199"), {}));
    const qint32 shown = log(Slip(QStringLiteral("1/8/26"), QStringLiteral("Dana Ruiz"), number, {}));
    log(Slip(QStringLiteral("1/9/26"), QStringLiteral("Dana Ruiz"), number, {}));
    // The same moment as the slip "1/8/26" at "9:00 AM" logged above, so the call of 1/9 falls
    // after it.
    const QDateTime shownDate(QDate(2026, 1, 8), QTime(9, 0), Qt::UTC);

    // The history holds the name, the number, the moment to look before and the id of the record
    // to leave out.
    struct Case {
        const char *what;
        CallerHistory history;
        QStringList callers;   // newest first
    };
    // In the first case 1/7 matches by number, 1/6 by name and 1/5 by both, yet is listed once.
    // Without a date the call of 1/9 comes in too, and only the id keeps out the shown record. In
    // the last case the record of 1/6, which has no number, must not match an empty number.
    const Case cases[] = {
        {"the name in any case, or the number with a country code and other punctuation",
         {QStringLiteral("Dana Ruiz"), number, shownDate, shown},
         {QStringLiteral("Front desk"), QStringLiteral("DANA RUIZ"), QStringLiteral("Dana Ruiz")}},
        {"the number alone", {QStringLiteral("Someone"), number, shownDate, shown},
         {QStringLiteral("Front desk"), QStringLiteral("Dana Ruiz")}},
        {"the name alone", {QStringLiteral("dana ruiz"), {}, shownDate, shown},
         {QStringLiteral("DANA RUIZ"), QStringLiteral("Dana Ruiz")}},
        {"a short number tells no caller", {QStringLiteral("Someone"), QStringLiteral("0142"), shownDate, 0}, {}},
        {"before the first call", {QStringLiteral("Dana Ruiz"), number, QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC), first}, {}},
        {"no date: all but the record itself", {QStringLiteral("Dana Ruiz"), {}, {}, shown},
         {QStringLiteral("Dana Ruiz"), QStringLiteral("DANA RUIZ"), QStringLiteral("Dana Ruiz")}},
        {"no name and no number", {{}, {}, shownDate, 0}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The count and the list come from separate functions and must agree for the same history.
        EXPECT_EQ(EarlierCalls(path, c.history), c.callers.size());
        EXPECT_EQ(Found(path, EarlierCallsQuery(c.history)), c.callers);
    }
}

} // namespace
