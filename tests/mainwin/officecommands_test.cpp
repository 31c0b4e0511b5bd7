// The main window's commands on a real post office as an office meets them: sending when the
// post office has gone, the pending list's date order, deleting several messages at once, a
// follow-up on a message a colleague deleted, and closing the window on a slip being written.
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <csignal>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "officewindow.h"
#include "qtprint.h"
#include "settings/settings.h"
#include "mainwin/shutdown.h"
#include "windowuser.h"

namespace {

// Works Bob's main window with simulated keys, clicks and menu commands, then compares what came
// of it: the message boxes asked, what the window shows, and the files left in the Maildirs. The
// fixture's helpers supply these actions and readings to the tests. Several tests are tables whose
// rows share one window and one post office, so the rows clear the recorded boxes and either empty
// the mailbox or keep a running total. An answer to a question has to be scripted before the
// command that asks it.
const QString Subject = QStringLiteral("PHONE: Dana Ruiz\t555-0142");

// Bob's program, its real main window, on the post office he shares with Ann.
class OfficeWindow : public OfficeWindowFixture
{
protected:
    QAction *menuItem(const QString &menu, const QString &caption) const { return MenuItem(*window, menu, caption); }
    void clickButton(const QString &key) { ClickButton(*window, key); }
    void clickItem(QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = {}) { ClickItem(*window, item, modifiers); }
    void clickBox(int index) { ClickBox(*window, index); }
    void type(int box, const QString &text) { QTest::keyClicks(window->tbMsg[box], text); }

    // A new slip to Ann, typed in as the receptionist does.
    void writeSlip(const QString &to = QStringLiteral("Ann Lee"))
    {
        // Ctrl+N comes first because type() adds keys to what a box holds and clears nothing. Box
        // 3 takes the recipient, 4 the caller and 7 the note.
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
        type(3, to);
        type(4, QStringLiteral("Dana Ruiz"));
        type(7, QStringLiteral("Needs the quote"));
    }

    // Column 0 from top to bottom, so comparing the result checks the order of the list as well as
    // its content.
    QStringList listNames() const
    {
        QStringList names;
        for (int i = 0; i < window->lvMsgs->topLevelItemCount(); ++i)
            names << window->lvMsgs->topLevelItem(i)->text(0);
        return names;
    }
    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }
    // A Maildir message lies in "new" until a mail reader moves it to "cur", so both are counted;
    // looking in one alone could miss a message that is still stored.
    QStringList storedFiles() const { return filesIn(QStringLiteral("bob"), QStringLiteral("new")) + filesIn(QStringLiteral("bob"), QStringLiteral("cur")); }
    // Only the files go. The window learns of it at its next fetch, so a caller has to fetch
    // before it reads the list.
    void emptyBobsMailbox()
    {
        for (const QString &folder : {QStringLiteral("new"), QStringLiteral("cur")}) {
            for (const QString &file : filesIn(QStringLiteral("bob"), folder))
                QFile::remove(bobsMaildir() + QLatin1Char('/') + folder + QLatin1Char('/') + file);
        }
    }
};

using OfficeCommands = OfficeWindow;

