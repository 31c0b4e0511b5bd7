// The message log: writing the slip into it, opening the file, dates without a zone, and the
// receipt status of its records.
#include <gtest/gtest.h>

#include <QFile>

#include <ctime>
#include <sys/stat.h>
#include <functional>

#include "data/datevalue.h"
#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

// The columns of one record as the sqlite3 command shows them.
const QString RecordColumns = QStringLiteral(
    "SELECT ID, quote(DateSent), quote(DateReceived), quote(\"To\"), quote(Caller), quote(Company), "
    "quote(Phone), quote(replace(replace(Note, char(13), '\\r'), char(10), '\\n')), quote(Action), quote(Sender), ReceiptRequested, ReceiptAcknowledged "
    "FROM Messages ORDER BY ID");

// Most tests start from this slip, and the expected rows, Note and Sent repeat its values, so a
// change to a text here has to be followed there.
LogSlip Slip()
{
    LogSlip slip;
    slip.date = QStringLiteral("5/14/96");
    slip.time = QStringLiteral("2:35 PM");
    slip.to = QStringLiteral("Pat Quinn");
    slip.caller = QStringLiteral("Dana Ruiz");
    slip.company = QStringLiteral("Acme Tool Supply");
    slip.phone = QStringLiteral("555-0142");
    // RecordColumns spells the line break out as \r\n so that a record stays on one line of
    // output; Note holds the text in that spelled-out form.
    slip.note = QStringLiteral("Needs the quote\r\nbefore Friday.");
    // The Action column lists the numbers of the set bits in rising order, so this slip is stored
    // as 025.
    slip.actions = std::bitset<10>(0b100101);   // 0, 2 and 5
    slip.receiptRequested = true;
    slip.receiptStatus = QStringLiteral("0");
    return slip;
}

// Builds the line that the sqlite3 command prints for one row of RecordColumns. The values must
// stand in the order of that query, joined by the command's column separator. DateReceived has no
// parameter: it is expected as NULL in each record.
QString Record(int id, const QString &date, const QString &to, const QString &caller, const QString &company,
               const QString &phone, const QString &note, const QString &action, const QString &sender,
               int requested, int acknowledged)
{
    // Follows SQL's quote(), which puts a text in apostrophes and doubles those inside it: O'Neil
    // becomes 'O''Neil'.
    auto quoted = [](const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    // A null QString as the date stands for a record without DateSent and gives a bare NULL. An
    // empty but non-null one would give '' and match no such record.
    return QStringList{QString::number(id), date.isNull() ? QStringLiteral("NULL") : quoted(date), QStringLiteral("NULL"),
                       quoted(to), quoted(caller), quoted(company), quoted(phone), quoted(note), quoted(action),
                       quoted(sender), QString::number(requested), QString::number(acknowledged)}
        .join(QLatin1Char('|'));
}

// Gives each test its own folder and points the shared settings at a log path in it. The file
// itself is not made here: a test calls create() when it needs one, and the tests about a missing
// file rely on its absence.
class MessageLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("msglog.mdb"));
        Settings::shared().SetMessageLog(path);
        // The settings are shared by the whole process and several tests end with logging off, so
        // it has to be switched on again for each test.
        Settings::shared().SetMessageLogEnabled(true);
    }
    // LogMessage leaves the log open after it returns. Closing it here keeps the next test from
    // writing into this one's file, and comes before the folder member is destroyed.
    void TearDown() override { CloseLogDatabase(); }

    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void create() { ASSERT_TRUE(CreateLogDatabase(path)); }
    // Reads the file at path, whichever file the program has open at the time. The test with two
    // log files depends on this.
    QStringList records() const { return Sqlite3(path, RecordColumns); }

    DataFolder folder;
    QString path;
    // Message boxes shown during a test are recorded in boxes().asked and take their replies from
    // boxes().answers, so no window waits for a user.
    ScriptedBoxesScope scope;
};

