// The log tabs of the main window: the two views over a real log file, a logged record on the
// slip with its receipt status, and ignoring a missing receipt.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "data/jet/datacontrol.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "platform/shrinkfont.h"
#include "platform/twips.h"
#include "scriptedmessagebox.h"
#include "settings/programdir.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

// The separator between the fields of a list row; the expected rows Carol, Bob and Alice below are
// built with it.
const QString Gap = QStringLiteral("     ");

// Builds a slip whose company, phone and note are the same in every record, so that a test tells
// records apart by date, time, recipient and caller. The actions, receipt status and "taken by"
// keep their defaults unless makeLog sets them.
LogSlip Slip(const QString &date, const QString &time, const QString &to, const QString &caller, bool receipt = false)
{
    LogSlip slip;
    slip.date = date;
    slip.time = time;
    slip.to = to;
    slip.caller = caller;
    slip.company = QStringLiteral("Acme Tool Supply");
    slip.phone = QStringLiteral("555-0142");
    slip.note = QStringLiteral("Needs the quote\r\nbefore Friday.");
    slip.receiptRequested = receipt;
    return slip;
}

class LogTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("msglog.mdb"));
        // The settings are shared by the whole process and some tests change them, so both are set
        // again before each window is built.
        Settings::shared().SetMessageLog(path);
        Settings::shared().SetMessageLogEnabled(true);
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, as its list may still have the log open; then the database is
        // closed. Both happen before `dir` is destroyed, which removes the directory with the file
        // in it.
        window.reset();
        CloseLogDatabase();
    }

    // A log with three sent messages, the newest first in the list; the middle one awaits its
    // receipt.
    void makeLog()
    {
        ASSERT_TRUE(CreateLogDatabase(path));
        QString errorText;
        LogSlip first = Slip(QStringLiteral("3/14/96"), QStringLiteral("9:00 AM"), QStringLiteral("Alice"), QStringLiteral("Jones"));
        LogSlip second = Slip(QStringLiteral("3/15/96"), QStringLiteral("10:30 AM"), QStringLiteral("Bob"), QStringLiteral("John Smith"), true);
        // Bits 0, 2 and 5 are set, so the slip must show exactly the boxes chMsg[0], chMsg[2] and
        // chMsg[5] ticked.
        second.actions = std::bitset<10>(0b100101);
        // Midnight is the edge case for the time: the list row and the slip are expected to show
        // the date alone. This message also asked for a receipt and, with status "1", has got it,
        // so it must stay off the receipt tab.
        LogSlip third = Slip(QStringLiteral("3/16/96"), QStringLiteral("12:00 AM"), QStringLiteral("Carol"), QStringLiteral("Karen Lee"), true);
        third.receiptStatus = QStringLiteral("1");
        third.takenBy = QStringLiteral("Carol Diaz");
        // The IDs are kept in the order of logging, the reverse of the list: ids[0] is Alice's
        // record in row 2, ids[1] is Bob's in row 1 and ids[2] is Carol's in row 0.
        for (const LogSlip &slip : {first, second, third})
            ids << LogMessage(slip, errorText);
        CloseLogDatabase();
    }

    // Reads the texts from the model, not from the screen. It sees only the rows fetched so far,
    // so a test with a long log must call fetchMore until nothing is left before it counts.
    QStringList rows() const
    {
        QStringList list;
        for (int row = 0; row < window->dataLog->rowCount(); ++row)
            list << window->dataLog->data(window->dataLog->index(row)).toString();
        return list;
    }

    void clickTab(int index) { ClickTab(*window, index); }

    // Picks a row as the user does. A row that the list does not hold has an empty rectangle, and
    // the assertion stops there instead of clicking on nothing.
    void clickRow(int row)
    {
        QListView *list = window->dblstMessages;
        const QRect rect = list->visualRect(window->dataLog->index(row));
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The boxes count from 1: date, time, recipient, caller, company, phone, note.
    QString text(int box) const { return window->SlipText(box); }
    // The status as a code beside the label's wording: "0" not received, "1" received, "2"
    // ignored. A message that asked for no receipt has "0" too, with an empty label.
    QString receiptTag() const { return frmMain::Tag(window->lblReceiptStatus); }

    QTemporaryDir dir;
    QString path;
    QList<qint32> ids;
    ScriptedBoxesScope scope;
    std::unique_ptr<frmMain> window;
};