TEST_F(OfficeCommands, SendingWhenThePostOfficeHasGoneSaysWhyAndKeepsTheSlip)
{
    // A sibling of the post office, so that moving it away and back is a plain rename within one
    // parent folder.
    const QString moved = postOffice + QStringLiteral(".moved");
    const struct {
        const char *what;
        bool emptyFolderLeft;  // as a mount point is, with the share not mounted
        QString reason;
    } rows[] = {
        {"its folder renamed", false, QStringLiteral("The post office folder %1 is not there").arg(postOffice)},
        {"the share it is on not mounted", true,
         QStringLiteral("The post office folder %1 holds no address book: it is not the post office, or the share it is on "
                        "is not mounted").arg(postOffice)},
    };
    // Ann's inbox is not emptied between the rows, so the count runs on: 1 after the first row, 2
    // after the second.
    int sent = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        scope.boxes().asked.clear();
        // The slip is written while the post office is still there, so the failure below can only
        // come from Send.
        writeSlip();
        ASSERT_TRUE(QDir().rename(postOffice, moved));
        if (row.emptyFolderLeft) {
            ASSERT_TRUE(QDir().mkdir(postOffice));
        }
        clickButton(QStringLiteral("Send"));

        // The whole list of boxes is compared, so a second box, or the reason without its heading,
        // fails as well.
        EXPECT_EQ(scope.boxes().asked, (std::vector<AskedBox>{{QStringLiteral("Error Sending Message\r\n\r\n") + row.reason,
                                                               MsgBoxStyle::Exclamation, QStringLiteral("MAPI Ringwell")}}));
        EXPECT_EQ(window->SlipText(3), QStringLiteral("Ann Lee")) << "the slip is kept to send again";
        EXPECT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz"));
        if (row.emptyFolderLeft) {
            EXPECT_EQ(QDir(postOffice).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
                << "nothing is made where the post office should be";
            // The empty folder has to go before the rename below, because QDir::rename refuses a
            // name that exists. Removing it recursively also clears whatever a failed expectation
            // above found in it.
            ASSERT_TRUE(QDir(postOffice).removeRecursively());
        }

        // With the post office back the same slip goes.
        ASSERT_TRUE(QDir().rename(moved, postOffice));
        scope.boxes().asked.clear();
        clickButton(QStringLiteral("Send"));
        EXPECT_TRUE(scope.boxes().asked.empty());
        EXPECT_EQ(window->SlipText(3), QString());
        // The macro evaluates its arguments once, so the total goes up by exactly one for each
        // row.
        EXPECT_EQ(annsInbox().size(), ++sent);
    }
}

