// The main window's tabs and pending list: the tabs and what a change of tab does to the slip
// and the lists, the Alt keys, sorting by the column headers, the selected message, opening a
// message with a click or Enter, and clearing the slip.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "data/jet/datacontrol.h"
#include "data/moddata.h"
#include "data/moddatalog.h"
#include "mail/messages.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

// Messages in the collection as a fetch leaves it, and the pending list drawn from it.
void ListMessages(frmMain &window, const QStringList &keys, const QStringList &names, const QStringList &phones)
{
    // The three lists run in parallel, so names and phones must be at least as long as keys.
    // Messages are added to whatever the collection already holds; a test that lists more than
    // once clears it first.
    for (int i = 0; i < keys.size(); ++i)
        Messages::shared().Add(keys[i], QStringLiteral("PHONE: ") + names[i] + QLatin1Char('\t') + phones[i],
                               QStringLiteral("2026/12/18 09:05"), false, names[i], QString());
    window.ShowPendingList();
}

// A log of two sent slips, one of them awaiting its receipt, for the log tabs to show.
class TwoLoggedSlips
{
public:
    TwoLoggedSlips()
    {
        const QString path = m_dir.filePath(QStringLiteral("msglog.mdb"));
        Settings::shared().SetMessageLog(path);
        Settings::shared().SetMessageLogEnabled(true);
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(CreateLogDatabase(path));
        // The first slip, from Pat Quinn, asks for no receipt and the second, from Dana Ruiz,
        // does. The receipt tab must therefore show one row and the log tab two.
        for (const bool receipt : {false, true}) {
            LogSlip slip;
            slip.date = QStringLiteral("3/14/96");
            slip.time = QStringLiteral("9:00 AM");
            slip.to = QStringLiteral("Ann Lee");
            slip.caller = receipt ? QStringLiteral("Dana Ruiz") : QStringLiteral("Pat Quinn");
            slip.receiptRequested = receipt;
            QString dateError;
            EXPECT_GT(LogMessage(slip, dateError), 0);
        }
        // The tests start with the log closed, so that opening it is left to the window's tabs.
        CloseLogDatabase();
    }

private:
    // The folder and the log in it are deleted with this object. Tests declare it before the
    // window, so the window is destroyed first and the file outlives it.
    QTemporaryDir m_dir;
};

} // namespace

TEST(MainWindow, TabsHaveTheirCaptionsKeysAndTooltips)
{
    frmMain w;
    const char *rows[][3] = {
        {"&Pending Messages", "Pending", "List of Pending Phone Messages"},
        {"Rece&ipt Requested", "ReceiptRequested", "Messages Awaiting Return Receipt"},
        {"&Message Log", "MessageLog", "Log of Messages Sent and Received"},
        {"Call&backs Due", "OpenCalls", "Calls Sent and Not Yet Returned, Oldest First"},
    };
    // A fatal check, since the loop below reads the tabs by index. The row order is also the tab
    // numbering the other tests use: 0 is Pending, 1 the receipts and 2 the log.
    ASSERT_EQ(w.tabMessages->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.tabMessages->tabText(i), QLatin1String(rows[i][0]));
        EXPECT_EQ(w.tabMessages->tabBar()->tabData(i).toString(), QLatin1String(rows[i][1]));
        EXPECT_EQ(w.tabMessages->tabToolTip(i), QLatin1String(rows[i][2]));
    }
}