// Rows as the list must show them: date and time, recipient, caller, phone. The time gains its
// seconds, so "10:30 AM" reads "10:30:00 AM", and midnight leaves no time at all.
const QString Carol = QStringLiteral("3/16/96") + Gap + QStringLiteral("Carol") + Gap + QStringLiteral("Karen Lee") + Gap + QStringLiteral("555-0142");
const QString Bob = QStringLiteral("3/15/96 10:30:00 AM") + Gap + QStringLiteral("Bob") + Gap + QStringLiteral("John Smith") + Gap + QStringLiteral("555-0142");
const QString Alice = QStringLiteral("3/14/96 9:00:00 AM") + Gap + QStringLiteral("Alice") + Gap + QStringLiteral("Jones") + Gap + QStringLiteral("555-0142");

// A log without records is no error: both tabs swap the pending list for the empty log list and no
// box appears.
TEST_F(LogTabs, AnEmptyLogShowsAnEmptyListOnBothTabs)
{
    ASSERT_TRUE(CreateLogDatabase(path));
    for (int tab : {1, 2}) {
        clickTab(tab);
        EXPECT_TRUE(window->dblstMessages->isVisible());
        EXPECT_FALSE(window->lvMsgs->isVisible());
        EXPECT_EQ(window->dataLog->rowCount(), 0);
    }
    EXPECT_TRUE(scope.boxes().asked.empty());
}

