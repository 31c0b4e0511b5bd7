// Return receipts on a real post office: sending one back, and taking those that arrive into the
// sender's message log, genuine or not.
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "data/jet/dbengine.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "loggingoffice.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"

namespace {

// Used both to send receipts and to fetch them, so a test sees just this class. The first test
// below pins that SendReturnReceipt sends with the same class.
const QString ReceiptClass = QStringLiteral("IPC.QVR.RgWellReceipt");

// Bob, the program's user, keeps a log of the messages he sent and received; Ann and Cy send
// him receipts.
class Receipts : public LoggingOffice
{
protected:
    // The check against the message log, as the main window runs it.
    static void checkReceipts()
    {
        // The batch has to outlive the call, because the second callback commits it through a
        // reference. The first callback marks a record.
        LogBatch batch;
        CheckReturnReceipts({MarkReceiptAcknowledged, [&batch] { batch.Commit(); }});
    }

    // A receipt carries its record number in the subject and has no note text, the form the first
    // test expects of SendReturnReceipt.
    static void receipt(MailUser &from, const QString &subject)
    {
        SendTo(from.messages, {QStringLiteral("Bob Roe")}, subject, QString(), ReceiptClass);
    }

    // ReceiptAcknowledged of every record, in ID order.
    QList<int> acknowledged() const
    {
        // Reads the log file through a database of its own, so the values are what has reached the
        // file.
        Database db = DBEngine::Workspaces(0).OpenDatabase(path);
        Recordset table = db.OpenRecordset(QStringLiteral("Messages"));
        table.SetIndex(QStringLiteral("PrimaryKey"));
        QList<int> values;
        // IDs are tried from 1 upwards and the first one missing ends the list. This works only
        // while the IDs have no gap: with records 1, 2 and 4 it would return two values. An empty
        // table gives an empty list.
        for (int id = 1;; ++id) {
            table.Seek(QStringLiteral("="), id);
            if (table.NoMatch())
                break;
            values << table.Value(QStringLiteral("ReceiptAcknowledged")).toInt();
        }
        db.Close();
        return values;
    }