// One slip logged, maybe after a record written from an earlier slip.
struct LogCase {
    const char *shows;
    std::function<void(LogSlip &)> earlier;   // logged first when set
    std::function<void(LogSlip &)> change;    // the slip logged, from the default slip (or the earlier one)
    // When false, the slip must get a new ID: 2 after an earlier record, 1 in an empty log.
    bool sameRecord;                          // the result is the earlier record's ID
    // The error text after the last call. Both calls share one variable, so an invalid date in the
    // earlier slip still shows here when the later slip is fine.
    QString errorText;
    QStringList stored;                       // every record afterwards
};

// The note as RecordColumns shows it.
const QString Note = QStringLiteral("Needs the quote\\r\\nbefore Friday.");
// The default slip's 5/14/96 2:35 PM in the form in which the file keeps it.
const QString Sent = QStringLiteral("1996-05-14 14:35:00");

// Runs each case against a new log file: an optional earlier slip is written, then the changed
// one, and the returned ID, the error text and the full content of the table are compared.
TEST_F(MessageLog, WritesTheSlipByTheRulesOfEachField)
{
    // A marker that LogMessage would not produce itself. Finding it afterwards proves that the
    // call left errorText alone.
    const QString unchanged = QStringLiteral("unchanged");
    const QString invalid = QStringLiteral("Invalid DateSent - This field was not set");
    // Does nothing to the slip, yet it is a set function, so the case logs the default slip first.
    // A case with nullptr logs no earlier slip.
    auto first = [](LogSlip &) {};
    // Makes a change that sets only the log ID. The pointer it captures is to a string literal,
    // which lives as long as the program, so it stays valid inside the stored function.
    auto withId = [](const char *id) { return [id](LogSlip &slip) { slip.logId = QLatin1String(id); }; };
    // In the case about splitting, 54 letters are followed by a character that takes two UTF-16
    // units. A cut at 55 would keep half of it, so the stored text stops at 54.
    const LogCase cases[] = {
        {"a plain slip", nullptr, [](LogSlip &) {}, false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"an invalid date gives no DateSent and the error text", nullptr,
         [](LogSlip &slip) { slip.date = QStringLiteral("31/31/96"); }, false, invalid,
         {Record(1, QString(), "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"long texts are cut to 55, 35 and 255 characters", nullptr,
         [](LogSlip &slip) {
             // Each text is longer than its column: 60 against 55, 40 against 35 and 300 against
             // 255. takenBy ends up in the Sender column.
             slip.to = QString(60, u't');
             slip.caller = QString(60, u'c');
             slip.company = QString(60, u'o');
             slip.phone = QString(40, u'5');
             slip.note = QString(300, u'n');
             slip.takenBy = QString(40, u'b');
         },
         false, unchanged,
         {Record(1, Sent, QString(55, u't'), QString(55, u'c'), QString(55, u'o'), QString(35, u'5'), QString(255, u'n'),
                 "025", QString(35, u'b'), 1, 0)}},
        {"a cut never splits a character in two", nullptr,
         [](LogSlip &slip) { slip.caller = QString(54, u'c') + QString::fromUtf8("\xF0\x9F\x93\x9E") + QStringLiteral("x"); },
         false, unchanged, {Record(1, Sent, "Pat Quinn", QString(54, u'c'), "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"all ten action boxes", nullptr, [](LogSlip &slip) { slip.actions.set(); }, false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "0123456789", "", 1, 0)}},
        {"no action box and empty texts are zero-length texts", nullptr,
         [](LogSlip &slip) {
             slip.actions.reset();
             // clear() leaves a null QString, and the record must still hold '' and not NULL. The
             // same goes for takenBy, which the default slip never sets.
             slip.company.clear();
             slip.receiptRequested = false;
         },
         false, unchanged, {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "", "555-0142", Note, "", "", 0, 0)}},
        {"the same date-time and caller update the record", first,
         [](LogSlip &slip) {
             // An ID alone does not select the record to update; the date-time and the caller have
             // to match it too, as they do here.
             slip.logId = QStringLiteral("1");
             // Bit 7 joins 0, 2 and 5, so the stored action changes from 025 to 0257.
             slip.actions.set(7);
             slip.takenBy = QStringLiteral("Lee Chan");
         },
         true, unchanged, {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "0257", "Lee Chan", 1, 0)}},
        {"the date-time matches as a value, however it is written", first,
         [](LogSlip &slip) {
             // Spaces around the number do not keep it from naming record 1.
             slip.logId = QStringLiteral(" 1 ");
             // 14:35:00 and 2:35 PM are the same moment, so the comparison has to be made on the
             // date value and not on the text.
             slip.time = QStringLiteral("14:35:00");
             slip.phone = QStringLiteral("555-0199");
         },
         true, unchanged, {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0199", Note, "025", "", 1, 0)}},
        {"another date-time adds a record", first,
         [](LogSlip &slip) {
             slip.logId = QStringLiteral("1");
             // One minute later is another message: record 1 stays as it was and record 2 gets
             // 14:36:00.
             slip.time = QStringLiteral("2:36 PM");
         },
         false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0),
          Record(2, "1996-05-14 14:36:00", "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"another caller adds a record", first,
         [](LogSlip &slip) {
             slip.logId = QStringLiteral("1");
             slip.caller = QStringLiteral("Dan Ruiz");
         },
         false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0),
          Record(2, Sent, "Pat Quinn", "Dan Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"the caller is compared exactly", first,
         [](LogSlip &slip) {
             slip.logId = QStringLiteral("1");
             // A difference in case alone makes another caller, so a comparison that ignores case
             // would overwrite record 1 here.
             slip.caller = QStringLiteral("DANA RUIZ");
         },
         false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0),
          Record(2, Sent, "Pat Quinn", "DANA RUIZ", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"a record without DateSent is updated", [](LogSlip &slip) { slip.date = QStringLiteral("31/31/96"); },
         [](LogSlip &slip) {
             // The earlier slip's invalid date left record 1 without DateSent. The ID is then
             // enough: the record is updated although the caller differs too, and it gains the
             // date.
             slip.logId = QStringLiteral("1");
             slip.date = QStringLiteral("5/14/96");
             slip.caller = QStringLiteral("Someone Else");
         },
         true, invalid, {Record(1, Sent, "Pat Quinn", "Someone Else", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"a number with no record adds one", nullptr, withId("57"), false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"a tag that is no number adds one", first, withId("1x"), false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0),
          Record(2, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
        {"a number no record can have adds one", first, withId("99999999999"), false, unchanged,
         {Record(1, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0),
          Record(2, Sent, "Pat Quinn", "Dana Ruiz", "Acme Tool Supply", "555-0142", Note, "025", "", 1, 0)}},
    };
    for (const LogCase &row : cases) {
        SCOPED_TRACE(row.shows);
        // The log is still open from the case before. It must be closed before its file is
        // removed, or the next slip could go to the removed file and not to the new one.
        CloseLogDatabase();
        QFile::remove(path);
        // Without a file at the path LogMessage would ask whether to make one, and that box would
        // break the check after the loop.
        create();
        LogSlip slip = Slip();
        QString errorText = unchanged;
        qint32 earlierId = -1;
        if (row.earlier) {
            row.earlier(slip);
            earlierId = LogMessage(slip, errorText);
            ASSERT_EQ(earlierId, 1);
            // Starts again from the default slip, so the second call knows of the first record
            // only through the logId that the case's change sets.
            slip = Slip();
        }
        row.change(slip);
        const qint32 id = LogMessage(slip, errorText);
        if (row.sameRecord)
            EXPECT_EQ(id, earlierId);
        else
            EXPECT_EQ(id, row.earlier ? 2 : 1);
        EXPECT_EQ(errorText, row.errorText);
        EXPECT_EQ(records(), row.stored);
    }
    // An invalid date is reported through errorText alone; no case may bring up a box.
    EXPECT_TRUE(scope.boxes().asked.empty());
}

// Tags other than a whole 1 or 2 are stored as 0: 1.5 is not cut down to 1, and -1 and 7 are out
// of range. Spaces are passed over, so " 2 " gives 2.
TEST_F(MessageLog, StoresTheReceiptStatusTagAsZeroOneOrTwo)
{
    create();
    const struct {
        const char *tag;
        int stored;
    } cases[] = {{"", 0}, {"7", 0}, {"-1", 0}, {"x", 0}, {"1.5", 0}, {"0", 0}, {"1", 1}, {" 2 ", 2}};
    QStringList expected;
    int id = 0;
    for (const auto &row : cases) {
        LogSlip slip = Slip();
        slip.receiptStatus = QLatin1String(row.tag);
        QString errorText;
        id = LogMessage(slip, errorText);
        // With no logId set each slip adds a record, so the returned ID ties every tag to its own
        // row in the final comparison.
        expected << QStringLiteral("%1|%2").arg(id).arg(row.stored);
    }
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT ID, ReceiptAcknowledged FROM Messages ORDER BY ID")), expected);
}

// The setting is looked at before anything else. The invalid date would otherwise change
// errorText, and the missing file would otherwise bring up the question.
TEST_F(MessageLog, WithLoggingOffWritesNothingAndOpensNothing)
{
    Settings::shared().SetMessageLogEnabled(false);
    QString errorText = QStringLiteral("unchanged");
    LogSlip slip = Slip();
    // The same date that sets the error text when logging is on.
    slip.date = QStringLiteral("31/31/96");
    EXPECT_EQ(LogMessage(slip, errorText), 0);
    EXPECT_EQ(errorText, QStringLiteral("unchanged"));
    EXPECT_FALSE(LogTableOpen());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

const AskedBox MissingLogQuestion{QStringLiteral("The Message Log Database Could Not Be Found.  Should A New Database Be Created?"),
                                  MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error")};

TEST_F(MessageLog, NoToTheMissingFileQuestionLogsNothingAndAsksAgainNextTime)
{
    // Each refused call uses up one answer, so two calls need two.
    scope.boxes().answers = {MsgBoxAnswer::No, MsgBoxAnswer::No};
    QString errorText;
    EXPECT_EQ(LogMessage(Slip(), errorText), 0);
    EXPECT_EQ(LogMessage(Slip(), errorText), 0);
    EXPECT_EQ(scope.boxes().asked, (std::vector<AskedBox>{MissingLogQuestion, MissingLogQuestion}));
    // A refusal skips only the message at hand. Logging stays on, and this is why the second call
    // asks again.
    EXPECT_TRUE(Settings::shared().MessageLogEnabled());
    EXPECT_FALSE(LogTableOpen());
    EXPECT_FALSE(QFile::exists(path));
}

// The call that asked goes on after the Yes: it makes the file, opens it and writes the slip as
// record 1.
TEST_F(MessageLog, YesToTheMissingFileQuestionCreatesItAndLogs)
{
    scope.boxes().answers = {MsgBoxAnswer::Yes};
    QString errorText;
    EXPECT_EQ(LogMessage(Slip(), errorText), 1);
    EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{MissingLogQuestion});
    EXPECT_TRUE(LogTableOpen());
    EXPECT_EQ(records().size(), 1);
}

TEST_F(MessageLog, AFileThatCannotBeOpenedSwitchesLoggingOff)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a database file, only text that stands where the log should be\n");
    // Closing writes out the buffered text, so that LogMessage finds it in the file.
    file.close();
    QString errorText;
    EXPECT_EQ(LogMessage(Slip(), errorText), 0);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_TRUE(scope.boxes().asked[0].text.startsWith(QStringLiteral("Err Opening Messages Database.\r\n")));
    // The fixed first line with its line break is 32 characters long, so a longer text means that
    // the reason for the failure follows it.
    EXPECT_GT(scope.boxes().asked[0].text.size(), 32);
    EXPECT_EQ(scope.boxes().asked[0].title, AppTitle());
    // Unlike a No to the missing-file question, a failed open switches logging off, so later slips
    // do not bring up the same box.
    EXPECT_FALSE(Settings::shared().MessageLogEnabled());
    EXPECT_FALSE(LogTableOpen());
}

// A pipe in place of the log would make the open, and so the send, wait for ever.
TEST_F(MessageLog, APipeInPlaceOfTheFileGivesItsBoxAndSwitchesLoggingOff)
{
    // The pipe counts as an existing file: the only box expected is the one about the failed open,
    // not the question about a missing log.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QString errorText;
    EXPECT_EQ(LogMessage(Slip(), errorText), 0);
    const std::vector<AskedBox> told{
        {QStringLiteral("Err Opening Messages Database.\r\nCouldn't use '%1'; it is not a plain file (a folder, a pipe or a device).").arg(path),
         MsgBoxStyle::OkOnly, AppTitle()}};
    EXPECT_EQ(scope.boxes().asked, told);
    EXPECT_FALSE(Settings::shared().MessageLogEnabled());
    EXPECT_FALSE(LogTableOpen());
}

// The path in the settings is read when the log is opened, so after a close the next message goes
// to the file set by then. Each file numbers its own records, hence ID 1 twice.
TEST_F(MessageLog, CloseLetsTheNextMessageOpenAnotherFile)
{
    create();
    QString errorText;
    EXPECT_EQ(LogMessage(Slip(), errorText), 1);
    CloseLogDatabase();
    EXPECT_FALSE(LogTableOpen());
    CloseLogDatabase();   // a second close passes over what is not open
    const QString other = folder.file(QStringLiteral("other.mdb"));
    ASSERT_TRUE(CreateLogDatabase(other));
    Settings::shared().SetMessageLog(other);
    EXPECT_EQ(LogMessage(Slip(), errorText), 1);
    // This reads the first file again: the second slip must not have reached it.
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(Sqlite3(other, QStringLiteral("SELECT count(*) FROM Messages")), QStringList{QStringLiteral("1")});
}

// True tells the caller that the receipt may go. None of these subjects gives the number of a
// record, so that can be answered without opening the log or asking about the sender, even though
// the file exists.
TEST_F(MessageLog, AReceiptNamingNoRecordMayGoWithoutOpeningTheLog)
{
    create();
    int checks = 0;
    // Would accept the sender, and counts its calls so that the test can show there were none.
    const ReceiptSenderCheck check = [&checks](const QStringList &) { return ++checks > 0; };
    // 0.4 lies below the first possible ID, and 1e400 is beyond the range of a double.
    for (const char *subject : {"", "0", "-1", "abc", "0.4", "1e400"})
        EXPECT_TRUE(MarkReceiptAcknowledged(QLatin1String(subject), check)) << subject;
    EXPECT_FALSE(LogTableOpen());
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(scope.boxes().asked.empty());
}

// With logging off the result is false even for 0 and abc, which may go at once when it is on: the
// setting is checked before the subject.
TEST_F(MessageLog, WithLoggingOffEveryReceiptStaysForLater)
{
    create();
    Settings::shared().SetMessageLogEnabled(false);
    const ReceiptSenderCheck check = [](const QStringList &) { return true; };
    for (const char *subject : {"1", "0", "abc"})
        EXPECT_FALSE(MarkReceiptAcknowledged(QLatin1String(subject), check)) << subject;
    EXPECT_FALSE(LogTableOpen());
}

// Record 1 asks for a receipt, 2 does not, 3 is a message received and 4 has its receipt status at
// 2. Only 1 and 4 can be marked, and only when the check accepts the sender; the result is true in
// each case.
TEST_F(MessageLog, AReceiptMarksItsRecordOnlyWhenItCanBeGenuine)
{
    create();
    QString errorText;
    LogSlip sent = Slip();
    ASSERT_EQ(LogMessage(sent, errorText), 1);
    LogSlip unasked = Slip();
    unasked.receiptRequested = false;
    ASSERT_EQ(LogMessage(unasked, errorText), 2);
    LogSlip received = Slip();
    // A name in takenBy is what sets a received message apart from a sent one.
    received.takenBy = QStringLiteral("Pat Quinn");
    ASSERT_EQ(LogMessage(received, errorText), 3);
    LogSlip ignored = Slip();
    // Stored as 2 in ReceiptAcknowledged. A receipt accepted later still replaces it with 1.
    ignored.receiptStatus = QStringLiteral("2");
    ASSERT_EQ(LogMessage(ignored, errorText), 4);

    QStringList asked;
    // Makes a check that gives a fixed answer and notes the recipient names it was handed, so the
    // test can also see when it was not called.
    auto from = [&asked](bool recipient) {
        return [&asked, recipient](const QStringList &to) {
            asked << to.join(QLatin1Char(';'));
            return recipient;
        };
    };
    // Each may go: marked or not, nothing more can be done with it.
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("1"), from(false)));   // not from a recipient
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("2"), from(true)));    // no receipt asked
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("3"), from(true)));    // a message received
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("57"), from(true)));   // no such record
    // Larger than any 32-bit record number, and handled like the number of a record that does not
    // exist.
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("99999999999"), from(true)));
    // Nothing has been marked so far; the 2 is the status that record 4 was logged with.
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT ReceiptAcknowledged FROM Messages ORDER BY ID")),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2")}));
    // From a recipient: marked received, an ignored one too.
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral(" 1 "), from(true)));
    EXPECT_TRUE(MarkReceiptAcknowledged(QStringLiteral("4"), from(true)));
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT ReceiptAcknowledged FROM Messages ORDER BY ID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));
    // Three calls: twice for record 1 and once for record 4. Records 2 and 3 and the unknown
    // numbers are settled before the sender is asked about.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Pat Quinn"), QStringLiteral("Pat Quinn"), QStringLiteral("Pat Quinn")}));
}

