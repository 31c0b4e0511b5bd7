// The log views' list: the log and receipt queries over a log file, one row per record.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QListView>

#include <functional>

#include "data/jet/datacontrol.h"
#include "data/jet/jeterror.h"
#include "data/moddata.h"
#include "datafiles.h"
#include "scriptedmessagebox.h"

namespace {

// Stands between the pieces of a row's text. A missing value leaves its piece empty but keeps its
// gaps, so a record without To shows two of these in a row.
const QString Gap = QStringLiteral("     ");

QDateTime At(int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(1996, month, day), QTime(hour, minute, second));
}

// Reads the rows the list holds at this moment and fetches no more, so for a long log it gives the
// pages read so far and not the whole log.
QStringList Rows(const DataControl &list)
{
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows << list.data(list.index(row)).toString();
    return rows;
}

// Gives each test its own folder with a new, empty log file and a list that names it. The list is
// declared after the folder, so it is destroyed first, before the folder is removed with the file
// in it.
class LogList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file(QStringLiteral("msglog.mdb"));
        ScriptedBoxesScope scope;
        ASSERT_TRUE(CreateLogDatabase(path));
        list.SetDatabaseName(path);
    }

    // Sets the query before the refresh, since the refresh is what reads the file. Calling it
    // again with the same query reads the log anew.
    void show(const QString &query)
    {
        list.SetRecordSource(query);
        list.Refresh();
    }

    DataFolder folder;
    QString path;
    DataControl list;
};

TEST_F(LogList, AnEmptyLogGivesAnEmptyListOnBothViews)
{
    for (const QString &query : {LogQuery, ReceiptQuery}) {
        show(query);
        EXPECT_EQ(list.rowCount(), 0);
        EXPECT_FALSE(list.canFetchMore({}));
    }
}

TEST_F(LogList, ListsNewestFirstWithEmptyPiecesForMissingValues)
{
    // The order of writing is not the order shown: these go in as Alice, Bob, Carol, Karen Lee,
    // Dan and come out as Karen Lee, Dan, Bob, Alice, Carol. Karen Lee's null To is left unset
    // while her empty phone is written, and both give an empty piece.
    AddLogRows(path, {
                         {At(3, 14, 9, 0), QStringLiteral("Alice"), QStringLiteral("Jones"), QStringLiteral("555-0001")},
                         {At(3, 15, 10, 30), QStringLiteral("Bob"), QStringLiteral("John Smith"), QStringLiteral("555-1234")},
                         {QDateTime(), QStringLiteral("Carol"), QStringLiteral("No Date"), QStringLiteral("1")},
                         {At(3, 16, 0, 0), QString(), QStringLiteral("Karen Lee"), QStringLiteral("")},
                         {At(3, 15, 14, 5, 9), QStringLiteral("Dan"), QStringLiteral("Zeta"), QStringLiteral("2")},
                     });
    show(LogQuery);
    EXPECT_EQ(Rows(list), (QStringList{
                              // At midnight the time is left out; no To gives an empty piece.
                              QStringLiteral("3/16/96") + Gap + Gap + QStringLiteral("Karen Lee") + Gap,
                              QStringLiteral("3/15/96 2:05:09 PM") + Gap + QStringLiteral("Dan") + Gap + QStringLiteral("Zeta") + Gap + QStringLiteral("2"),
                              QStringLiteral("3/15/96 10:30:00 AM") + Gap + QStringLiteral("Bob") + Gap + QStringLiteral("John Smith") + Gap + QStringLiteral("555-1234"),
                              QStringLiteral("3/14/96 9:00:00 AM") + Gap + QStringLiteral("Alice") + Gap + QStringLiteral("Jones") + Gap + QStringLiteral("555-0001"),
                              // A record without DateSent comes last.
                              Gap + QStringLiteral("Carol") + Gap + QStringLiteral("No Date") + Gap + QStringLiteral("1"),
                          }));
}