TEST_F(OfficeCommands, TheDateColumnSortsByTheTimeReceived)
{
    // Ann's messages reach Bob at chosen times: a Maildir name begins with its delivery time.
    const auto deliverAt = [this](const QString &caller, const QDateTime &when) {
        // Noted before sending: the one file that is not in this list afterwards is the message
        // just sent.
        const QStringList before = filesIn(QStringLiteral("bob"), QStringLiteral("new"));
        send(QStringLiteral("PHONE: ") + caller + QStringLiteral("\t555-0100"));
        for (const QString &file : filesIn(QStringLiteral("bob"), QStringLiteral("new"))) {
            if (before.contains(file))
                continue;
            const QString folder = bobsMaildir() + QStringLiteral("/new/");
            // Dana's file, for example, becomes her delivery time in seconds followed by
            // ".M000000P1Q4.test", 4 being the length of her name. The rename has to come before
            // the fetch that is to show the time. A failed assertion here leaves only the lambda,
            // not the test.
            ASSERT_TRUE(QFile::rename(folder + file, folder + QStringLiteral("%1.M000000P1Q%2.test")
                                                                   .arg(when.toSecsSinceEpoch())
                                                                   .arg(caller.size())));
        }
    };
    const auto at = [](int year, int month, int day, int hour, int minute) {
        // The time is local. It goes into the file name as seconds since the epoch and is expected
        // back in local time, so the result does not hang on the machine's time zone.
        return QDateTime(QDate(year, month, day), QTime(hour, minute));
    };
    // The times are chosen so that sorting the column as text would fail. Compared character by
    // character, "10:15 AM" comes before "1:30 PM" and that before "9:05 AM", while "12/28/25"
    // comes after every "01/05/26"; the order would be Cyrus, Bea, Dana, Al.
    deliverAt(QStringLiteral("Dana"), at(2026, 1, 5, 9, 5));
    deliverAt(QStringLiteral("Bea"), at(2026, 1, 5, 13, 30));
    deliverAt(QStringLiteral("Cyrus"), at(2026, 1, 5, 10, 15));
    deliverAt(QStringLiteral("Al"), at(2025, 12, 28, 16, 45));
    clickButton(QStringLiteral("GetNew"));
    ASSERT_EQ(listNames(), (QStringList{"Al", "Bea", "Cyrus", "Dana"})) << "sorted by name at first";
    ASSERT_EQ(window->lvMsgs->ItemByKey(idOf(QStringLiteral("PHONE: Bea\t555-0100")))->text(2),
              QStringLiteral("01/05/26    1:30 PM"));

    QHeaderView *header = window->lvMsgs->header();
    // Clicks the middle of the section, since a press near its edge would take hold of the resize
    // handle instead of sorting.
    const auto clickDate = [header] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
    };
    clickDate();
    EXPECT_EQ(listNames(), (QStringList{"Al", "Dana", "Cyrus", "Bea"})) << "last December first, then the morning";
    // A second click on the same column turns the order round.
    clickDate();
    EXPECT_EQ(listNames(), (QStringList{"Bea", "Cyrus", "Dana", "Al"}));

    // A message that comes in goes to its place by its time.
    deliverAt(QStringLiteral("Eve"), at(2026, 1, 5, 11, 0));
    clickButton(QStringLiteral("GetNew"));
    // The fetch keeps both the column and the direction chosen: in falling order Eve's 11:00
    // belongs between Bea's 1:30 PM and Cyrus's 10:15 AM.
    EXPECT_EQ(listNames(), (QStringList{"Bea", "Eve", "Cyrus", "Dana", "Al"}));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(OfficeCommands, DeleteMessageDeletesEverySelectedMessageAfterOneQuestion)
{
    // Kept in alphabetical order, as the list sorts by name at first; the position of a caller
    // here is then also its row in the list.
    const QStringList callers{"Al", "Bea", "Cyrus", "Dana", "Eve"};
    const struct {
        const char *what;
        QStringList selected;
        int answer;
        QString question;
        QStringList left;
    } rows[] = {
        {"all five", callers, MsgBoxAnswer::Yes, QStringLiteral("Are You Sure You Want to Delete the 5 Selected Messages?"), {}},
        {"two of five", {"Bea", "Dana"}, MsgBoxAnswer::Yes,
         QStringLiteral("Are You Sure You Want to Delete the 2 Selected Messages?"), {"Al", "Cyrus", "Eve"}},
        {"one", {"Cyrus"}, MsgBoxAnswer::Yes, QStringLiteral("Are You Sure You Want to Delete the Selected Message?"),
         {"Al", "Bea", "Dana", "Eve"}},
        {"all five, answered No", callers, MsgBoxAnswer::No,
         QStringLiteral("Are You Sure You Want to Delete the 5 Selected Messages?"), callers},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        emptyBobsMailbox();
        for (const QString &caller : callers)
            send(QStringLiteral("PHONE: ") + caller + QStringLiteral("\t555-0100"));
        clickButton(QStringLiteral("GetNew"));
        // Also shows that nothing of the row before is left, and lets the clicks below use
        // positions in callers as list rows.
        ASSERT_EQ(listNames(), callers);
        // Picked with the mouse, the first with a click, the others with Ctrl held.
        for (const QString &caller : row.selected) {
            const int at = int(callers.indexOf(caller));
            // A plain click drops any earlier selection and a Ctrl click adds to it. For the
            // second table row, Bea at 1 is clicked plainly and Dana at 3 with Ctrl, which leaves
            // two selected.
            clickItem(window->lvMsgs->topLevelItem(at), caller == row.selected.first() ? Qt::NoModifier : Qt::ControlModifier);
        }
        ASSERT_EQ(window->lvMsgs->selectedItems().size(), row.selected.size());
        scope.boxes().asked.clear();
        // Set before the trigger, because the question is asked and answered while the menu
        // command runs.
        scope.boxes().answers = {row.answer};
        menuItem(QStringLiteral("&Edit"), QStringLiteral("Delete &Message"))->trigger();

        EXPECT_EQ(scope.boxes().asked, (std::vector<AskedBox>{{row.question, MsgBoxStyle::YesNoCancel + MsgBoxStyle::Question,
                                                               QStringLiteral("MAPI Ringwell")}}));
        EXPECT_EQ(listNames(), row.left);
        // Deleting has to reach the disk, not only the list; after No all five files must still be
        // there.
        EXPECT_EQ(storedFiles().size(), row.left.size());
        // The panel's first word is the number of pending messages, so "3 Pending Messages, ..."
        // gives "3". The unread count after it is not compared here.
        EXPECT_EQ(pendingPanel().section(QLatin1Char(' '), 0, 0), QString::number(row.left.size()));
    }
}