// The receipt tab must hold Bob alone: Alice's message asked for no receipt and Carol's receipt
// has arrived. Going back to tab 0 must release the file, seen in the closed view, the empty
// database name and the model without rows.
TEST_F(LogTabs, EachTabListsItsQueryNewestFirstAndLeavingItClosesTheView)
{
    makeLog();
    clickTab(2);
    EXPECT_EQ(rows(), (QStringList{Carol, Bob, Alice}));
    EXPECT_EQ(window->dataLog->DatabaseName(), path);
    EXPECT_TRUE(LogViewOpen());
    EXPECT_EQ(QApplication::focusWidget(), window->dblstMessages);
    clickTab(1);
    EXPECT_EQ(rows(), QStringList{Bob});
    clickTab(0);
    EXPECT_FALSE(LogViewOpen());
    EXPECT_TRUE(window->dataLog->DatabaseName().isEmpty());
    EXPECT_EQ(window->dataLog->rowCount(), 0);
    EXPECT_TRUE(window->lvMsgs->isVisible());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

// The setting governs logging, not viewing: records already in the file stay readable after it is
// turned off.
TEST_F(LogTabs, WithLoggingOffTheTabsStillListTheFile)
{
    makeLog();
    Settings::shared().SetMessageLogEnabled(false);
    clickTab(2);
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(LogTabs, PickingARowShowsTheRecordOnTheSlip)
{
    makeLog();
    clickTab(2);
    clickRow(1);
    EXPECT_EQ(frmMain::Tag(window->tbMsg[1]), QString::number(ids[1]));
    EXPECT_EQ(text(1), QStringLiteral("3/15/96"));
    // The whole time, so that an afternoon is not shown as a morning; on the minute, as the
    // slip wrote it.
    EXPECT_EQ(text(2), QStringLiteral("10:30 AM"));
    EXPECT_EQ(text(3), QStringLiteral("Bob"));
    EXPECT_EQ(text(4), QStringLiteral("John Smith"));
    EXPECT_EQ(text(5), QStringLiteral("Acme Tool Supply"));
    EXPECT_EQ(text(6), QStringLiteral("555-0142"));
    EXPECT_EQ(static_cast<QPlainTextEdit *>(window->tbMsg[7])->toPlainText(), QStringLiteral("Needs the quote\nbefore Friday."));
    EXPECT_TRUE(window->laBy->text().isEmpty());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(window->chMsg[i]->isChecked(), i == 0 || i == 2 || i == 5) << i;
    EXPECT_FALSE(window->FillingSlip);
    EXPECT_TRUE(window->chkReturnReceipt->isChecked());
    // On the log tab the status shows, not the Ignore button.
    EXPECT_TRUE(window->lblReceiptStatus->isVisible());
    EXPECT_FALSE(window->cmdIgnore->isVisible());
    EXPECT_EQ(window->lblReceiptStatus->text(), QStringLiteral("(Not Received)"));
    EXPECT_EQ(receiptTag(), QStringLiteral("0"));

    // A received message logged at midnight: no time, the sender as "Taken By".
    clickRow(0);
    EXPECT_EQ(text(1), QStringLiteral("3/16/96"));
    EXPECT_TRUE(text(2).isEmpty());
    EXPECT_EQ(window->laBy->text(), QStringLiteral("Carol Diaz"));
    EXPECT_EQ(window->lblReceiptStatus->text(), QStringLiteral("(Received)"));
    EXPECT_EQ(receiptTag(), QStringLiteral("1"));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(window->chMsg[i]->isChecked()) << i;

    // No receipt asked: the box is clear and so is the status.
    clickRow(2);
    EXPECT_EQ(text(3), QStringLiteral("Alice"));
    EXPECT_FALSE(window->chkReturnReceipt->isChecked());
    EXPECT_TRUE(window->lblReceiptStatus->text().isEmpty());
    EXPECT_EQ(receiptTag(), QStringLiteral("0"));
}

// CTest runs these at 96 and at 144 DPI.
using LogTimes = LogTabs;

TEST_F(LogTimes, APickedRecordShowsItsWholeTimeInTheTimeBox)
{
    SCOPED_TRACE(QStringLiteral("%1 dpi").arg(LogicalDpiX()).toStdString());
    struct Row {
        const char *shows;
        QString written, shown;
        bool designedFont;   // shown in the slip's own font
    };
    const Row rows[] = {
        {"an evening on the minute, in the short form", QStringLiteral("8:17 PM"), QStringLiteral("8:17 PM"), true},
        {"the widest time on the minute", QStringLiteral("12:58 PM"), QStringLiteral("12:58 PM"), true},
        {"a time with its seconds, in a narrower form of the font", QStringLiteral("8:17:45 PM"),
         QStringLiteral("8:17:45 PM"), false},
        {"the widest time with its seconds", QStringLiteral("12:58:59 PM"), QStringLiteral("12:58:59 PM"), false},
    };
    ASSERT_TRUE(CreateLogDatabase(path));
    QString errorText;
    for (const Row &row : rows)
        LogMessage(Slip(QStringLiteral("12/30/26"), row.written, QStringLiteral("Ann Lee"), QLatin1String(row.shows)), errorText);
    CloseLogDatabase();
    clickTab(2);
    const auto *box = static_cast<QLineEdit *>(window->tbMsg[2]);
    const QFont designed = window->tbMsg[1]->font();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.shows);
        // The list holds the newest first: all on one day, the latest time on top.
        int listRow = -1;
        for (int r = 0; r < window->dataLog->rowCount(); ++r)
            if (window->dataLog->data(window->dataLog->index(r)).toString().contains(QLatin1String(row.shows)))
                listRow = r;
        ASSERT_GE(listRow, 0);
        clickRow(listRow);
        EXPECT_EQ(text(2), row.shown);
        EXPECT_TRUE(TextFits(box)) << "the whole time shows";
        EXPECT_EQ(box->font() == designed, row.designedFont);
    }
    // A new slip's time is in the slip's own font again.
    window->ComposeMessage();
    EXPECT_EQ(box->font(), designed);
    EXPECT_TRUE(TextFits(box));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(LogTabs, TheKeyboardReachesTheLogAndShowsARecord)
{
    makeLog();
    QTest::keyClick(window.get(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(window->SelectedTabKey(), QStringLiteral("MessageLog"));
    ASSERT_EQ(QApplication::focusWidget(), window->dblstMessages);
    // The focus puts the first row current; Down moves to the second, Enter shows it.
    QTest::keyClick(window->dblstMessages, Qt::Key_Down);
    QTest::keyClick(window->dblstMessages, Qt::Key_Return);
    EXPECT_EQ(text(3), QStringLiteral("Bob"));
}

// Ignore changes the status and keeps the record. It drops out of the receipt tab and the slip is
// emptied, yet the full log still has it in row 1, now with status "2".
TEST_F(LogTabs, OnTheReceiptTabIgnoreMarksTheRecordAndItLeavesTheList)
{
    makeLog();
    clickTab(1);
    clickRow(0);
    EXPECT_TRUE(window->cmdIgnore->isVisible());
    EXPECT_FALSE(window->lblReceiptStatus->isVisible());
    QTest::mouseClick(window->cmdIgnore, Qt::LeftButton);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(text(3).isEmpty());
    EXPECT_FALSE(window->cmdIgnore->isVisible());
    EXPECT_TRUE(scope.boxes().asked.empty());

    clickTab(2);
    clickRow(1);
    EXPECT_EQ(window->lblReceiptStatus->text(), QStringLiteral("(Ignore)"));
    EXPECT_EQ(receiptTag(), QStringLiteral("2"));
}

TEST_F(LogTabs, IgnoreWithoutARecordOnTheSlipSaysSoAndChangesNothing)
{
    makeLog();
    const AskedBox invalid{QStringLiteral("Invalid Message ID.  Cannot update record"), MsgBoxStyle::Exclamation,
                           QStringLiteral("IgnoreMessage Error")};
    const AskedBox missing{QStringLiteral("Database Error Finding Message.  Cannot update record"), MsgBoxStyle::Exclamation,
                           QStringLiteral("IgnoreMessage Error")};
    const struct {
        const char *tag;
        AskedBox box;
    } cases[] = {{"", invalid}, {"abc", invalid}, {"57", missing}};
    clickTab(1);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.tag);
        scope.boxes().asked.clear();
        frmMain::SetTag(window->tbMsg[1], QLatin1String(row.tag));
        window->IgnoreReceipt();
        EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{row.box});
        EXPECT_EQ(rows(), QStringList{Bob});
    }
}