TEST_F(LogList, TheReceiptViewListsOnlyRequestedReceiptsNotYetBack)
{
    // The receipt query keeps records with ReceiptRequested 1 and ReceiptAcknowledged 0. Of these
    // five, A and E pass; B with 1 and C with 2 fail on the second field, D on the first.
    AddLogRows(path, {
                         {At(3, 1, 9, 0), QStringLiteral("A"), QStringLiteral("Awaited older"), QStringLiteral("1"), 1, 0},
                         {At(3, 2, 9, 0), QStringLiteral("B"), QStringLiteral("Received"), QStringLiteral("2"), 1, 1},
                         {At(3, 3, 9, 0), QStringLiteral("C"), QStringLiteral("Ignored"), QStringLiteral("3"), 1, 2},
                         {At(3, 4, 9, 0), QStringLiteral("D"), QStringLiteral("Not asked"), QStringLiteral("4"), 0, 0},
                         {At(3, 5, 9, 0), QStringLiteral("E"), QStringLiteral("Awaited newer"), QStringLiteral("5"), 1, 0},
                     });
    show(ReceiptQuery);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(Rows(list)[0].contains(QStringLiteral("Awaited newer")));
    EXPECT_TRUE(Rows(list)[1].contains(QStringLiteral("Awaited older")));
    show(LogQuery);
    EXPECT_EQ(list.rowCount(), 5);
}

TEST_F(LogList, APickedRowYieldsItsRecord)
{
    // The IDs come in the order of writing, the rows newest first: row 0 is Bob's record, the
    // second written, hence ids[1] below.
    const QList<int> ids = AddLogRows(path, {
                                                {At(3, 14, 9, 0), QStringLiteral("Alice"), QStringLiteral("Jones"), QStringLiteral("1")},
                                                {At(3, 15, 10, 30), QStringLiteral("Bob"), QStringLiteral("John Smith"), QStringLiteral("2"), 1, 0},
                                            });
    show(LogQuery);
    Recordset &record = list.GetRecordset();
    // Placing the list's own recordset on a row's bookmark makes that record current, and the
    // Value calls then read fields that the row's text does not show.
    record.SetBookmark(list.BookmarkAt(0));
    EXPECT_EQ(record.Value(QStringLiteral("ID")).toInt(), ids[1]);
    EXPECT_EQ(record.Value(QStringLiteral("Caller")).toString(), QStringLiteral("John Smith"));
    EXPECT_EQ(record.Value(QStringLiteral("DateSent")).toDateTime(), At(3, 15, 10, 30));
    EXPECT_EQ(record.Value(QStringLiteral("ReceiptRequested")).toInt(), 1);
    EXPECT_TRUE(record.Value(QStringLiteral("Company")).isNull());
    // Two records fill rows 0 and 1; a row past the end gives an invalid bookmark instead of an
    // error.
    EXPECT_FALSE(list.BookmarkAt(2).isValid());
}

TEST_F(LogList, RefreshShowsWhatWasWrittenMeanwhile)
{
    AddLogRows(path, {{At(3, 14, 9, 0), QStringLiteral("Alice"), QStringLiteral("Old"), QStringLiteral("1")}});
    show(LogQuery);
    ASSERT_EQ(list.rowCount(), 1);
    // The log table's own connection writes while the list has the file open.
    AddLogRows(path, {{At(3, 20, 9, 0), QStringLiteral("Bob"), QStringLiteral("New"), QStringLiteral("2")}});
    EXPECT_EQ(list.rowCount(), 1);
    list.Refresh();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(Rows(list)[0].contains(QStringLiteral("New")));
}

