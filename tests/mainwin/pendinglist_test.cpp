// The pending list of the main window over a real post office: what a fetch shows, when it
// draws the list anew, when it alerts, what a failed fetch leaves, and Get Messages.
#include <QAbstractItemModel>
#include <QDir>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include <functional>

#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "officefixture.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "settings/settingsstore.h"
#include "windowuser.h"

namespace {

// Checks how a fetch carries Bob's mailbox into the window's list, and when it must leave the list
// alone. The tests change the mailbox as another user or mail program would, then fetch through
// poll(), which draws only when the list no longer matches, or through Get Messages, which draws
// regardless. What happened is read from the items, the Pending panel, the count of model resets
// and the beeps. Items are destroyed by a redraw, so a test that expects one looks them up again
// by message, and unchanged pointers stand for an untouched list.
class PendingList : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        // Signing on comes before the window is made. If it fails, the assertion leaves SetUp with
        // the window still null; GoogleTest then skips the test body but still runs TearDown,
        // where resetting a null pointer does nothing.
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Every drawing of the list starts by emptying it.
        QObject::connect(list().model(), &QAbstractItemModel::modelReset, window.get(), [this] { ++redraws; });
    }
    void TearDown() override
    {
        // The window goes first, while the post office it was working on is still set up.
        window.reset();
        OfficeFixture::TearDown();
    }

    ListView &list() const { return *window->lvMsgs; }
    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }
    // Gives null when the list has no item for the message.
    QTreeWidgetItem *itemOf(const QString &subject) const { return list().ItemByKey(idOf(subject)); }
    // The polling timer's fetch.
    void poll() { window->FetchPhoneMessages(false, std::nullopt); }
    void clickGetNew() { ClickButton(*window, QStringLiteral("GetNew")); }
    // The items themselves, not their texts, so that comparing two results tells an untouched list
    // from one drawn again with the same content.
    QList<QTreeWidgetItem *> items() const
    {
        QList<QTreeWidgetItem *> all;
        for (int i = 0; i < list().topLevelItemCount(); ++i)
            all.append(list().topLevelItem(i));
        return all;
    }

    // The alerts the program sounded: with no sound file chosen, each is a beep.
    int alerts() { return sound.sound().beeps; }

    ScriptedBoxesScope scope;
    ScriptedSoundScope sound;
    std::unique_ptr<frmMain> window;
    // Tests compare this with a value noted earlier, because the first fetch already draws the
    // list.
    int redraws = 0;
};