// Dates of the slip are wall-clock values: a time that a daylight-saving change skips in the
// machine's zone is stored, sorted and read back like any other.
class ZoneFreeDates : public MessageLog
{
protected:
    void SetUp() override
    {
        m_zone = qgetenv("TZ");
        qputenv("TZ", "America/New_York");
        // Makes the C library read the changed TZ; setting the variable alone need not reach its
        // time functions.
        tzset();
        MessageLog::SetUp();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the log is closed before the zone is put back.
        MessageLog::TearDown();
        qputenv("TZ", m_zone);
        tzset();
    }

private:
    QByteArray m_zone;
};

TEST_F(ZoneFreeDates, ATimeInTheSkippedHourIsStoredSortedAndReadLikeAnyOther)
{
    create();
    QString errorText;
    // On 7 April 1996 New York clocks went from 2:00 to 3:00, so 2:30 AM did not exist there. The
    // times are logged latest first, so sorting by DateSent must turn the IDs round to 3, 2, 1.
    for (const char *time : {"3:15 AM", "2:30 AM", "1:45 AM"}) {
        LogSlip slip = Slip();
        slip.date = QStringLiteral("4/7/96");
        slip.time = QLatin1String(time);
        LogMessage(slip, errorText);
    }
    // The skipped time must not be taken for an invalid date either.
    EXPECT_TRUE(errorText.isEmpty());
    EXPECT_EQ(Sqlite3(path, QStringLiteral("SELECT ID, DateSent FROM Messages ORDER BY DateSent")),
              (QStringList{QStringLiteral("3|1996-04-07 01:45:00"), QStringLiteral("2|1996-04-07 02:30:00"),
                           QStringLiteral("1|1996-04-07 03:15:00")}));
    // The same slip logged again finds its record by the date-time it reads back.
    LogSlip again = Slip();
    again.date = QStringLiteral("4/7/96");
    again.time = QStringLiteral("2:30 AM");
    // Had 2:30 been shifted by an hour on its way into the file or out of it, the date-times would
    // differ and a fourth record would be added.
    again.logId = QStringLiteral("2");
    EXPECT_EQ(LogMessage(again, errorText), 2);
    EXPECT_EQ(records().size(), 3);

    DataControl list;
    list.SetDatabaseName(path);
    list.SetRecordSource(LogQuery);
    // The file name and the query have to be set before Refresh, which fills the rows.
    list.Refresh();
    ASSERT_EQ(list.rowCount(), 3);
    // Row 1 is the middle one of three, so it is the 2:30 record whether the list runs up or down
    // in time.
    EXPECT_TRUE(list.data(list.index(1)).toString().startsWith(QStringLiteral("4/7/96 2:30:00 AM     Pat Quinn")));
}