TEST_F(OfficeCommands, AFollowUpOnAMessageDeletedElsewhereSaysSoAndTicksNothing)
{
    const QString gone = QStringLiteral("The message is no longer in the mailbox: it was deleted elsewhere (by another copy "
                                        "of the program, or by someone who shares the mailbox). The change was not saved.");
    const struct {
        const char *what;
        bool fetchedSince;  // the polling timer fetched after the other copy deleted it
    } rows[] = {
        {"the list fetched again since", true},
        {"nothing fetched since", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        send(Subject, QStringLiteral("NAME:\t\tDana Ruiz\r\nMESSAGE:\tCall back\r\n"));
        clickButton(QStringLiteral("GetNew"));
        clickItem(window->lvMsgs->ItemByKey(idOf(Subject)));
        ASSERT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz"));
        // The box must be enabled to begin with, or finding it disabled after the failed save
        // would prove nothing.
        ASSERT_TRUE(window->chMsg[6]->isEnabled());
        // The message goes only after it was opened, so the slip still shows something the mailbox
        // no longer holds. In the first row a fetch notices this before the tick, in the second
        // the save is the first to find out.
        deleteElsewhere(Subject);
        if (row.fetchedSince)
            window->FetchPhoneMessages(false, std::nullopt);
        scope.boxes().asked.clear();

        clickBox(6);
        EXPECT_EQ(scope.boxes().asked,
                  (std::vector<AskedBox>{{gone, MsgBoxStyle::Exclamation, QStringLiteral("MAPI Ringwell")}}));
        EXPECT_FALSE(window->chMsg[6]->isChecked());
        EXPECT_FALSE(window->chMsg[6]->isEnabled()) << "the slip belongs to no message of the mailbox now";
        EXPECT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz")) << "what it said stays to be read";
        // This holds in the second row too, where nothing was fetched after the deletion: the
        // failed save itself brings the list and the counts up to date.
        EXPECT_EQ(window->lvMsgs->topLevelItemCount(), 0);
        EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread"));
        EXPECT_EQ(storedFiles(), QStringList()) << "the save brought nothing back";

        // Another tick asks nothing more and saves nothing.
        scope.boxes().asked.clear();
        // The slip no longer belongs to a message, so a click on another box must neither repeat
        // the notice nor write a file.
        clickBox(7);
        EXPECT_TRUE(scope.boxes().asked.empty());
        EXPECT_EQ(storedFiles(), QStringList());
    }
}

// Closing the window while a slip is being written.
enum class Close { CloseBox, FileExit, Terminate };

// One way to close the window, the state of the slip at that moment, and what must come of it.
// Typed and Unknown slips are filled in and differ only in the recipient, Defaults is a new slip
// left alone, and Received shows a message from the list.
struct CloseRow {
    const char *what;
    Close how;
    enum { Typed, Defaults, Received, Unknown } slip;
    std::optional<int> answer;  // none: no question is asked
    bool closed;
    int sentToAnn;
};

// GoogleTest finds this overload by argument lookup and prints the row's description when a test
// fails, instead of the bytes of the struct.
void PrintTo(const CloseRow &row, std::ostream *os)
{
    *os << row.what;
}

class ClosingWithASlip : public OfficeWindow, public ::testing::WithParamInterface<CloseRow>
{
};

TEST_P(ClosingWithASlip, AsksAboutTheSlipOnlyWhenTheUserCloses)
{
    const CloseRow &row = GetParam();
    if (row.slip == CloseRow::Received) {
        send(Subject, QStringLiteral("NAME:\t\tDana Ruiz\r\nMESSAGE:\tCall back\r\n"));
        clickButton(QStringLiteral("GetNew"));
        clickItem(window->lvMsgs->ItemByKey(idOf(Subject)));
        ASSERT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz"));
    } else if (row.slip == CloseRow::Defaults) {
        QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    } else {
        writeSlip(row.slip == CloseRow::Unknown ? QStringLiteral("Nobody Known") : QStringLiteral("Ann Lee"));
    }
    if (row.answer)
        scope.boxes().answers = {*row.answer};

    switch (row.how) {
    case Close::CloseBox:
        window->close();
        break;
    case Close::FileExit:
        menuItem(QStringLiteral("&File"), QStringLiteral("E&xit"))->trigger();
        break;
    case Close::Terminate:
        // The handler has to be in place before the signal is sent, as SIGTERM by default ends the
        // process, here the test program itself.
        InstallShutDown();
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        // kill returns without waiting for the window. The wait runs the event loop until the
        // window is hidden, for ten seconds at most.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 10000));
        break;
    }

    const AskedBox question{QStringLiteral("The phone message you are writing has not been sent."),
                            MsgBoxStyle::SendDiscardCancel + MsgBoxStyle::Question + MsgBoxStyle::DefaultButton3,
                            QStringLiteral("MAPI Ringwell")};
    if (row.answer) {
        ASSERT_FALSE(scope.boxes().asked.empty());
        // Only the first box is compared, since the row whose send fails can bring up another box
        // after the question. The assertion above keeps the index within the list.
        EXPECT_EQ(scope.boxes().asked[0], question);
    } else {
        EXPECT_TRUE(scope.boxes().asked.empty());
    }
    EXPECT_EQ(window->isVisible(), !row.closed);
    if (!row.closed) {
        EXPECT_EQ(window->SlipText(4), QStringLiteral("Dana Ruiz")) << "the slip is as it was";
        // A close that was called off must not leave a shutdown begun.
        EXPECT_FALSE(ShutDownUnderWay());
    }
    EXPECT_EQ(annsInbox().size(), row.sentToAnn);
}

const CloseRow CloseRows[] = {
    {"the close box, Cancel: the window stays", Close::CloseBox, CloseRow::Typed, MsgBoxAnswer::Cancel, false, 0},
    {"the close box, Discard", Close::CloseBox, CloseRow::Typed, MsgBoxAnswer::Discard, true, 0},
    {"the close box, Send", Close::CloseBox, CloseRow::Typed, MsgBoxAnswer::Send, true, 1},
    {"File Exit, Cancel", Close::FileExit, CloseRow::Typed, MsgBoxAnswer::Cancel, false, 0},
    {"File Exit, Send", Close::FileExit, CloseRow::Typed, MsgBoxAnswer::Send, true, 1},
    {"a send that fails keeps the window", Close::CloseBox, CloseRow::Unknown, MsgBoxAnswer::Send, false, 0},
    {"a new slip with nothing typed", Close::CloseBox, CloseRow::Defaults, std::nullopt, true, 0},
    {"a received message on the slip", Close::FileExit, CloseRow::Received, std::nullopt, true, 0},
    {"SIGTERM ends without a question", Close::Terminate, CloseRow::Typed, std::nullopt, true, 0},
};

std::string CloseRowName(const ::testing::TestParamInfo<CloseRow> &info)
{
    // Test names allow no blanks or colons, so the descriptions cannot serve. The names go by
    // position: index 5 is the row of the failing send and gives "FailedSendStays". A row added to
    // CloseRows needs its name at the same place here, or later rows get the wrong name and the
    // last reads past the end.
    static const char *const names[] = {"CloseBoxCancel", "CloseBoxDiscard", "CloseBoxSend",    "ExitCancel", "ExitSend",
                                        "FailedSendStays", "NothingTyped",   "ReceivedMessage", "Sigterm"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Rows, ClosingWithASlip, ::testing::ValuesIn(CloseRows), CloseRowName);

} // namespace