TEST(MainWindow, TabSwitchClearsTheSlipAndSwapsTheLists)
{
    TwoLoggedSlips log;
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    frmMain &w = *window;
    QAction *save = w.ToolbarButton(QStringLiteral("Save"));
    struct Step {
        int tab;
        int rows;  // of the log the list shows; -1: the log view is closed
        bool logListShown;
    };
    // The order of the steps matters: it goes from one log tab straight to the other in both
    // directions, closes the view by way of Pending, and then opens it again.
    const Step steps[] = {
        {1, 1, true},   // the slip awaiting its receipt
        {2, 2, true},   // the whole log
        {0, -1, false}, // leaving the log tabs closes the view
        {2, 2, true},
        {1, 1, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tab);
        // Filled again before each click, so that every change of tab has something to clear and
        // not just the first.
        w.MessageID = QStringLiteral("message-1");
        w.SetSlipText(4, QStringLiteral("Ann Lee"));
        ClickTab(w, step.tab);
        EXPECT_TRUE(w.MessageID.isEmpty());
        EXPECT_TRUE(w.SlipText(4).isEmpty());
        EXPECT_EQ(w.dblstMessages->isVisible(), step.logListShown);
        EXPECT_EQ(w.lvMsgs->isVisible(), !step.logListShown);
        // Save goes with the pending list: it is off as long as a log tab is shown.
        EXPECT_EQ(save->isEnabled(), !step.logListShown);
        EXPECT_EQ(LogViewOpen(), step.rows >= 0);
        // A closed view counts as no rows, so the -1 of the Pending step becomes 0 here.
        EXPECT_EQ(w.dataLog->rowCount(), qMax(step.rows, 0));
        // An override cursor stays until it is restored, so one left by the switch would show over
        // the whole program.
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST(MainWindow, AltKeysPickATabWhicheverControlHasTheFocus)
{
    TwoLoggedSlips log;
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    frmMain &w = *window;
    struct Row {
        Qt::Key key;
        const char *tab;
        QWidget *focus;
    };
    // Pending comes last, so that Alt+P is pressed on a log tab and has a real change to make.
    const Row rows[] = {
        {Qt::Key_I, "ReceiptRequested", w.dblstMessages},
        {Qt::Key_M, "MessageLog", w.dblstMessages},
        {Qt::Key_P, "Pending", w.lvMsgs},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tab);
        // Each row starts from a text box of the slip, a control that takes typed letters itself,
        // and the key goes to whatever has the focus, as from a keyboard. Afterwards the focus
        // must be on the list of the chosen tab.
        w.tbMsg[4]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), row.key, Qt::AltModifier);
        EXPECT_EQ(w.SelectedTabKey(), QLatin1String(row.tab));
        EXPECT_EQ(QApplication::focusWidget(), row.focus);
    }
    // Other keys reach the control unchanged.
    w.tbMsg[4]->setFocus();
    // The letters of the three shortcuts, typed without Alt: they must land in the box and leave
    // the tab alone.
    QTest::keyClicks(w.tbMsg[4], QStringLiteral("Pim"));
    EXPECT_EQ(w.SlipText(4), QStringLiteral("Pim"));
    EXPECT_EQ(w.SelectedTabKey(), QStringLiteral("Pending"));
}