// Two-digit years turn over between 29 and 30: 1/2/29 is in 2029, 1/2/30 in 1930. A date alone
// means midnight, but a time alone is no date. 13:00 PM and text after the time are refused, not
// partly read.
TEST(DateValue, ReadsTheSlipsDateAndTimeAsTheSystemReadsThem)
{
    const struct {
        const char *text;
        const char *value;   // nullptr: not a date
    } cases[] = {
        {"5/14/96 2:35 PM", "1996-05-14 14:35:00"},
        {"5/14/96 2:35:07 PM", "1996-05-14 14:35:07"},
        {"5/14/1996 14:35", "1996-05-14 14:35:00"},
        {"5/14/96 12:05 AM", "1996-05-14 00:05:00"},
        {"5/14/96 12:05 PM", "1996-05-14 12:05:00"},
        {"5/14/96", "1996-05-14 00:00:00"},
        {"  5-14-96   9:00am ", "1996-05-14 09:00:00"},
        {"1/2/29 1:00 PM", "2029-01-02 13:00:00"},
        {"1/2/30 1:00 PM", "1930-01-02 13:00:00"},
        {"1996-05-14 14:35:00", "1996-05-14 14:35:00"},
        {"2/29/96 10:00", "1996-02-29 10:00:00"},
        {"31/31/96 2:35 PM", nullptr},
        {"2/29/97 10:00", nullptr},
        {"5/14/96 25:00", nullptr},
        {"5/14/96 13:00 PM", nullptr},
        {"5/14/96 2:61 PM", nullptr},
        {" 2:35 PM", nullptr},
        {"", nullptr},
        {"tomorrow", nullptr},
        {"5/14/96 2:35 PM and more", nullptr},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        const auto value = DateValue(QLatin1String(row.text));
        if (!row.value) {
            EXPECT_FALSE(value.has_value());
            continue;
        }
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QLatin1String(row.value));
        // UTC has no daylight-saving change, so each wall-clock time exists in it.
        EXPECT_EQ(value->timeSpec(), Qt::UTC);
    }
}

TEST(DateValue, ReadsTheDayFirstWhereTheUsersShortDateDoes)
{
    // A default-constructed QLocale is the current default, kept here to be put back.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto value = DateValue(QStringLiteral("14.05.96 14:35:00"));
    // Read day first this has a month 14. It must be refused, not quietly read with day and month
    // exchanged.
    const auto swapped = DateValue(QStringLiteral("5.14.96 14:35:00"));
    // The default locale holds for the whole process. It is restored before the first ASSERT,
    // because a failed one leaves the test and later tests would run with German dates.
    QLocale::setDefault(previous);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->date(), QDate(1996, 5, 14));
    EXPECT_FALSE(swapped.has_value());
}

} // namespace