TEST_F(LogTabs, AMissingFileIsOfferedAndMadeOnYes)
{
    const AskedBox question{QStringLiteral("The Log Database Could Not Be Found.  Should A New Database Be Created?"),
                            MsgBoxStyle::YesNo | MsgBoxStyle::Question, QStringLiteral("Data Access Error")};
    // The answers are used in order. No on tab 2 leaves no file and a closed view; moving to tab 1
    // asks the same question again, and Yes creates the file and opens the view.
    scope.boxes().answers = {MsgBoxAnswer::No, MsgBoxAnswer::Yes};
    clickTab(2);
    EXPECT_FALSE(LogViewOpen());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window->dataLog->rowCount(), 0);
    clickTab(1);
    EXPECT_TRUE(LogViewOpen());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(scope.boxes().asked, (std::vector<AskedBox>{question, question}));
    EXPECT_TRUE(Settings::shared().MessageLogEnabled());
}

TEST_F(LogTabs, BeforeAnyFileIsNamedTheDefaultOneInTheDataFolderIsOffered)
{
    const int question = MsgBoxStyle::YesNo | MsgBoxStyle::Question;
    const QString access = QStringLiteral("Data Access Error");
    struct Row {
        const char *shows;
        std::function<void()> open;
        AskedBox asked;
        QString file;
        QString (Settings::*named)() const;
    };
    const Row rows[] = {
        {"the Message Log tab", [this] { clickTab(2); },
         {QStringLiteral("The Log Database Could Not Be Found.  Should A New Database Be Created?"), question, access},
         QStringLiteral("msglog.mdb"), &Settings::MessageLog},
        {"the Receipt Requested tab", [this] { clickTab(1); },
         {QStringLiteral("The Log Database Could Not Be Found.  Should A New Database Be Created?"), question, access},
         QStringLiteral("msglog.mdb"), &Settings::MessageLog},
        {"caller search switched on in the status bar",
         [this] {
             StatusPanels *bar = window->StatusBar1;
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->PanelRect(QStringLiteral("Caller")).center());
         },
         {QStringLiteral("The Caller Database Could Not Be Found.  Should A New Database Be Created?"), question, access},
         QStringLiteral("rgwell.mdb"), &Settings::CallerMDB},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        clickTab(0);
        CloseCallerDatabase();
        QDir(ProgramDir()).removeRecursively();
        Settings::shared().SetMessageLog(QString());
        Settings::shared().SetCallerMDB(QString());
        Settings::shared().SetCallerEnabled(false);
        scope.boxes().asked.clear();
        scope.boxes().answers = {MsgBoxAnswer::Yes};
        row.open();
        EXPECT_EQ(scope.boxes().asked, std::vector<AskedBox>{row.asked}) << "and no other box";
        const QString offered = ProgramDir() + row.file;
        EXPECT_TRUE(QFile::exists(offered));
        EXPECT_EQ((Settings::shared().*row.named)(), offered);
    }
    EXPECT_TRUE(Settings::shared().CallerEnabled());
    EXPECT_TRUE(CallerDbOpen());
    CloseCallerDatabase();
}