TEST(MainWindow, ColumnHeaderClicksSortAndReverse)
{
    struct Row {
        const char *what;
        std::vector<int> clicks;  // 0-based sections
        QStringList keys;
        Qt::SortOrder order;
    };
    // A click on the column already sorted by reverses the direction; a click on another changes
    // the column and keeps the direction. By name, ignoring case, the order is Alpha, beta, Gamma,
    // so b, a, c; with case it would be b, c, a. By phone it is 0001, 0002, 0003, so b, c, a. For
    // {0, 0, 1} the second click turns to descending and the third carries that to the phones: a,
    // c, b.
    const Row rows[] = {
        {"first click sorts ascending", {0}, {"b", "a", "c"}, Qt::AscendingOrder},
        {"second click on it reverses", {0, 0}, {"c", "a", "b"}, Qt::DescendingOrder},
        {"third click sorts ascending again", {0, 0, 0}, {"b", "a", "c"}, Qt::AscendingOrder},
        {"another column keeps the direction", {0, 0, 0, 1}, {"b", "c", "a"}, Qt::AscendingOrder},
        {"another column after a reversal sorts descending", {0, 0, 1}, {"a", "c", "b"}, Qt::DescendingOrder},
        {"a new column's second click reverses", {0, 1, 1}, {"a", "c", "b"}, Qt::DescendingOrder},
    };
    ScriptedBoxesScope boxes;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The same three keys are added in every row, so the messages of the row before have to go
        // first.
        Messages::shared().Clear();
        // A new window for each row, so that no sort column or direction is carried over.
        auto window = ShownWindow();
        // Names differ in case only where the order depends on ignoring it.
        ListMessages(*window, {"a", "b", "c"}, {"beta", "Alpha", "Gamma"}, {"555-0003", "555-0001", "555-0002"});
        for (int section : row.clicks)
            ClickHeader(*window, section);
        EXPECT_EQ(window->lvMsgs->Keys(), row.keys);
        EXPECT_EQ(window->lvMsgs->SortOrder(), row.order);
        // The sort key counts columns from 0, as the header sections do.
        EXPECT_EQ(window->lvMsgs->SortKey(), row.clicks.back());
        EXPECT_TRUE(window->lvMsgs->Sorted());
        EXPECT_TRUE(window->MessageID.isEmpty()) << "a header click opens no message";
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST(MainWindow, SortedListPlacesNewItemsInOrder)
{
    frmMain w;
    // ColumnClick counts columns from 1, so this sorts by name: Abe, Mia, Zed give b, a, c, while
    // the phones would give a, b, c. The sort is switched on while the list is still empty, so
    // each item has to find its place as it arrives.
    w.ColumnClick(1);
    ListMessages(w, {"a", "b", "c"}, {"Mia", "Abe", "Zed"}, {"1", "2", "3"});
    EXPECT_EQ(w.lvMsgs->Keys(), QStringList({"b", "a", "c"}));
}

TEST(MainWindow, SortedListPlacesEachChangeAsAFullSortWould)
{
    struct Op {
        const char *key;
        int column;  // 0: a new item with this name
        const char *text;
    };
    // Names and phones that tie, in letter case too, so that the order among equals shows.
    const Op ops[] = {
        {"a", 0, "ann"}, {"a", 1, "555"}, {"b", 0, "Bob"}, {"b", 1, "444"}, {"c", 0, "ANN"},
        {"c", 1, "555"}, {"d", 0, "cy"}, {"d", 1, "444"}, {"e", 0, "Ann"}, {"e", 2, "z"},
        {"a", 1, "111"}, {"c", 0, "bob"}, {"b", 2, "z"}, {"d", 0, "ann"}, {"e", 1, "555"},
    };
    // Every column is tried in both directions, with the same operations applied to new lists each
    // time.
    for (int column : {0, 1, 2}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << column << " order " << order);
            // The first list stays sorted and places each change on its own; the second is the
            // reference, sorted as a whole after every change.
            ListView list, sortedEachTime;
            for (ListView *view : {&list, &sortedEachTime}) {
                view->setHeaderLabels({"Name", "Phone", "Date"});
                view->SetSortKey(column);
                view->SetSortOrder(order);
                view->SetSorted(true);
            }
            for (const Op &op : ops) {
                SCOPED_TRACE(testing::Message() << op.key << " " << op.column << " " << op.text);
                for (ListView *view : {&list, &sortedEachTime}) {
                    // The second list changes unsorted, then sorts itself whole.
                    if (view == &sortedEachTime)
                        view->SetSorted(false);
                    // Column 0 adds an item when its key is new and renames it when it is not: the
                    // first operation on c adds "ANN", and a later one turns that into "bob",
                    // which ties with b's "Bob".
                    if (op.column == 0 && !view->ItemByKey(QLatin1String(op.key)))
                        view->AddItem(QLatin1String(op.key), QLatin1String(op.text), 1);
                    else
                        view->SetSubItem(view->ItemByKey(QLatin1String(op.key)), op.column, QLatin1String(op.text));
                    if (view == &sortedEachTime)
                        view->SetSorted(true);
                }
                // Compared after every operation, so a failure names the first one that went
                // astray. Ties count: with a as "ann" and c as "ANN", both lists must agree on
                // which comes first.
                EXPECT_EQ(list.Keys(), sortedEachTime.Keys());
            }
        }
    }
}