TEST_F(PendingList, MessagesFromAnotherUserShowNamePhoneDateAndIcon)
{
    struct Row {
        const char *shows;
        QString subject;
        bool read;
        QString name;
        QString phone;
        int icon;
    };
    // The name starts at the eighth character, after "PHONE: ", and runs to the first TAB; a
    // leading "! " marks the message urgent and is not part of the name. So "PHONE: ! Ann Lee"
    // with 555-1234 after the TAB gives Ann Lee, 555-1234 and icon 2. Icons 1 and 2 are unread, 3
    // and 4 read, the even ones urgent.
    const Row rows[] = {
        {"an unread message", QStringLiteral("PHONE: Dana Ruiz\t555-0142"), false, QStringLiteral("Dana Ruiz"), QStringLiteral("555-0142"), 1},
        {"an urgent unread message", QStringLiteral("PHONE: ! Ann Lee\t555-1234"), false, QStringLiteral("Ann Lee"), QStringLiteral("555-1234"), 2},
        {"a read message", QStringLiteral("PHONE: Pat Quinn\t555-0199"), true, QStringLiteral("Pat Quinn"), QStringLiteral("555-0199"), 3},
        {"an urgent read message", QStringLiteral("PHONE: ! Lee Wong\t555-7777"), true, QStringLiteral("Lee Wong"), QStringLiteral("555-7777"), 4},
        {"no TAB: all of it is the name", QStringLiteral("PHONE: Sam Oduya"), false, QStringLiteral("Sam Oduya"), QString(), 1},
        {"seven characters: no name", QStringLiteral("PHONE: "), false, QString(), QString(), 1},
        {"fewer than seven", QStringLiteral("PHONE"), true, QString(), QString(), 3},
        {"a caller's name beyond ASCII", QString::fromUtf8("PHONE: Zoë Ångström-Łukasz\t+49 30 1234"), false,
         QString::fromUtf8("Zoë Ångström-Łukasz"), QStringLiteral("+49 30 1234"), 1},
        {"the phone is all after the first TAB", QStringLiteral("PHONE: Kim Park\t555-0100\text 12"), false,
         QStringLiteral("Kim Park"), QStringLiteral("555-0100\text 12"), 1},
    };
    for (const Row &row : rows)
        send(row.subject);
    // Marked as read before the first fetch, so the icons come from the state in the mailbox and
    // not from anything done in the window.
    for (const Row &row : rows) {
        if (row.read)
            readElsewhere(row.subject);
    }
    clickGetNew();

    ASSERT_EQ(list().topLevelItemCount(), int(std::size(rows)));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        QTreeWidgetItem *item = itemOf(row.subject);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), row.name);
        EXPECT_EQ(item->text(1), row.phone);
        EXPECT_EQ(list().Icon(item), row.icon);
        // The date column: the received date, four blanks, the time as the user's locale
        // writes a short time (the tests run in English (United States)).
        const QDateTime received = QDateTime::fromString(Messages::shared().Item(idOf(row.subject))->DateTimeReceived(),
                                                         QStringLiteral("yyyy/MM/dd HH:mm"));
        // The expected text is built from the time the message itself reports, not from the clock,
        // so a minute that passes during the test does no harm.
        EXPECT_EQ(item->text(2), received.toString(QStringLiteral("MM/dd/yy")) + QStringLiteral("    ")
                                     + received.toString(QStringLiteral("h:mm AP")));
    }
    EXPECT_TRUE(list().Sorted());
    // Three of the nine rows are marked read, which leaves six unread.
    EXPECT_EQ(pendingPanel(), QStringLiteral("9 Pending Messages, 6 Unread"));
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(PendingList, AnUnchangedInboxLeavesTheListAsItIs)
{
    // The number is padded to two digits, so the callers sort by name in the order of their
    // numbers: i = 3 gives "Caller 03" and 555-1003.
    for (int i = 0; i < 20; ++i)
        send(QStringLiteral("PHONE: Caller %1\t555-%2").arg(i, 2, 10, QLatin1Char('0')).arg(1000 + i));
    window->FetchPhoneMessages(true, true);
    ASSERT_EQ(list().topLevelItemCount(), 20);
    QTreeWidgetItem *chosen = itemOf(QStringLiteral("PHONE: Caller 15\t555-1015"));
    list().setCurrentItem(chosen);
    // Scrolled after the choice, since making an item current can scroll the list by itself; the
    // value is read back once both are done.
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum());
    const int scrolled = list().verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the list must be long enough to scroll";
    const QList<QTreeWidgetItem *> before = items();
    const int drawn = redraws;

    // Read in another mail program meanwhile: the list still shows it unread.
    readElsewhere(QStringLiteral("PHONE: Caller 03\t555-1003"));
    poll();
    EXPECT_EQ(redraws, drawn);
    EXPECT_EQ(items(), before);
    EXPECT_EQ(list().selectedItems(), QList<QTreeWidgetItem *>{chosen});
    EXPECT_EQ(list().verticalScrollBar()->value(), scrolled);
    // The list keeps the unread icon while the collection, checked next, already has the message
    // as read. The fetch renewed the collection, but a change of read state alone is no reason to
    // draw.
    EXPECT_EQ(list().Icon(itemOf(QStringLiteral("PHONE: Caller 03\t555-1003"))), 1);
    EXPECT_TRUE(Messages::shared().Item(idOf(QStringLiteral("PHONE: Caller 03\t555-1003")))->Read);

    // Nothing changed at all, twice.
    poll();
    // The second fetch compares with what the first one left behind, so it would show a fetch that
    // upsets its own next comparison.
    poll();
    EXPECT_EQ(redraws, drawn);
    EXPECT_EQ(items(), before);
}