TEST_F(LogList, FetchesRowsAsTheViewNeedsThem)
{
    QList<LogRow> rows;
    // One record a minute, so a higher number is a newer record: Caller 999 must come first and
    // Caller 0 last.
    for (int i = 0; i < 1000; ++i)
        rows.append({QDateTime(QDate(2000, 1, 1), QTime(0, 0)).addSecs(60 * i), QStringLiteral("To"),
                     QStringLiteral("Caller %1").arg(i), QStringLiteral("1")});
    AddLogRows(path, rows);
    show(LogQuery);
    EXPECT_LT(list.rowCount(), 1000);
    EXPECT_TRUE(list.canFetchMore({}));
    EXPECT_TRUE(Rows(list)[0].contains(QStringLiteral("Caller 999")));

    QListView view;
    view.setUniformItemSizes(true);
    view.setModel(&list);
    while (list.canFetchMore({}))
        list.fetchMore({});
    EXPECT_EQ(list.rowCount(), 1000);
    EXPECT_TRUE(Rows(list)[999].endsWith(QStringLiteral("Caller 0") + Gap + QStringLiteral("1")));
}

// The record numbers of the rows, after scrolling the list to its end as a view does.
QList<qint64> ScrolledToTheEnd(DataControl &list, QListView &view)
{
    // scrollToBottom reaches the last row loaded so far, and the view then asks the model for more
    // while events run. The limit of 1000 turns ends the loop if the model keeps claiming more
    // rows; the check after it then fails.
    for (int turns = 0; list.canFetchMore({}) && turns < 1000; ++turns) {
        view.scrollToBottom();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(list.canFetchMore({})) << "the view stopped short of the end";
    QList<qint64> keys;
    for (int row = 0; row < list.rowCount(); ++row)
        keys << list.BookmarkAt(row).row;
    return keys;
}

// The list, read a page at a time as it scrolls, shows the records the whole query gives, in
// its order and then newest record first, over several pages: with many records of one date
// across a page's end, with records of no date, with a filter, and sorted by more than one
// field (as other lists of the log may be). A record another copy adds further down shows in
// its place once the list gets there; one added above the rows already read waits for the next
// Refresh, and nothing is listed twice.
TEST_F(LogList, PagesShowWhatTheWholeQueryGivesInItsOrder)
{
    const QString byCaller = QStringLiteral("SELECT Messages.*, [Caller] As ListFields FROM Messages ORDER BY [To], Messages.DateSent DESC");
    const struct {
        const char *shows;
        QString query;
        QString order;   // the whole query's, as SQLite gives it
        std::function<LogRow(int)> row;
    } cases[] = {
        {"many records of each date", LogQuery, QStringLiteral("ORDER BY DateSent DESC, ID DESC"),
         [](int i) { return LogRow{At(3, 1 + i % 3, 9, 0), QStringLiteral("To"), QStringLiteral("Caller %1").arg(i), QStringLiteral("1")}; }},
        {"records of no date among them", LogQuery, QStringLiteral("ORDER BY DateSent DESC, ID DESC"),
         [](int i) {
             // Every third record has no date, 400 of the 1200. The others share 500 possible
             // seconds, so records 1 and 1001 have the same date.
             return LogRow{i % 3 == 0 ? QDateTime() : At(3, 1, 9, 0).addSecs(i % 500), QStringLiteral("To"), QStringLiteral("C%1").arg(i), QStringLiteral("1")};
         }},
        {"the receipt view's filter", ReceiptQuery,
         QStringLiteral("WHERE ReceiptRequested = 1 AND ReceiptAcknowledged = 0 ORDER BY DateSent DESC, ID DESC"),
         [](int i) {
             // Odd numbers ask for a receipt and multiples of 5 have it back, so 4 in every 10
             // pass the filter (those ending in 1, 3, 7 and 9), 480 of the 1200.
             return LogRow{At(3, 1, 9, 0).addSecs(i % 40), QStringLiteral("To"), QStringLiteral("C%1").arg(i), QStringLiteral("1"), i % 2, i % 5 == 0 ? 1 : 0};
         }},
        {"two sort fields, the first ascending with missing values", byCaller, QStringLiteral("ORDER BY \"To\" COLLATE NOCASE, DateSent DESC, ID DESC"),
         [](int i) {
             // Every fifth record has no To and the rest have one of three, while every fourth has
             // no date and the rest fall within seven seconds, so ties occur in both sort fields.
             return LogRow{i % 4 == 0 ? QDateTime() : At(3, 1, 9, 0).addSecs(i % 7), i % 5 == 0 ? QString() : QStringLiteral("To %1").arg(i % 3),
                           QStringLiteral("C%1").arg(i), QStringLiteral("1")};
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shows);
        QFile::remove(path);
        ScriptedBoxesScope scope;
        ASSERT_TRUE(CreateLogDatabase(path));
        QList<LogRow> rows;
        for (int i = 0; i < 1200; ++i)
            rows << c.row(i);
        AddLogRows(path, rows);
        // The yardstick: the same selection run by SQLite outside the list's code, with the ID at
        // the end of each order to settle ties. It reads the file at each call, so it sees the
        // records added between calls.
        auto wholeQuery = [&] {
            QList<qint64> keys;
            for (const QString &line : Sqlite3(path, QStringLiteral("SELECT ID FROM Messages ") + c.order))
                keys << line.toLongLong();
            return keys;
        };

        // The path is the same in every case but the file under it is new. Refreshing without a
        // name empties the list first, so nothing of the last case's file carries over.
        list.SetDatabaseName(QString());
        list.Refresh();
        list.SetDatabaseName(path);
        show(c.query);
        ASSERT_GT(list.rowCount(), 0);
        ASSERT_LT(list.rowCount(), wholeQuery().size()) << "the first page is not the whole list";
        // Another copy adds one record below the rows read and one above them.
        const int below = AddLogRows(path, {{At(1, 1, 9, 0), QStringLiteral("To 9"), QStringLiteral("Below"), QStringLiteral("1"), 1, 0}}).first();
        // Its late date puts it on top under DateSent DESC, and its missing To puts it on top in
        // the case sorted by To, as SQLite places nulls first when ascending. The flags 1 and 0
        // let it pass the receipt filter.
        const int above = AddLogRows(path, {{At(12, 31, 9, 0), QString(), QStringLiteral("Above"), QStringLiteral("1"), 1, 0}}).first();
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&list);
        view.resize(200, 300);
        view.show();
        QList<qint64> expected = wholeQuery();
        const qsizetype aboveAt = expected.indexOf(above);
        // A record that sorts among the rows already read is not in the list yet, so it is taken
        // out of the expectation; one further down would stay in.
        if (aboveAt >= 0 && aboveAt < list.rowCount())
            expected.remove(aboveAt);
        const QList<qint64> shown = ScrolledToTheEnd(list, view);
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(shown.contains(below) == expected.contains(below));

        show(c.query);
        EXPECT_EQ(ScrolledToTheEnd(list, view), wholeQuery()) << "a Refresh shows every record";
    }
}

TEST_F(LogList, NoDatabaseNameEmptiesTheListAndAMissingFileFails)
{
    AddLogRows(path, {{At(3, 14, 9, 0), QStringLiteral("Alice"), QStringLiteral("Jones"), QStringLiteral("1")}});
    show(LogQuery);
    ASSERT_EQ(list.rowCount(), 1);
    list.SetDatabaseName(QString());
    // An empty name is a valid state that clears the list without an error, unlike a name whose
    // file is missing, which throws.
    list.Refresh();
    EXPECT_EQ(list.rowCount(), 0);

    list.SetDatabaseName(folder.file(QStringLiteral("gone.mdb")));
    try {
        list.Refresh();
        FAIL() << "a missing file was shown";
    } catch (const JetError &error) {
        EXPECT_EQ(error.number(), JetErrorNumber::FileNotFound);
    }
    EXPECT_EQ(list.rowCount(), 0);
}

} // namespace