TEST_F(LogTabs, AFileThatIsNoLogGivesTheQueryErrorAndClosesTheView)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists, so no new database is offered; its content is what makes the opening fail.
    file.write(QByteArray(4096, 'x'));
    file.close();
    clickTab(2);
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    const AskedBox &box = scope.boxes().asked[0];
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error Opening Message Log Database\r\n\r\n")));
    // The fixed opening is 38 characters long, 34 of words and 4 of line ends, so a longer text
    // proves that the cause of the error follows it.
    EXPECT_GT(box.text.size(), 38);
    EXPECT_EQ(box.style, MsgBoxStyle::Exclamation);
    EXPECT_EQ(box.title, AppTitle());
    EXPECT_FALSE(LogViewOpen());
    EXPECT_EQ(window->dataLog->rowCount(), 0);
}

TEST_F(LogTabs, RebindPointsAnOpenViewAtTheNewFile)
{
    makeLog();
    clickTab(2);
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    ASSERT_TRUE(CreateLogDatabase(other));
    Settings::shared().SetMessageLog(other);
    // The new path comes from the settings, so it must be set before this call. The other log has
    // no records, hence the empty list.
    RebindLogView(*window->dataLog);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(window->dataLog->DatabaseName(), other);
    clickTab(0);
    RebindLogView(*window->dataLog);   // a closed view is left alone
    EXPECT_TRUE(window->dataLog->DatabaseName().isEmpty());
}

} // namespace

namespace {

TEST_F(LogTabs, AnotherProgramWritingTheLogLosesNothingWhileTheListRefreshes)
{
    makeLog();
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The other program has settings of its own.
    const QString config = dir.filePath(QStringLiteral("writer-config"));
    ASSERT_TRUE(QDir().mkpath(config));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(LOGWRITER_HELPER), {path, QStringLiteral("1000")});
    ASSERT_TRUE(writer.waitForStarted());
    clickTab(2);
    int refreshes = 0;
    int lastCount = 0;
    while (writer.state() != QProcess::NotRunning) {
        ShowMessageLog(*window->dataLog);
        ++refreshes;
        while (window->dataLog->canFetchMore({}))
            window->dataLog->fetchMore({});
        const QStringList shown = rows();
        EXPECT_FALSE(shown.contains(QStringLiteral("#Deleted")));
        EXPECT_GE(shown.size(), lastCount) << "a refresh lost records";
        lastCount = int(shown.size());
        writer.waitForFinished(5);
    }
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit) << writer.readAllStandardError().toStdString();
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(writer.readAllStandardOutput().trimmed(), QByteArray("last 1003"));
    ShowMessageLog(*window->dataLog);
    while (window->dataLog->canFetchMore({}))
        window->dataLog->fetchMore({});
    const QStringList shown = rows();
    EXPECT_EQ(shown.size(), 1003);
    EXPECT_FALSE(shown.contains(QStringLiteral("#Deleted")));
    EXPECT_EQ(shown.filter(QStringLiteral("Writer ")).size(), 1000);
    EXPECT_GE(refreshes, 1);
    EXPECT_TRUE(scope.boxes().asked.empty()) << (scope.boxes().asked.empty() ? std::string() : scope.boxes().asked[0].text.toStdString());
}

} // namespace