TEST_F(PendingList, AListThatNoLongerMatchesIsDrawnAnew)
{
    const QString kept = QStringLiteral("PHONE: Pat Quinn\t555-0199");
    const QString replaced = QStringLiteral("PHONE: Dana Ruiz\t555-0142");
    const QString replacement = QStringLiteral("PHONE: Sam Oduya\t555-0100");
    send(kept);
    send(replaced);
    window->FetchPhoneMessages(true, true);
    // Noted now, because after the first step no message has this subject any more.
    const QString replacedId = idOf(replaced);

    struct Step {
        const char *shows;
        std::function<void()> change;
    };
    // The steps run in this order on one list. After each, the fetch must come back to the same
    // two messages, Pat Quinn and Sam Oduya.
    const Step steps[] = {
        {"one message replaced by another, the same count", [&] {
             // One goes and one comes, so the count stays at two; a fetch that compared only
             // counts would miss the change.
             deleteElsewhere(replaced);
             send(replacement);
         }},
        {"an item taken out of the list", [&] { delete list().topLevelItem(0); }},
        {"an item swapped for one of no message", [&] {
             // Again the count stays at two, but the new item has a key that belongs to no
             // message. The keys have to be compared.
             delete list().topLevelItem(0);
             list().AddItem(QStringLiteral("1.M1P1Q1.nothing"), QStringLiteral("Nobody"), 1);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.shows);
        step.change();
        // Noted after the change, so that only what the fetch itself draws is counted.
        const int drawn = redraws;
        poll();
        EXPECT_EQ(redraws, drawn + 1);
        ASSERT_EQ(list().topLevelItemCount(), 2);
        EXPECT_NE(itemOf(kept), nullptr);
        EXPECT_NE(itemOf(replacement), nullptr);
        EXPECT_EQ(list().ItemByKey(replacedId), nullptr);
    }
}

TEST_F(PendingList, TheSelectionSurvivesARedrawWhileItsMessageIsThere)
{
    const QString stays = QStringLiteral("PHONE: Pat Quinn\t555-0199");
    const QString goes = QStringLiteral("PHONE: Dana Ruiz\t555-0142");
    send(stays);
    send(goes);
    window->FetchPhoneMessages(true, true);

    QTreeWidgetItem *old = itemOf(stays);
    list().setCurrentItem(old);
    // Get Messages draws anew even though nothing changed, so the old pointer must not be used
    // from here on; the item is looked up again below.
    clickGetNew();
    ASSERT_NE(itemOf(stays), nullptr);
    EXPECT_EQ(list().selectedItems(), QList<QTreeWidgetItem *>{itemOf(stays)});
    EXPECT_EQ(window->GetSelectedMsgKey(), idOf(stays));

    list().setCurrentItem(itemOf(goes));
    deleteElsewhere(goes);
    clickGetNew();
    EXPECT_EQ(list().topLevelItemCount(), 1);
    // With its message gone the selection is empty. It does not move to the message that is left.
    EXPECT_EQ(window->GetSelectedMsgKey(), QString());
}

TEST_F(PendingList, AGrownUnreadCountAlertsOnceAndAQuietFetchNever)
{
    struct Step {
        const char *shows;
        std::function<void()> change;
        std::function<void()> fetch;
        int alerts;  // in all, after the step
    };
    // Hides the member of the same name, so that the table can hold it as a plain callable; this->
    // is what reaches the member.
    const auto poll = [this] { this->poll(); };
    // The unread count seen by the fetches runs 1, 2, 2, 3, 3, 4, 3. It grows at the second,
    // fourth and sixth, and the fourth is quiet, so two alerts remain. The quiet fetch must still
    // remember its count: otherwise the fifth step, with one read and one arrived, would compare 3
    // with 2 and beep.
    const Step steps[] = {
        {"the start-up fetch", [&] { send(QStringLiteral("PHONE: A\t1")); }, [this] { window->FetchPhoneMessages(true, true); }, 0},
        {"a new unread message", [&] { send(QStringLiteral("PHONE: B\t2")); }, poll, 1},
        {"the next fetch, nothing changed", [] {}, poll, 1},
        {"a new message fetched quietly", [&] { send(QStringLiteral("PHONE: C\t3")); }, [this] { window->FetchPhoneMessages(false, true); }, 1},
        {"one read elsewhere while another arrives", [&] {
             readElsewhere(QStringLiteral("PHONE: A\t1"));
             send(QStringLiteral("PHONE: D\t4"));
         }, poll, 1},
        {"Get Messages with a new one", [&] { send(QStringLiteral("PHONE: E\t5")); }, [this] { clickGetNew(); }, 2},
        {"a message read in the program, then nothing new",
         [] { Messages::shared().Item(idOf(QStringLiteral("PHONE: B\t2")))->NoteText(); }, poll, 2},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.shows);
        step.change();
        step.fetch();
        // The beeps are not reset between steps, so each expected number is the total so far.
        EXPECT_EQ(alerts(), step.alerts);
    }
    EXPECT_EQ(list().topLevelItemCount(), 5);
}