    // Subjects of the receipts waiting in Bob's inbox, sorted.
    QStringList waiting()
    {
        // The base class name is needed: this waiting() hides the one that takes a message class.
        // Sorting frees the tests from the order of the inbox.
        QStringList subjects = LoggingOffice::waiting(ReceiptClass);
        subjects.sort();
        return subjects;
    }
};

TEST_F(Receipts, SendingOneGivesTheSenderAReceiptNamingTheLogRecord)
{
    ASSERT_TRUE(SendReturnReceipt(QStringLiteral("17"), QStringLiteral("Ann Lee")));
    MapiMessages &anns = ann->messages;
    anns.SetFetchMsgType(ReceiptClass);
    anns.Fetch();
    ASSERT_EQ(anns.MsgCount(), 1);
    EXPECT_EQ(anns.MsgSubject(), QStringLiteral("17"));
    EXPECT_EQ(anns.MsgType(), ReceiptClass);
    EXPECT_EQ(anns.MsgOrigDisplayName(), QStringLiteral("Bob Roe"));
    EXPECT_TRUE(anns.MsgNoteText().isEmpty());
    // The same message set is fetched again under the phone message class, to show that the
    // receipt is found by its own class only.
    anns.SetFetchMsgType(QString::fromUtf16(PhoneMessageClass));
    anns.Fetch();
    EXPECT_EQ(anns.MsgCount(), 0) << "a receipt is no phone message";
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Receipts, ASenderNobodyKnowsGetsNoReceiptAndABox)
{
    EXPECT_FALSE(SendReturnReceipt(QStringLiteral("17"), QStringLiteral("Nobody Here")));
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    const AskedBox &box = scope.boxes().asked[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error Sending Return Receipt Message\r\n\r\n"))) << box.text.toStdString();
    // The heading above with its two line breaks is 40 characters long (36 and 4), so a longer
    // text means that a description of the failure follows it.
    EXPECT_GT(box.text.size(), 40);
    EXPECT_EQ(box.style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(box.title, AppTitle());
}

TEST_F(Receipts, OnlyAGenuineReceiptMarksItsRecordAndEveryReceiptDealtWithGoes)
{
    // The returned IDs are asserted because the subjects below name them and the expected list
    // goes by position.
    ASSERT_EQ(log(QStringLiteral("Ann Lee"), true), 1);                       // awaits Ann's receipt
    ASSERT_EQ(log(QStringLiteral("Ann Lee"), false), 2);                      // asked for none
    ASSERT_EQ(log(QStringLiteral("Bob Roe"), true, QStringLiteral("Ann Lee")), 3);   // received from Ann
    ASSERT_EQ(log(QStringLiteral("Cy Dunn"), true), 4);                       // sent to Cy, not Ann
    ASSERT_EQ(log(QStringLiteral("Ann;Cy Dunn"), true), 5);                   // Ann by the start of her name
    ASSERT_EQ(log(QStringLiteral("Cy Dunn"), true), 6);                       // ignored, then received
    ASSERT_TRUE(IgnoreReceipt(QStringLiteral("6")));

    // From the empty subject on, none names a record of this log: no number at all, zero, a
    // negative number, text, an ID not in use, a number beyond 32 bits, one of 10000 digits and
    // one beyond the range of a double. None of them may raise a box or stop the check before the
    // others are dealt with.
    const struct {
        MailUser *from;
        QString subject;
    } arriving[] = {
        {ann, QStringLiteral("1")}, {ann, QStringLiteral("1")},   // twice for one record: both go
        {ann, QStringLiteral("2")}, {ann, QStringLiteral("3")}, {ann, QStringLiteral("4")},
        {ann, QStringLiteral("5")}, {cy, QStringLiteral("6")},
        {ann, QString()}, {ann, QStringLiteral("0")}, {ann, QStringLiteral("-3")}, {ann, QStringLiteral("abc")},
        {ann, QStringLiteral("999")}, {ann, QStringLiteral("99999999999")}, {ann, QString(10000, u'7')},
        {ann, QStringLiteral("1e400")},
    };
    for (const auto &row : arriving)
        receipt(*row.from, row.subject);

    checkReceipts();
    EXPECT_TRUE(scope.boxes().asked.empty());
    // Position n is record n. Records 1 and 5 count from Ann and 6 from Cy. Record 2 asked for no
    // receipt, 3 was sent to Bob and not by him, and 4 went to Cy, so Ann's receipts leave those
    // three at 0.
    EXPECT_EQ(acknowledged(), (QList<int>{1, 0, 0, 0, 1, 1}));
    // All 15 receipts are gone, also those that marked nothing; one left behind would come up
    // again at the next check.
    EXPECT_TRUE(waiting().isEmpty());
}

TEST_F(Receipts, WithLoggingOffReceiptsWaitAndAreTakenOnceItIsOn)
{
    ASSERT_EQ(log(QStringLiteral("Ann Lee"), true), 1);
    receipt(*ann, QStringLiteral("1"));
    receipt(*ann, QStringLiteral("0"));
    // Subject "0" can never match a record, so its receipt staying as well shows that nothing is
    // judged while logging is off. The second check shows that the first used nothing up.
    Settings::shared().SetMessageLogEnabled(false);
    checkReceipts();
    checkReceipts();
    EXPECT_EQ(waiting(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    EXPECT_EQ(acknowledged(), QList<int>{0});

    Settings::shared().SetMessageLogEnabled(true);
    checkReceipts();
    // Both receipts go now, but only "1" marks a record.
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_EQ(acknowledged(), QList<int>{1});
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Receipts, AnInboxWithoutReceiptsIsQuiet)
{
    // A phone message keeps the inbox from being empty, so the check has to tell the classes
    // apart.
    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    checkReceipts();
    EXPECT_TRUE(scope.boxes().asked.empty());
    EXPECT_FALSE(LogTableOpen()) << "nothing to mark, nothing opened";
    EXPECT_EQ(bobElsewhere().messages.MsgCount(), 1) << "the phone message stays";
}

TEST_F(Receipts, ALogThatCannotBeOpenedKeepsTheReceiptsForLater)
{
    ASSERT_EQ(log(QStringLiteral("Ann Lee"), true), 1);
    // With the log closed, the check has to open the file the setting names from here on, and not
    // go on with one already open.
    CloseLogDatabase();
    receipt(*ann, QStringLiteral("1"));
    Settings::shared().SetMessageLog(logFolder.filePath(QStringLiteral("gone.mdb")));
    // The data access box asks a question, so the script needs an answer ready. That box is the
    // only one: the check adds none of its own about receipts.
    scope.boxes().answers = {MsgBoxAnswer::No};
    checkReceipts();
    EXPECT_EQ(waiting(), QStringList{QStringLiteral("1")});
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0].title, QStringLiteral("Data Access Error"));
}

TEST_F(Receipts, AFailureIsToldAndTheReceiptsNotYetTakenWait)
{
    ASSERT_EQ(log(QStringLiteral("Ann Lee"), true), 1);
    receipt(*ann, QStringLiteral("1"));
    // The mail session has gone: the fetch fails.
    SignOffMail();
    checkReceipts();
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    const AskedBox &box = scope.boxes().asked[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error Checking for Return Receipts\r\n\r\n"))) << box.text.toStdString();
    EXPECT_EQ(box.style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(box.title, QStringLiteral("Get Return Receipts Error"));
    EXPECT_EQ(waiting(), QStringList{QStringLiteral("1")});
    // The receipt is genuine, yet its record stays at 0: marking and removing go together or not
    // at all.
    EXPECT_EQ(acknowledged(), QList<int>{0});
}

TEST_F(Receipts, AReceiptCountsFromAnyNameTheMessageWentToAsTheLogStillKnowsThem)
{
    const QString longTo = QStringLiteral("Ann Lee; Carlos Mendez-Ortega; Dorothea Quist; Elias Santos; Cy Dunn");
    // The name starts at position 61 (9 + 22 + 16 + 14 characters come before it), so the first
    // row can succeed only through the full list of names and not through the shortened To.
    ASSERT_GT(longTo.indexOf(QStringLiteral("Cy Dunn")), 55) << "past what the log's To keeps";
    // What a copy that does not keep the list of names does to the file.
    auto sqlite3 = [this](const QString &sql) {
        // The log is closed first so that the tool changes a file the program does not hold open.
        // The tool must be installed: execute returns -2 when it cannot start, which fails the
        // check for 0.
        CloseLogDatabase();
        EXPECT_EQ(QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql}), 0) << sql.toStdString();
    };
    // Changes only the To of record 1 and leaves the stored list of names alone, so that the two
    // disagree.
    auto rewriteTo = [this](const QString &to) {
        CloseLogDatabase();
        Database db = DBEngine::Workspaces(0).OpenDatabase(path);
        Recordset table = db.OpenRecordset(QStringLiteral("Messages"));
        table.SetIndex(QStringLiteral("PrimaryKey"));
        table.Seek(QStringLiteral("="), 1);
        table.Edit();
        table.SetValue(QStringLiteral("To"), to);
        table.Update();
        db.Close();
    };
    // An empty olderCopy leaves the file as the program logged it.
    struct Row {
        const char *what;
        QString to;
        std::function<void()> olderCopy;
        int acknowledged;
    };
    // Rows one and two rest on the stored list, and row three on the To alone, as the list's table
    // is dropped. In the last two the To was changed after logging and outweighs the list: Cy
    // loses his claim in one and gains it in the other.
    const Row rows[] = {
        {"Cy, past the cut", longTo, {}, 1},
        {"Cy, in a list that does not name him", QStringLiteral("Ann Lee; Carlos Mendez-Ortega; Dorothea Quist; Elias Santos; Fay Wu"), {}, 0},
        {"Cy, in the To of a record made before the log kept the list", QStringLiteral("Ann Lee; Cy Dunn"),
         [&] { sqlite3(QStringLiteral("DROP TABLE Recipients")); }, 1},
        {"Cy, whom an older copy took out of the To since", longTo, [&] { rewriteTo(QStringLiteral("Ann Lee")); }, 0},
        {"Cy, whom an older copy put into the To since", QStringLiteral("Ann Lee"), [&] { rewriteTo(QStringLiteral("Ann Lee; Cy Dunn")); }, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a new file, so its record is number 1 again, which the receipt's subject
        // and rewriteTo both count on.
        CloseLogDatabase();
        QFile::remove(path);
        ASSERT_TRUE(CreateLogDatabase(path));
        ASSERT_EQ(log(row.to, true), 1);
        // Calling an empty std::function would throw.
        if (row.olderCopy)
            row.olderCopy();
        receipt(*cy, QStringLiteral("1"));
        checkReceipts();
        EXPECT_EQ(acknowledged(), QList<int>{row.acknowledged});
        // The inbox is not renewed between rows, so a receipt left here, even one that did not
        // count, would spoil the next row.
        EXPECT_TRUE(waiting().isEmpty());
    }
    EXPECT_TRUE(scope.boxes().asked.empty());
}

} // namespace