TEST(MainWindow, SortedListKeepsTheSelectionOfAnItemThatMoves)
{
    frmMain w;
    ListMessages(w, {"k1", "k2", "k3"}, {"Ann", "Bob", "Cy"}, {"1", "2", "3"});
    w.ColumnClick(1);
    // Makes the item both current and selected. Qt keeps these two states apart, which is why both
    // are checked after the move.
    w.lvMsgs->setCurrentItem(w.lvMsgs->topLevelItem(0));
    ASSERT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k1"));
    // Renaming Ann to Zoe sends k1 from the first row to the last. A QTreeWidget drops the
    // selection of an item that is taken out, so a list that moves rows in that way has to restore
    // it.
    w.lvMsgs->SetSubItem(w.lvMsgs->topLevelItem(0), 0, QStringLiteral("Zoe"));
    EXPECT_EQ(w.lvMsgs->Keys(), QStringList({"k2", "k3", "k1"}));
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k1"));
    EXPECT_EQ(ListView::Key(w.lvMsgs->currentItem()), QStringLiteral("k1"));
}

TEST(MainWindow, SelectedMessageKeyIsTheFirstSelectedInListOrder)
{
    frmMain w;
    EXPECT_EQ(w.GetSelectedMsgKey(), QString()) << "empty list";
    ListMessages(w, {"k1", "k2", "k3"}, {"Ann", "Bob", "Cy"}, {"1", "2", "3"});
    EXPECT_EQ(w.GetSelectedMsgKey(), QString()) << "nothing selected";
    // Selected from the bottom up, k3 before k2, so that the k2 expected next shows that the
    // position in the list decides and not the order of selecting.
    w.lvMsgs->topLevelItem(2)->setSelected(true);
    w.lvMsgs->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k2"));
    w.ColumnClick(1);
    w.ColumnClick(1);  // descending: Cy, Bob, Ann
    // The same two items are still selected, but the list is turned round, so k3 now stands above
    // k2.
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k3"));
}

using PendingMessages = OfficeWindowFixture;