TEST_F(PendingList, AFailedFetchIsShownInTheStatusBarAndLosesNothingListed)
{
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    send(QStringLiteral("PHONE: Sam Oduya\t555-0100"));
    window->FetchPhoneMessages(true, true);
    const QList<QTreeWidgetItem *> before = items();
    const QString counts = QStringLiteral("3 Pending Messages, 3 Unread");
    ASSERT_EQ(pendingPanel(), counts);

    struct Row {
        const char *shows;
        std::function<void()> fail;
        std::function<void()> mend;
        // A mailbox that cannot be read leaves the collection untouched, at 3. A message given
        // twice fails at the second adding, when only the first is in, which leaves 1.
        int kept;  // messages left in the collection
        QString notice;
        int alerts;  // after the fetch that gets through again
    };
    const QString away = bobsMaildir() + QStringLiteral(".away");
    const Row rows[] = {
        {"the mailbox gone", [&] { ASSERT_TRUE(QDir().rename(bobsMaildir(), away)); },
         [&] { ASSERT_TRUE(QDir().rename(away, bobsMaildir())); }, 3,
         QStringLiteral("Cannot Get Messages - The mailbox %1 cannot be read").arg(bobsMaildir()), 0},
        // What was added before the failure stays; the list is not drawn from half a fetch.
        {"a mail system that gives one message twice", [] { RecordedMail::record().repeatFirst = true; },
         [] { RecordedMail::record().repeatFirst = false; }, 1,
         QStringLiteral("Cannot Get Messages - This key is already associated with an element of this collection"),
         // The collection lost two unread messages, so the next good fetch finds the count grown.
         1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        row.fail();
        clickGetNew();
        // The same item pointers: a failed fetch must not have drawn the list, even though Get
        // Messages otherwise always does.
        EXPECT_EQ(items(), before);
        EXPECT_EQ(Messages::shared().Count(), row.kept);
        EXPECT_EQ(pendingPanel(), row.notice);
        // The tooltip holds the reason alone, the panel the same reason with a heading in front.
        EXPECT_EQ(QStringLiteral("Cannot Get Messages - ") + window->StatusBar1->toolTip(), row.notice);
        // The notice stays until a fetch gets through, also when the bar is clicked.
        QTest::mouseClick(window->StatusBar1, Qt::LeftButton, {}, window->StatusBar1->PanelRect(QStringLiteral("Pending")).center());
        EXPECT_EQ(pendingPanel(), row.notice);
        // The cause is still there, so this fetch fails too and must leave the same notice.
        poll();
        EXPECT_EQ(pendingPanel(), row.notice);

        row.mend();
        // The list still matches the mailbox, yet this fetch has to put the counts back in the
        // panel and clear the tooltip.
        poll();
        EXPECT_EQ(pendingPanel(), counts);
        EXPECT_EQ(window->StatusBar1->toolTip(), QString());
        EXPECT_EQ(Messages::shared().Count(), 3);
        EXPECT_EQ(list().topLevelItemCount(), 3);
        EXPECT_EQ(alerts(), row.alerts);
        // Reset so that the next row's alerts are counted from zero.
        sound.sound().beeps = 0;
    }
    // The fetch tells its failure in the status bar; only the receipt check that Get Messages
    // runs after it, on the mailbox that is gone, has a box of its own.
    ASSERT_EQ(scope.boxes().asked.size(), 1u);
    EXPECT_EQ(scope.boxes().asked[0].title, QStringLiteral("Get Return Receipts Error"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PendingList, GetMessagesForcesDeliveryAndDrawsTheListAnew)
{
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    window->FetchPhoneMessages(true, true);
    const int drawn = redraws;
    // Downloads are compared with this starting value, so whatever the set-up and the first fetch
    // caused does not count.
    const int downloads = RecordedMail::record().downloads;

    clickGetNew();
    EXPECT_EQ(redraws, drawn + 1) << "drawn anew although nothing changed";
    EXPECT_EQ(RecordedMail::record().downloads, downloads) << "the setting is off";

    // Saved while the window is open: the next Get Messages has to take it up without a restart.
    SaveSetting(QStringLiteral("Preferences"), QStringLiteral("ForceDelivery"), QStringLiteral("True"));
    clickGetNew();
    window->GetMessages();
    // The button and the direct call go the same way, and each forces one delivery, hence two
    // more.
    EXPECT_EQ(RecordedMail::record().downloads, downloads + 2);
    EXPECT_EQ(RecordedMail::record().cursorAtDownload, Qt::WaitCursor);
    // Qt gives null when no override cursor is set, so every wait cursor put up has been taken
    // down again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(list().topLevelItemCount(), 1);
}

TEST_F(PendingList, TheListIsBusyOnlyWhileAFetchDrawsIt)
{
    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    QList<bool> busyWhileAdding;
    // Sender and receiver live in one thread, so the lambda runs inside the insertion and notes
    // the flag as it is at that moment, not after the drawing is over.
    QObject::connect(list().model(), &QAbstractItemModel::rowsInserted, window.get(),
            [&] { busyWhileAdding.append(window->PendingListBusy); });
    window->FetchPhoneMessages(true, true);
    EXPECT_EQ(busyWhileAdding, QList<bool>{true});
    EXPECT_FALSE(window->PendingListBusy);
    // Drawing without a fetch adds the one message again, this time with the flag off, so the
    // record becomes true, false.
    window->ShowPendingList();
    EXPECT_EQ(busyWhileAdding, (QList<bool>{true, false}));
}

} // namespace