TEST_F(PendingMessages, ItemClickOpensTheMessageUnlessHeldBack)
{
    window->ItemClick();
    EXPECT_TRUE(window->MessageID.isEmpty()) << "an empty list opens nothing";
    // Two messages, so that the click has to open the right one and not merely the only one.
    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"), QStringLiteral("NAME:\t\tDana Ruiz\r\n"));
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"), QStringLiteral("NAME:\t\tPat Quinn\r\n"));
    window->FetchPhoneMessages(true, true);
    QTreeWidgetItem *item = window->lvMsgs->findItems(QStringLiteral("Pat Quinn"), Qt::MatchExactly).value(0);
    ClickItem(*window, item);
    EXPECT_EQ(window->SlipText(4), QStringLiteral("Pat Quinn"));
    EXPECT_EQ(window->MessageID, ListView::Key(item));
    EXPECT_EQ(window->GetSelectedMsgKey(), ListView::Key(item));

    // Empties the slip and drops the selection, so that the name expected below can come only from
    // the Enter key.
    window->ClearMessage();
    window->lvMsgs->setCurrentItem(item);
    window->lvMsgs->setFocus();
    QTest::keyClick(window->lvMsgs, Qt::Key_Return);
    EXPECT_EQ(window->SlipText(4), QStringLiteral("Pat Quinn")) << "Enter opens the message too";

    window->ClearMessage();
    // Selected before the flag goes up, so the empty slip expected below also shows that making an
    // item current does not open it by itself.
    window->lvMsgs->setCurrentItem(item);
    // With a message selected, only the flag keeps ItemClick from opening it. It is not reset by
    // the call, so the test lowers it again.
    window->SuppressItemClick = true;
    window->ItemClick();
    window->SuppressItemClick = false;
    EXPECT_TRUE(window->SlipText(4).isEmpty());
    EXPECT_TRUE(window->MessageID.isEmpty());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST(MainWindow, ClearMessageEmptiesTheSlipAndLeavesTheMessage)
{
    ScriptedBoxesScope boxes;
    auto window = ShownWindow();
    frmMain &w = *window;
    ListMessages(w, {"k1", "k2"}, {"Ann", "Bob"}, {"1", "2"});
    w.lvMsgs->topLevelItem(0)->setSelected(true);
    for (int i = 1; i <= 7; ++i)
        w.SetSlipText(i, QStringLiteral("text %1").arg(i));
    // Filled as a received message is, so that the follow-up boxes do not save.
    w.FillingSlip = true;
    // All ten boxes are enabled and ticked, so that both the unticking and the disabling of boxes
    // 6 to 9 are real changes.
    for (int i = 0; i <= 9; ++i) {
        w.chMsg[i]->setEnabled(true);
        w.chMsg[i]->setChecked(true);
    }
    w.FillingSlip = false;
    bool fillingWhileUnticked = false;
    // ClearMessage must hold FillingSlip up while it unticks the boxes, or the follow-up boxes
    // would save. Afterwards the flag is down again, so it can only be seen from inside the
    // signal. The connection is made after the ticking above, which therefore cannot set the
    // result.
    QObject::connect(w.chMsg[8], &QCheckBox::toggled, &w, [&] { fillingWhileUnticked = w.FillingSlip; });
    w.laBy->setText(QStringLiteral("Dana Ruiz"));
    w.cbForward->setEnabled(true);
    w.chkReturnReceipt->setChecked(true);
    w.lblReceiptStatus->setText(QStringLiteral("(Received)"));
    frmMain::SetTag(w.lblReceiptStatus, QStringLiteral("1"));
    // The button and the status label are put the opposite way round from how clearing must leave
    // them.
    w.cmdIgnore->show();
    w.lblReceiptStatus->hide();
    w.CallerSearchArmed = true;
    w.MessageID = QStringLiteral("k1");

    w.ClearMessage();

    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(w.SlipText(i).isEmpty()) << i;
    for (int i = 0; i <= 9; ++i) {
        EXPECT_FALSE(w.chMsg[i]->isChecked()) << i;
        // Boxes 0 to 5 stay usable on an empty slip; 6 to 9 are disabled until something enables
        // them again.
        EXPECT_EQ(w.chMsg[i]->isEnabled(), i < 6) << i;
    }
    EXPECT_TRUE(fillingWhileUnticked);
    EXPECT_FALSE(w.FillingSlip);
    EXPECT_TRUE(w.laBy->text().isEmpty());
    EXPECT_FALSE(w.cbForward->isEnabled());
    EXPECT_FALSE(w.chkReturnReceipt->isChecked());
    EXPECT_TRUE(w.lblReceiptStatus->text().isEmpty());
    EXPECT_EQ(frmMain::Tag(w.lblReceiptStatus), QStringLiteral("0"));
    EXPECT_TRUE(w.cmdIgnore->isHidden());
    EXPECT_FALSE(w.lblReceiptStatus->isHidden());
    EXPECT_FALSE(w.CallerSearchArmed);
    EXPECT_TRUE(w.MessageID.isEmpty());
    // Clearing also takes the selection out of the pending list, where k1 was selected at the
    // start.
    EXPECT_EQ(w.GetSelectedMsgKey(), QString());
    // A flag left up here would keep later clicks on the list from opening messages.
    EXPECT_FALSE(w.SuppressItemClick);
    EXPECT_TRUE(boxes.boxes().asked.empty()) << "deselecting opens nothing, and the boxes saved nothing";

    // Edit > Clear Ringwell does the same.
    w.SetSlipText(3, QStringLiteral("Pat"));
    w.MessageID = QStringLiteral("k2");
    MenuItem(w, QStringLiteral("&Edit"), QStringLiteral("C&lear Ringwell"))->trigger();
    EXPECT_TRUE(w.SlipText(3).isEmpty());
    EXPECT_TRUE(w.MessageID.isEmpty());
}

TEST(MainWindow, ClearMessageTextKeepsTheShownMessage)
{
    frmMain w;
    w.MessageID = QStringLiteral("k1");
    // Shown beforehand, so that a call that hid the button, as ClearMessage does, would be
    // noticed.
    w.cmdIgnore->show();
    w.SetSlipText(7, QStringLiteral("note"));
    // Unlike ClearMessage, this empties the text alone: the message stays the current one and its
    // button stays in place.
    w.ClearMessageText();
    EXPECT_TRUE(w.SlipText(7).isEmpty());
    EXPECT_EQ(w.MessageID, QStringLiteral("k1"));
    EXPECT_FALSE(w.cmdIgnore->isHidden());
}
