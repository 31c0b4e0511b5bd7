// The main window: its controls, commands, tabs, sorting, status bar, placement and layout.
#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "text/modtext.h"
#include "platform/help.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "recordingmain.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"

namespace {

// Works the main window through real clicks and keys and checks what it shows, which commands it
// calls and what it stores. RecordingMain notes the commands in its list of calls, so a test
// compares that list, in order, with what a button, menu item or tab should cause. The helpers
// find the place to click or the menu item to trigger. Placement tests write the Startup setting
// before a window is built, since the window restores itself from it on construction and writes it
// again on closing.
const QString Prefs = QStringLiteral("Preferences");

// An EXPECT, because a fatal ASSERT cannot stand in a function that returns a value; the window is
// handed back either way. It waits until the window is exposed, not until it is active, so tests
// about the focus wait for that themselves.
std::unique_ptr<RecordingMain> ShownWindow()
{
    auto window = std::make_unique<RecordingMain>();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Clicks the widget the toolbar made for the action instead of triggering the action, so the click
// takes the user's path.
void ClickButton(frmMain &window, const QString &key)
{
    QWidget *button = window.toolbarMain->widgetForAction(window.ToolbarButton(key));
    ASSERT_NE(button, nullptr) << key.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The middle of the section is hit, because a press near its edge would begin to resize the
// column. Positions are relative to the header's viewport, which also receives the click.
void ClickHeader(ListView *list, int section)
{
    QHeaderView *header = list->header();
    const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
}

// tabRect is in the coordinates of the tab bar, so the click goes to the bar and not to the tab
// widget.
void ClickTab(frmMain &window, int index)
{
    QTabBar *bar = window.tabMessages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// The panels are areas of one bar, not widgets of their own, so the click goes to the bar at the
// panel's middle.
void ClickPanel(frmMain &window, const QString &key)
{
    QTest::mouseClick(window.StatusBar1, Qt::LeftButton, {}, window.StatusBar1->PanelRect(key).center());
}

// Captions are compared whole, with ampersands and dots, so "&Preferences" does not find
// "&Preferences...". The result is null when there is no such item.
QAction *MenuItem(frmMain &window, const QString &menu, const QString &caption)
{
    for (QAction *top : window.menuBar()->actions()) {
        if (top->text() != menu)
            continue;
        for (QAction *item : top->menu()->actions()) {
            if (item->text() == caption)
                return item;
        }
    }
    return nullptr;
}

// The three lists run in parallel and keys sets the length, so names and phones must be at least
// as long. The item is held by pointer, because in a sorted list it may not stand where it was
// added.
void AddMessages(frmMain &window, const QStringList &keys, const QStringList &names, const QStringList &phones)
{
    for (int i = 0; i < keys.size(); ++i) {
        QTreeWidgetItem *item = window.lvMsgs->AddItem(keys[i], names[i], 1);
        window.lvMsgs->SetSubItem(item, 1, phones[i]);
        window.lvMsgs->SetSubItem(item, 2, QStringLiteral("2026/12/18    9:05 AM"));
    }
}

// Fixed at 96 dpi, where a pixel is 15 twips: a left of 1440 becomes 96.
QRect Twips(int left, int top, int width, int height)
{
    return TwipsToRect(left, top, width, height, 96, 96);
}

// Hidden windows are passed over, so null also means that the help has been closed.
QWidget *HelpWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("helpWindow") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

TEST(MainWindow, ControlsStandAtTheirDesignedPlaces)
{
    // The expected places are computed for 96 dpi, so at another resolution the comparisons below
    // would mean nothing.
    ASSERT_EQ(LogicalDpiX(), 96);
    auto window = ShownWindow();
    frmMain &w = *window;
    struct Row {
        QWidget *control;
        const char *caption;
        int left, top;
    };
    // Places are in twips and captions carry their ampersands, which set the Alt keys.
    const Row rows[] = {
        {w.laMsg[0], "&Date/Time", 450, 525}, {w.laMsg[2], "T&o", 420, 915},
        {w.laMsg[3], "&Caller", 420, 1335}, {w.laMsg[4], "Of", 420, 1695},
        {w.laMsg[5], "Phone", 420, 2100}, {w.laMsg[6], "&Note", 420, 2490},
        {w.chMsg[0], "Te&lephoned", 4200, 525}, {w.chMsg[1], "&Returned Call", 4200, 825},
        {w.chMsg[2], "Ple&ase Call", 4200, 1155}, {w.chMsg[3], "&Will Call Back", 4200, 1485},
        {w.chMsg[4], "&Stopped By", 4200, 1800}, {w.chMsg[5], "&Urgent", 4200, 2130},
        {w.chMsg[6], "Returned Call", 5775, 780}, {w.chMsg[7], "Left Message", 5775, 1110},
        {w.chMsg[8], "Try Again", 5775, 1425}, {w.chMsg[9], "Forwarded", 5775, 1725},
        {w.Label2, "Follow-Up", 5760, 450}, {w.cbForward, "Forward...", 5790, 2055},
        {w.Label3, "Taken By", 1110, 3135}, {w.laBy, "", 2205, 3135},
        {w.chkReturnReceipt, "Return Receipt Re&quested", 3480, 3150},
        {w.lblReceiptStatus, "", 5850, 3210}, {w.cmdIgnore, "Ignore", 5850, 3150},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        // Labels and buttons keep their text in unrelated classes, hence the two casts; a control
        // that is neither would compare as empty.
        QString caption;
        if (auto *label = qobject_cast<QLabel *>(row.control))
            caption = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(row.control))
            caption = button->text();
        EXPECT_EQ(caption, QLatin1String(row.caption));
        // Only the position counts here. Controls whose size matters are in the second table.
        EXPECT_EQ(row.control->pos(), Twips(row.left, row.top, 0, 0).topLeft());
    }

    struct Box {
        QWidget *control;
        int left, top, width, height;
    };
    const Box boxes[] = {
        {w.tbMsg[1], 1440, 480, 1500, 360}, {w.tbMsg[2], 2955, 480, 1155, 360},
        {w.tbMsg[3], 1440, 870, 2415, 360}, {w.tbMsg[4], 1440, 1260, 2655, 360},
        {w.tbMsg[5], 1440, 1650, 2655, 360}, {w.tbMsg[6], 1440, 2055, 2640, 360},
        {w.imgBorder, 45, 420, 300, 3015}, {w.Toolbar1, 3840, 870, 345, 390},
        {w.lstRecipients, 1575, 1215, 2535, 780},
    };
    for (const Box &box : boxes) {
        SCOPED_TRACE(box.control->objectName().toStdString());
        EXPECT_EQ(box.control->geometry(), Twips(box.left, box.top, box.width, box.height));
    }
    // The note box follows the window's width: 7365 less its left and 240.
    EXPECT_EQ(w.tbMsg[7]->geometry(), Twips(1440, 2460, 7365 - 1440 - 240, 645));
    EXPECT_EQ(w.toolbarMain->height(), TwipsToPixelsY(405));

    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(w.tbMsg[i]->font().bold()) << i;
        EXPECT_DOUBLE_EQ(w.tbMsg[i]->font().pointSizeF(), 9.75) << i;
    }
    EXPECT_EQ(qobject_cast<QPlainTextEdit *>(w.tbMsg[7])->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(w.Label2->font().bold());
    EXPECT_EQ(w.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    // The label's Alt key moves to its buddy. The label's index is one less than the box's: label
    // 3, "Caller", belongs to box 4.
    EXPECT_EQ(w.laMsg[3]->buddy(), w.tbMsg[4]);

    // isHidden tells whether the control itself was hidden, whatever the state of the window
    // around it.
    EXPECT_TRUE(w.lstRecipients->isHidden());
    EXPECT_TRUE(w.cmdIgnore->isHidden());
    EXPECT_TRUE(w.txtPoke->isHidden());
    EXPECT_FALSE(w.cbForward->isEnabled());
    // Boxes 6 to 9 are the follow-up column; ClearMessage brings them back to this disabled state.
    for (int i = 6; i <= 9; ++i)
        EXPECT_FALSE(w.chMsg[i]->isEnabled()) << i;
    // The timer ticks once a minute.
    EXPECT_EQ(w.Timer1->interval(), 60000);
    EXPECT_TRUE(w.Timer1->isActive());

    EXPECT_EQ(w.lvMsgs->headerItem()->text(0), QStringLiteral("Name"));
    EXPECT_EQ(w.lvMsgs->headerItem()->text(1), QStringLiteral("Phone"));
    EXPECT_EQ(w.lvMsgs->headerItem()->text(2), QStringLiteral("Date"));
    EXPECT_EQ(w.lvMsgs->columnWidth(0), TwipsToPixelsX(2300));
    EXPECT_EQ(w.lvMsgs->columnWidth(1), TwipsToPixelsX(1607));
    EXPECT_EQ(w.lvMsgs->pos(), Twips(165, 3855, 0, 0).topLeft());
    // The two lists lie on top of each other, so only one of them may be shown at a time.
    EXPECT_EQ(w.dblstMessages->pos(), w.lvMsgs->pos());
    EXPECT_TRUE(w.dblstMessages->isHidden());
    EXPECT_TRUE(w.lvMsgs->isVisible());
    EXPECT_EQ(w.SelectedTabKey(), QStringLiteral("Pending"));

    // Pictures: 8 toolbar, 4 list icons in two sizes, 2 border strips, 1 arrow, none empty.
    const std::pair<const ImageList *, int> lists[] = {
        {&w.imglstToolbarSmall, 8}, {&w.imglstSmall, 4}, {&w.imglstLarge, 4}, {&w.imglstBorders, 2}, {&w.imglstArrow, 1}};
    for (const auto &[list, count] : lists) {
        ASSERT_EQ(list->count(), count);
        // Pictures count from 1.
        for (int i = 1; i <= count; ++i) {
            const QImage image = list->picture(i).pixmap(list->imageSize()).toImage();
            ASSERT_FALSE(image.isNull());
            // Counts the pixels that are not fully transparent. More than an eighth must be
            // painted: a picture of 16 by 16 needs over 32 of its 256, so an icon that loads but
            // draws next to nothing fails.
            int painted = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    painted += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            }
            EXPECT_GT(painted, image.width() * image.height() / 8) << "picture " << i << " is nearly blank";
        }
    }
    EXPECT_EQ(w.lvMsgs->iconSize(), QSize(16, 16));
}

// The thirteen are eight buttons and five separators, and a null key marks a separator. The order
// is checked as well as the content, since row i must match action i.
TEST(MainWindow, ToolbarHasThirteenButtonsInTableOrder)
{
    RecordingMain w;
    struct Row {
        const char *key;
        const char *tooltip;
    };
    const Row rows[] = {
        {"Compose", "Compose Message"}, {"Send", "Send Message"}, {nullptr, nullptr},
        {"Save", "Save Message"}, {"Print", "Print Message"}, {nullptr, nullptr},
        {"Delete", "Delete Message"}, {nullptr, nullptr}, {"GetNew", "Get New Messages"},
        {nullptr, nullptr}, {"Dial", "Dial Phone Number"}, {nullptr, nullptr}, {"Help", "Help"},
    };
    const QList<QAction *> actions = w.toolbarMain->actions();
    ASSERT_EQ(actions.size(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(actions[i]->isSeparator(), rows[i].key == nullptr);
        // A separator has no key, tooltip or picture to compare.
        if (!rows[i].key)
            continue;
        EXPECT_EQ(actions[i]->data().toString(), QLatin1String(rows[i].key));
        EXPECT_EQ(actions[i]->toolTip(), QLatin1String(rows[i].tooltip));
        EXPECT_FALSE(actions[i]->icon().isNull());
    }
}

// The recorded calls are compared as a list, so both a missing command and an extra one fail.
// GetNew is the row with several steps: delivery is forced first, then messages are fetched, then
// receipts are checked.
TEST(MainWindow, ToolbarButtonsDispatchByKey)
{
    auto window = ShownWindow();
    struct Row {
        const char *key;
        QStringList calls;
    };
    const Row rows[] = {
        {"Compose", {"ComposeMessage"}},
        {"Send", {"SendSlip"}},
        {"Save", {"pSave"}},
        {"Print", {"PrintCurrentMessage"}},
        {"Delete", {"DeleteSelectedMessage"}},
        {"GetNew", {"ForceDelivery", "FetchPhoneMessages(force,no quiet flag)", "CheckReturnReceipts"}},
        {"Dial", {"DialPhoneNumber"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        // Cleared for each row, so that a row sees only its own calls.
        window->calls.clear();
        ClickButton(*window, QLatin1String(row.key));
        EXPECT_EQ(window->calls, row.calls);
    }
    // Keys compare exactly; one that matches none does nothing.
    window->calls.clear();
    // Called directly, because no button carries these keys. "compose" differs from "Compose" in
    // one letter's case and must do nothing.
    window->ToolbarButtonClick(QStringLiteral("compose"));
    window->ToolbarButtonClick(QStringLiteral("Unknown"));
    EXPECT_TRUE(window->calls.isEmpty());

    // Help is not in the table because it opens a window and records no call.
    ClickButton(*window, QStringLiteral("Help"));
    QWidget *help = HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->findChild<QTextBrowser *>()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
    EXPECT_FALSE(window->windowIcon().isNull());
    // Icons made as copies of one another share a cache key, so equal keys mean the same icon and
    // not just a similar one.
    EXPECT_EQ(help->windowIcon().cacheKey(), window->windowIcon().cacheKey()) << "the help window has the program's icon";
    EXPECT_TRUE(window->calls.isEmpty());
    // Unloading the window closes its help.
    window->close();
    EXPECT_EQ(HelpWindow(), nullptr);
}

// The empty lists belong to items that record no command: the editing items act on the focused
// box, clearing works on the slip and Contents opens the help. Empty braces for the shortcut mean
// that the item must have none.
TEST(MainWindow, MenusCarryTheirCaptionsShortcutsAndCommands)
{
    auto window = ShownWindow();
    struct Row {
        const char *menu;
        const char *caption;
        QKeySequence shortcut;
        QStringList calls;
    };
    const Row rows[] = {
        {"&File", "&Compose Message", QKeySequence(QStringLiteral("Ctrl+N")), {"ComposeMessage"}},
        {"&File", "&Send Message", QKeySequence(QStringLiteral("Ctrl+S")), {"SendSlip"}},
        {"&File", "Sa&ve Message", {}, {"pSave"}},
        {"&File", "&Get Messages", QKeySequence(QStringLiteral("Ctrl+G")),
         {"ForceDelivery", "FetchPhoneMessages(force,no quiet flag)", "CheckReturnReceipts"}},
        {"&File", "&Print Message...", {}, {"PrintCurrentMessage"}},
        {"&File", "Print Pending Messages", {}, {"PrintPendingMessages"}},
        {"&File", "E&xit", {}, {"ShutDown"}},
        {"&Edit", "Cu&t", QKeySequence(QStringLiteral("Ctrl+X")), {}},
        {"&Edit", "&Copy", QKeySequence(QStringLiteral("Ctrl+C")), {}},
        {"&Edit", "&Paste", QKeySequence(QStringLiteral("Ctrl+V")), {}},
        {"&Edit", "&Delete", {}, {}},
        {"&Edit", "C&lear Ringwell", QKeySequence(QStringLiteral("Ctrl+L")), {}},
        {"&Edit", "Delete &Message", {}, {"DeleteSelectedMessage"}},
        {"&Tools", "P&hone Dialer", QKeySequence(QStringLiteral("Ctrl+D")), {"DialPhoneNumber"}},
        {"&Tools", "&Recipient List...", {}, {"ShowRecipientsForm", "LoadRecipientList"}},
        {"&Tools", "&Data Options...", {}, {"ShowDataOptionsForm"}},
        {"&Tools", "&Preferences...", {}, {"ShowPreferencesForm"}},
        {"&Help", "&Contents", {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption);
        QAction *item = MenuItem(*window, QLatin1String(row.menu), QLatin1String(row.caption));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), row.shortcut);
        window->calls.clear();
        // Triggered through the action, so this proves the link from item to command and not that
        // the key itself works.
        item->trigger();
        EXPECT_EQ(window->calls, row.calls);
    }
    // These two are only looked up. Triggering About would open a modal box and hold the test
    // until someone closed it.
    EXPECT_NE(MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Status Bar")), nullptr);
    EXPECT_NE(MenuItem(*window, QStringLiteral("&Help"), QStringLiteral("&About")), nullptr);
    QStringList menus;
    for (QAction *top : window->menuBar()->actions())
        menus << top->text();
    // Compared as a whole, so an extra menu or another order fails too.
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Tools", "&Help"}));
}

TEST(MainWindow, DataOptionsAndPreferencesRefreshTheStatusBar)
{
    auto window = ShownWindow();
    // Brings the panels up to date first, so that a later change of text comes from the menu
    // command.
    window->UpdateStatusBar();
    // Runs when the options form would be shown, and so acts as the user switching the log on
    // inside it. The panel is right only if the refresh comes after the form.
    window->onDataOptions = [] { Settings::shared().SetMessageLogEnabled(true); };
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Data Options..."))->trigger();
    EXPECT_EQ(window->StatusBar1->PanelText(QStringLiteral("Log")), QStringLiteral("Message Log - ON"));
    // Here the setting changes before the command. The panel still shows the old text until
    // Preferences refreshes it.
    Settings::shared().SetCallerEnabled(true);
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Preferences..."))->trigger();
    EXPECT_EQ(window->StatusBar1->PanelText(QStringLiteral("Caller")), QStringLiteral("Caller Search - ON"));
}

TEST(MainWindow, EditMenuCutsCopiesAndPastesInTheFocusedBox)
{
    auto window = ShownWindow();
    // The editing items work on the focused control, and there is none until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto *caller = qobject_cast<QLineEdit *>(window->tbMsg[4]);
    caller->setFocus();
    caller->setText(QStringLiteral("Dana Ruiz"));
    caller->setSelection(0, 4);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Dana"));
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("Cu&t"))->trigger();
    // Cutting the first four letters leaves the blank in front: " Ruiz", five characters.
    EXPECT_EQ(caller->text(), QStringLiteral(" Ruiz"));
    // Position 5 is the end of " Ruiz", so the pasted text follows it.
    caller->setCursorPosition(5);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Paste"))->trigger();
    EXPECT_EQ(caller->text(), QStringLiteral(" RuizDana"));
    caller->setSelection(0, 5);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Delete"))->trigger();
    EXPECT_EQ(caller->text(), QStringLiteral("Dana"));
    // Delete puts what it removes on the clipboard, as Cut does. Before it, the clipboard held
    // "Dana".
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" Ruiz"));
}

TEST(MainWindow, TabsHaveTheirCaptionsKeysAndTooltips)
{
    RecordingMain w;
    const char *rows[][3] = {
        {"&Pending Messages", "Pending", "List of Pending Phone Messages"},
        {"Rece&ipt Requested", "ReceiptRequested", "Messages Awaiting Return Receipt"},
        {"&Message Log", "MessageLog", "Log of Messages Sent and Received"},
    };
    ASSERT_EQ(w.tabMessages->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.tabMessages->tabText(i), QLatin1String(rows[i][0]));
        EXPECT_EQ(w.tabMessages->tabBar()->tabData(i).toString(), QLatin1String(rows[i][1]));
        EXPECT_EQ(w.tabMessages->tabToolTip(i), QLatin1String(rows[i][2]));
    }
}

// The steps build on one another, beginning on the Pending tab, so each row's calls depend on the
// tab before it. Leaving either of the two log tabs closes the log view first: from tab 1 to tab 2
// gives CloseLogView and then ShowMessageLog, while from tab 0 to tab 2 gives ShowMessageLog
// alone.
TEST(MainWindow, TabSwitchClearsTheSlipAndSwapsTheLists)
{
    auto window = ShownWindow();
    frmMain &w = *window;
    QAction *save = w.ToolbarButton(QStringLiteral("Save"));
    struct Step {
        int tab;
        QStringList calls;
        bool logListShown;
    };
    const Step steps[] = {
        {1, {"ShowReceiptRequested"}, true},
        {2, {"CloseLogView", "ShowMessageLog"}, true},
        {0, {"CloseLogView"}, false},
        {2, {"ShowMessageLog"}, true},
        {1, {"CloseLogView", "ShowReceiptRequested"}, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.tab);
        // Filled again before each switch, so that each switch has something to clear.
        w.MessageID = QStringLiteral("message-1");
        w.SetSlipText(4, QStringLiteral("Ann Lee"));
        window->calls.clear();
        ClickTab(w, step.tab);
        EXPECT_EQ(window->calls, step.calls);
        EXPECT_TRUE(w.MessageID.isEmpty());
        EXPECT_TRUE(w.SlipText(4).isEmpty());
        // Tabs 1 and 2 share dblstMessages; lvMsgs belongs to Pending alone, and so does saving.
        EXPECT_EQ(w.dblstMessages->isVisible(), step.logListShown);
        EXPECT_EQ(w.lvMsgs->isVisible(), !step.logListShown);
        EXPECT_EQ(save->isEnabled(), !step.logListShown);
        // The switch must leave no busy cursor behind.
        EXPECT_FALSE(QApplication::overrideCursor());
    }
}

TEST(MainWindow, AltKeysPickATabWhicheverControlHasTheFocus)
{
    auto window = ShownWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    frmMain &w = *window;
    struct Row {
        Qt::Key key;
        const char *tab;
        QWidget *focus;
    };
    // focus is the list that must hold the focus afterwards. The first two tabs share one list, so
    // only the key tells them apart.
    const Row rows[] = {
        {Qt::Key_I, "ReceiptRequested", w.dblstMessages},
        {Qt::Key_M, "MessageLog", w.dblstMessages},
        {Qt::Key_P, "Pending", w.lvMsgs},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tab);
        w.tbMsg[4]->setFocus();
        // Sent to whichever control has the focus, here the caller box, to show that the key works
        // from inside a text box.
        QTest::keyClick(QApplication::focusWidget(), row.key, Qt::AltModifier);
        EXPECT_EQ(w.SelectedTabKey(), QLatin1String(row.tab));
        EXPECT_EQ(QApplication::focusWidget(), row.focus);
    }
    // Other keys reach the control unchanged.
    w.tbMsg[4]->setFocus();
    // "Pim" is made of the three letters that pick a tab. Typed without Alt, they must land in the
    // box and leave the tab alone.
    QTest::keyClicks(w.tbMsg[4], QStringLiteral("Pim"));
    EXPECT_EQ(w.SlipText(4), QStringLiteral("Pim"));
    EXPECT_EQ(w.SelectedTabKey(), QStringLiteral("Pending"));
}

// A click on the column already sorted by turns the direction round; a click on another column
// keeps it. For {0, 0, 1} that is names up, names down, then phones down: 555-0003, 555-0002,
// 555-0001, which are the keys a, c, b.
TEST(MainWindow, ColumnHeaderClicksSortAndReverse)
{
    struct Row {
        const char *what;
        std::vector<int> clicks;  // 0-based sections
        QStringList keys;
        Qt::SortOrder order;
    };
    const Row rows[] = {
        {"first click sorts ascending", {0}, {"b", "a", "c"}, Qt::AscendingOrder},
        {"second click on it reverses", {0, 0}, {"c", "a", "b"}, Qt::DescendingOrder},
        {"third click sorts ascending again", {0, 0, 0}, {"b", "a", "c"}, Qt::AscendingOrder},
        {"another column keeps the direction", {0, 0, 0, 1}, {"b", "c", "a"}, Qt::AscendingOrder},
        {"another column after a reversal sorts descending", {0, 0, 1}, {"a", "c", "b"}, Qt::DescendingOrder},
        {"a new column's second click reverses", {0, 1, 1}, {"a", "c", "b"}, Qt::DescendingOrder},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new window for each row, because the sort direction is remembered from click to click.
        auto window = ShownWindow();
        // Names differ in case only where the order depends on ignoring it.
        AddMessages(*window, {"a", "b", "c"}, {"beta", "Alpha", "Gamma"}, {"555-0003", "555-0001", "555-0002"});
        // With case ignored the names run Alpha, beta, Gamma, so b, a, c. If case counted, Gamma
        // would come before beta and the keys would be b, c, a.
        for (int section : row.clicks)
            ClickHeader(window->lvMsgs, section);
        EXPECT_EQ(window->lvMsgs->Keys(), row.keys);
        EXPECT_EQ(window->lvMsgs->SortOrder(), row.order);
        EXPECT_EQ(window->lvMsgs->SortKey(), row.clicks.back());
        EXPECT_TRUE(window->lvMsgs->Sorted());
        // Sorting must not open a message, even where it moves items about.
        EXPECT_TRUE(window->calls.isEmpty());
    }
}

// ColumnClick counts columns from 1, while SortKey counts from 0, so this sorts by name. Mia, Abe
// and Zed come out as b, a, c; sorted by phone they would have stayed a, b, c.
TEST(MainWindow, SortedListPlacesNewItemsInOrder)
{
    RecordingMain w;
    w.ColumnClick(1);
    AddMessages(w, {"a", "b", "c"}, {"Mia", "Abe", "Zed"}, {"1", "2", "3"});
    EXPECT_EQ(w.lvMsgs->Keys(), QStringList({"b", "a", "c"}));
}

// Compares a list that places items as they change with one that is sorted whole after each
// change. The fifteen changes run for three columns in both directions, and the two lists must
// agree on the order of equal entries too.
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
    for (int column : {0, 1, 2}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << column << " order " << order);
            // Both lists get the same changes and settings; only the moment of sorting differs.
            ListView list, sortedEachTime;
            for (ListView *view : {&list, &sortedEachTime}) {
                // Labels come first, as they give the list the three columns that the changes
                // write to.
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
                    // The first change to a key in column 0 adds the item and later ones rename
                    // it: "c" arrives as "ANN" and becomes "bob".
                    if (op.column == 0 && !view->ItemByKey(QLatin1String(op.key)))
                        view->AddItem(QLatin1String(op.key), QLatin1String(op.text), 1);
                    else
                        view->SetSubItem(view->ItemByKey(QLatin1String(op.key)), op.column, QLatin1String(op.text));
                    if (view == &sortedEachTime)
                        view->SetSorted(true);
                }
                // Compared after each change, not just at the end, so the trace names the first
                // change at which the orders part.
                EXPECT_EQ(list.Keys(), sortedEachTime.Keys());
            }
        }
    }
}

// A tree item that is taken out and put back elsewhere loses its selection, so the list has to
// restore it after a move. Renaming Ann to Zoe sends the first item to the end, and both the
// selection and the current item must go with it.
TEST(MainWindow, SortedListKeepsTheSelectionOfAnItemThatMoves)
{
    RecordingMain w;
    AddMessages(w, {"k1", "k2", "k3"}, {"Ann", "Bob", "Cy"}, {"1", "2", "3"});
    w.ColumnClick(1);
    w.lvMsgs->setCurrentItem(w.lvMsgs->topLevelItem(0));
    // Checks the starting point; otherwise a selection that was never made could not be told from
    // one that was lost.
    ASSERT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k1"));
    w.lvMsgs->SetSubItem(w.lvMsgs->topLevelItem(0), 0, QStringLiteral("Zoe"));
    EXPECT_EQ(w.lvMsgs->Keys(), QStringList({"k2", "k3", "k1"}));
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k1"));
    EXPECT_EQ(ListView::Key(w.lvMsgs->currentItem()), QStringLiteral("k1"));
}

// The order in which items were selected does not count. The third is selected before the second,
// and still k2 is the answer, being higher in the list. Turned to descending order, the list runs
// k3, k2, k1, and the answer becomes k3.
TEST(MainWindow, SelectedMessageKeyIsTheFirstSelectedInListOrder)
{
    RecordingMain w;
    EXPECT_EQ(w.GetSelectedMsgKey(), QString()) << "empty list";
    AddMessages(w, {"k1", "k2", "k3"}, {"Ann", "Bob", "Cy"}, {"1", "2", "3"});
    EXPECT_EQ(w.GetSelectedMsgKey(), QString()) << "nothing selected";
    w.lvMsgs->topLevelItem(2)->setSelected(true);
    w.lvMsgs->topLevelItem(1)->setSelected(true);
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k2"));
    w.ColumnClick(1);
    w.ColumnClick(1);  // descending: Cy, Bob, Ann
    EXPECT_EQ(w.GetSelectedMsgKey(), QStringLiteral("k3"));
}

TEST(MainWindow, ItemClickOpensTheMessageUnlessHeldBack)
{
    auto window = ShownWindow();
    // Called directly, because an empty list has no item to click.
    window->ItemClick();
    EXPECT_TRUE(window->calls.isEmpty()) << "an empty list opens nothing";
    AddMessages(*window, {"k1", "k2"}, {"Ann", "Bob"}, {"1", "2"});
    QTreeWidgetItem *item = window->lvMsgs->topLevelItem(1);
    // The item's rectangle is relative to the viewport, so the viewport receives the click.
    const QRect place = window->lvMsgs->visualItemRect(item);
    QTest::mouseClick(window->lvMsgs->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(window->calls, QStringList({"OpenSelectedMessage"}));
    EXPECT_EQ(window->GetSelectedMsgKey(), QStringLiteral("k2"));
    window->calls.clear();
    window->lvMsgs->setFocus();
    QTest::keyClick(window->lvMsgs, Qt::Key_Return);
    EXPECT_EQ(window->calls, QStringList({"OpenSelectedMessage"})) << "Enter opens the message too";
    window->calls.clear();
    // k2 is still selected from the clicks above, so only the flag can be what keeps the message
    // closed.
    window->SuppressItemClick = true;
    window->ItemClick();
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST(MainWindow, TimerTicksReachThePolling)
{
    RecordingMain w;
    // The timer is already running, and a new interval restarts it, so there is no need to wait a
    // full minute.
    w.Timer1->setInterval(1);
    QTest::qWait(30);
    ASSERT_FALSE(w.calls.isEmpty());
    // Only the first call is compared, as the number of ticks in 30 ms varies.
    EXPECT_EQ(w.calls.first(), QStringLiteral("PollTimer"));
}

// Each control is first put in the opposite of its cleared state, so that one which ClearMessage
// leaves out is noticed.
TEST(MainWindow, ClearMessageEmptiesTheSlipAndLeavesTheMessage)
{
    auto window = ShownWindow();
    frmMain &w = *window;
    AddMessages(w, {"k1", "k2"}, {"Ann", "Bob"}, {"1", "2"});
    w.lvMsgs->topLevelItem(0)->setSelected(true);
    for (int i = 1; i <= 7; ++i)
        w.SetSlipText(i, QStringLiteral("text %1").arg(i));
    // Filled as a received message is, so that the follow-up boxes do not save.
    w.FillingSlip = true;
    for (int i = 0; i <= 9; ++i) {
        w.chMsg[i]->setEnabled(true);
        w.chMsg[i]->setChecked(true);
    }
    w.FillingSlip = false;
    bool fillingWhileUnticked = false;
    // Connected after the boxes were ticked, so it fires only when ClearMessage unticks box 8. It
    // records whether FillingSlip was set at that moment, which is what keeps the unticking from
    // being saved to the message.
    QObject::connect(w.chMsg[8], &QCheckBox::toggled, &w, [&] { fillingWhileUnticked = w.FillingSlip; });
    w.laBy->setText(QStringLiteral("Dana Ruiz"));
    w.cbForward->setEnabled(true);
    w.chkReturnReceipt->setChecked(true);
    w.lblReceiptStatus->setText(QStringLiteral("(Received)"));
    frmMain::SetTag(w.lblReceiptStatus, QStringLiteral("1"));
    // The Ignore button and the receipt label stand at nearly the same place and take turns.
    // Clearing must bring the label back and hide the button.
    w.cmdIgnore->show();
    w.lblReceiptStatus->hide();
    w.CallerSearchArmed = true;
    w.MessageID = QStringLiteral("k1");

    w.ClearMessage();

    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(w.SlipText(i).isEmpty()) << i;
    for (int i = 0; i <= 9; ++i) {
        EXPECT_FALSE(w.chMsg[i]->isChecked()) << i;
        // Boxes 0 to 5 are open for a new message; the follow-up boxes 6 to 9 wait for a received
        // one.
        EXPECT_EQ(w.chMsg[i]->isEnabled(), i < 6) << i;
    }
    EXPECT_TRUE(fillingWhileUnticked);
    // The flag must be off again, or later ticks by the user would be taken for filling.
    EXPECT_FALSE(w.FillingSlip);
    EXPECT_TRUE(w.laBy->text().isEmpty());
    EXPECT_FALSE(w.cbForward->isEnabled());
    EXPECT_FALSE(w.chkReturnReceipt->isChecked());
    EXPECT_TRUE(w.lblReceiptStatus->text().isEmpty());
    // The tag goes back to "0", not to an empty text.
    EXPECT_EQ(frmMain::Tag(w.lblReceiptStatus), QStringLiteral("0"));
    EXPECT_TRUE(w.cmdIgnore->isHidden());
    EXPECT_FALSE(w.lblReceiptStatus->isHidden());
    EXPECT_FALSE(w.CallerSearchArmed);
    EXPECT_TRUE(w.MessageID.isEmpty());
    EXPECT_EQ(w.GetSelectedMsgKey(), QString());
    // Item clicks have to work again after clearing; left set, the flag would keep messages from
    // opening.
    EXPECT_FALSE(w.SuppressItemClick);
    EXPECT_TRUE(window->calls.isEmpty()) << "deselecting opens nothing";

    // Edit > Clear Ringwell does the same.
    w.SetSlipText(3, QStringLiteral("Pat"));
    w.MessageID = QStringLiteral("k2");
    MenuItem(w, QStringLiteral("&Edit"), QStringLiteral("C&lear Ringwell"))->trigger();
    EXPECT_TRUE(w.SlipText(3).isEmpty());
    EXPECT_TRUE(w.MessageID.isEmpty());
}

// The narrower of the two ways to clear: it empties the boxes but keeps the message ID and leaves
// the Ignore button showing, so the window still belongs to the same message. ClearMessage resets
// both.
TEST(MainWindow, ClearMessageTextKeepsTheShownMessage)
{
    RecordingMain w;
    w.MessageID = QStringLiteral("k1");
    w.cmdIgnore->show();
    w.SetSlipText(7, QStringLiteral("note"));
    w.ClearMessageText();
    EXPECT_TRUE(w.SlipText(7).isEmpty());
    EXPECT_EQ(w.MessageID, QStringLiteral("k1"));
    EXPECT_FALSE(w.cmdIgnore->isHidden());
}

TEST(MainWindow, ForwardButtonRunsTheForwardWhileForwardingIsSet)
{
    auto window = ShownWindow();
    window->cbForward->setEnabled(true);
    QTest::mouseClick(window->cbForward, Qt::LeftButton);
    // RecordingMain adds "(forwarding)" to the entry if the flag was set during the call, so this
    // line checks the flag inside and the next one checks it afterwards.
    EXPECT_EQ(window->calls, QStringList({"ForwardMessage(forwarding)"}));
    EXPECT_FALSE(window->Forwarding);
}

TEST(MainWindow, OtherControlsReachTheirCommands)
{
    auto window = ShownWindow();
    // The button starts out hidden and is shown here so that it can be clicked.
    window->cmdIgnore->show();
    QTest::mouseClick(window->cmdIgnore, Qt::LeftButton);
    // Toolbar1 is the small bar beside the To box; its first action opens the recipient list.
    QTest::mouseClick(window->Toolbar1->widgetForAction(window->Toolbar1->actions().value(0)), Qt::LeftButton);
    EXPECT_EQ(window->calls, QStringList({"IgnoreReceipt", "OpenRecipientList"}));
}

// total and unread are the counts that RecordingMain reports. The text keeps its plural for none,
// and large numbers get no separator: 1250, not 1,250.
TEST(MainWindow, PendingPanelShowsTheCounts)
{
    RecordingMain w;
    struct Row {
        int total, unread;
        const char *text;
    };
    const Row rows[] = {{3, 1, "3 Pending Messages, 1 Unread"}, {0, 0, "0 Pending Messages, 0 Unread"}, {1250, 12, "1250 Pending Messages, 12 Unread"}};
    for (const Row &row : rows) {
        w.total = row.total;
        w.unread = row.unread;
        w.RefreshMsgCount();
        EXPECT_EQ(w.StatusBar1->PanelText(QStringLiteral("Pending")), QLatin1String(row.text));
    }
}

// Text and enabled state are checked together because both show the switch: an "OFF" panel is also
// drawn disabled.
TEST(MainWindow, LogAndCallerPanelsFollowTheSettings)
{
    struct Row {
        bool log, caller;
        const char *logText, *callerText;
    };
    const Row rows[] = {
        {false, false, "Message Log - OFF", "Caller Search - OFF"},
        {true, false, "Message Log - ON", "Caller Search - OFF"},
        {false, true, "Message Log - OFF", "Caller Search - ON"},
        {true, true, "Message Log - ON", "Caller Search - ON"},
    };
    RecordingMain w;
    const QStringList keys = w.StatusBar1->PanelKeys();
    EXPECT_EQ(keys, QStringList({"Pending", "Log", "Caller"}));
    // The four rows are the four combinations, so a panel that followed the other one's setting
    // would fail.
    for (const Row &row : rows) {
        Settings::shared().SetMessageLogEnabled(row.log);
        Settings::shared().SetCallerEnabled(row.caller);
        w.UpdateStatusBar();
        EXPECT_EQ(w.StatusBar1->PanelText(QStringLiteral("Log")), QLatin1String(row.logText));
        EXPECT_EQ(w.StatusBar1->PanelEnabled(QStringLiteral("Log")), row.log);
        EXPECT_EQ(w.StatusBar1->PanelText(QStringLiteral("Caller")), QLatin1String(row.callerText));
        EXPECT_EQ(w.StatusBar1->PanelEnabled(QStringLiteral("Caller")), row.caller);
    }
    // A stored switch that is not a Boolean shows as off.
    SaveSetting(QStringLiteral("MessageLog"), QStringLiteral("MsgLogEnabled"), QStringLiteral("maybe"));
    w.UpdateStatusBar();
    EXPECT_EQ(w.StatusBar1->PanelText(QStringLiteral("Log")), QStringLiteral("Message Log - OFF"));
    // Puts a readable value back, since the settings are shared beyond this window.
    Settings::shared().SetMessageLogEnabled(false);
}

// A click on the panel flips the stored setting and repaints the panel. The log itself stays
// untouched, as the empty list of calls shows at the end.
TEST(MainWindow, ClickingTheLogPanelTwiceLeavesTheLogAsItWas)
{
    auto window = ShownWindow();
    Settings::shared().SetMessageLogEnabled(false);
    // The counts change before the bar is updated, so the click below has numbers to show.
    window->total = 2;
    window->unread = 1;
    window->UpdateStatusBar();
    ClickPanel(*window, QStringLiteral("Log"));
    EXPECT_TRUE(Settings::shared().MessageLogEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(QStringLiteral("Log")), QStringLiteral("Message Log - ON"));
    // Any click on the bar brings the pending count up to date.
    EXPECT_EQ(window->StatusBar1->PanelText(QStringLiteral("Pending")), QStringLiteral("2 Pending Messages, 1 Unread"));
    ClickPanel(*window, QStringLiteral("Log"));
    EXPECT_FALSE(Settings::shared().MessageLogEnabled());
    EXPECT_EQ(window->StatusBar1->PanelText(QStringLiteral("Log")), QStringLiteral("Message Log - OFF"));
    EXPECT_FALSE(window->StatusBar1->PanelEnabled(QStringLiteral("Log")));
    EXPECT_TRUE(window->calls.isEmpty()) << "the log is neither opened nor closed here";
}

// The setting is switched on only once the database has opened, so a failed opening leaves both
// the setting and the panel off. Switching off closes the database and cannot fail.
TEST(MainWindow, CallerPanelSwitchesCallerSearch)
{
    struct Row {
        const char *what;
        bool enabledBefore;
        bool databaseOpens;
        QStringList calls;
        bool enabledAfter;
    };
    const Row rows[] = {
        {"on when the database opens", false, true, {"OpenCallerDatabase"}, true},
        {"stays off when it does not", false, false, {"OpenCallerDatabase"}, false},
        {"off closes the database", true, true, {"CloseCallerDatabase"}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto window = ShownWindow();
        Settings::shared().SetCallerEnabled(row.enabledBefore);
        // Decides whether the recorded OpenCallerDatabase succeeds.
        window->callerOpens = row.databaseOpens;
        window->UpdateStatusBar();
        ClickPanel(*window, QStringLiteral("Caller"));
        EXPECT_EQ(window->calls, row.calls);
        EXPECT_EQ(Settings::shared().CallerEnabled(), row.enabledAfter);
        EXPECT_EQ(window->StatusBar1->PanelEnabled(QStringLiteral("Caller")), row.enabledAfter);
    }
}

// Space beyond the minimums is shared out equally, and when there is too little the panels shrink
// instead of running off the bar.
TEST(MainWindow, PanelsSpringAboveTheirMinimumsAndStayInReach)
{
    auto window = ShownWindow();
    StatusPanels *bar = window->StatusBar1;
    const QStringList keys = {"Pending", "Log", "Caller"};
    // In pixels these are about 341, 223 and 223, together some 787.
    const int minimums[] = {TwipsToPixelsX(5115), TwipsToPixelsX(3351), TwipsToPixelsX(3351)};
    window->resize(1400, 500);
    // The panels take their new widths while events are handled, so measuring comes after this.
    QApplication::processEvents();
    const int extra = bar->PanelRect(keys[0]).width() - minimums[0];
    EXPECT_GT(extra, 0);
    // Two pixels of leeway allow for rounding when the space does not divide evenly.
    EXPECT_NEAR(bar->PanelRect(keys[1]).width() - minimums[1], extra, 2);
    EXPECT_NEAR(bar->PanelRect(keys[2]).width() - minimums[2], extra, 2);
    // The designed window is narrower than the minimums: every panel is still on the bar.
    window->resize(491, 423);
    QApplication::processEvents();
    for (const QString &key : keys) {
        const QRect panel = bar->PanelRect(key);
        EXPECT_GT(panel.width(), 100) << key.toStdString();
        EXPECT_LE(panel.right(), bar->width()) << key.toStdString();
    }
}

// The menu item, the bar itself and the stored setting must agree after each toggle.
TEST(MainWindow, StatusBarItemTogglesAndRemembers)
{
    auto window = ShownWindow();
    QAction *item = window->mnuStatusBar;
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(window->StatusBar1->isHidden());
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Settings::shared().StatusBar());
    // Read as raw text, because the stored form is "False" and not 0.
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("StatusBar")), QStringLiteral("False"));
    item->trigger();
    EXPECT_FALSE(window->StatusBar1->isHidden());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Settings::shared().StatusBar());
}

TEST(MainWindow, LoadHidesTheStatusBarWhenTheSettingSaysSo)
{
    // Set before the window is built, as the setting is read while it loads.
    Settings::shared().SetStatusBar(false);
    RecordingMain w;
    EXPECT_TRUE(w.StatusBar1->isHidden());
    EXPECT_FALSE(w.mnuStatusBar->isChecked());
}

// The tab is 240 twips narrower than the window and the list 210 narrower than the tab: 7365 gives
// 7125 and 6915. The tab's height is the window's less 4515, or less 4215 without the status bar:
// 6345 gives 1830 or 2130. The list takes off another 490 with the bar and 465 without it.
TEST(MainWindow, ResizeRulesWithAndWithoutTheStatusBar)
{
    struct Row {
        const char *what;
        int width, height;  // twips
        bool statusBar;
        int tabWidth, tabHeight, listWidth, listHeight;
    };
    // The limits are tested from both sides. A width of 1500 still gives 0 and 1515 does not; a
    // height of 4965, the tab top of 3465 plus 1500, gives 0 and 4980 does not. At 4980 the tab is
    // 465 high, so the list would come to -25 and is held at 0.
    const Row rows[] = {
        {"designed size", 7365, 6345, true, 7125, 1830, 6915, 1340},
        {"designed size without status bar", 7365, 6345, false, 7125, 2130, 6915, 1665},
        {"1500 wide is too narrow", 1500, 6345, true, 0, 1830, 0, 1340},
        {"just wider than 1500", 1515, 6345, true, 1275, 1830, 1065, 1340},
        {"not taller than tab top plus 1500", 7365, 4965, true, 7125, 0, 6915, 0},
        {"just taller: the list's height cannot go below 0", 7365, 4980, true, 7125, 465, 6915, 0},
        {"just taller without status bar", 7365, 4980, false, 7125, 765, 6915, 300},
        {"large", 15000, 9000, true, 14760, 4485, 14550, 3995},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Settings::shared().SetStatusBar(row.statusBar);
        auto window = ShownWindow();
        // Kept for the narrow row, where the note box must stay as it was.
        const QRect noteBefore = window->tbMsg[7]->geometry();
        window->Move(1500, 750, row.width, row.height);
        QApplication::processEvents();
        // Makes sure the window really took the size asked for; otherwise the places below would
        // be measured against the wrong one.
        ASSERT_EQ(window->Width(), row.width);
        ASSERT_EQ(window->Height(), row.height);
        EXPECT_EQ(window->tabMessages->geometry(), Twips(60, 3465, row.tabWidth, row.tabHeight));
        EXPECT_EQ(window->lvMsgs->geometry(), Twips(165, 3855, row.listWidth, row.listHeight));
        EXPECT_EQ(window->dblstMessages->geometry(), Twips(165, 3855, row.listWidth, row.listHeight));
        if (row.width > 1500)
            EXPECT_EQ(window->tbMsg[7]->geometry(), Twips(1440, 2460, qMax(0, row.width - 1440 - 240), 645));
        else
            EXPECT_EQ(window->tbMsg[7]->geometry(), noteBefore);
    }
}

// Reads as far as the text makes sense as a number and gives 0 if it does not begin as one.
// Leading blanks are passed over, but a blank after the digits ends the number: "12 34" is 12.
// Both E and D introduce an exponent, so "2D2" is 200, while the unfinished "1e" counts as 1.
TEST(MainWindow, LeadingNumberReadsLikeTheBasicReader)
{
    struct Row {
        const char *text;
        double value;
    };
    const Row rows[] = {
        {" 2475", 2475}, {"  -15x", -15}, {"abc", 0}, {"", 0}, {"1.5e3", 1500}, {"12 34", 12},
        {"+7", 7}, {".5", 0.5}, {"1e", 1}, {"-", 0}, {"6345\r\n", 6345}, {"2D2", 200},
    };
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(LeadingNumber(QLatin1String(row.text)), row.value) << row.text;
    // Numbers of zero or more get a blank where a minus sign would stand. That is why stored texts
    // such as " 2475, 1890" begin with one.
    EXPECT_EQ(NumberText(2475), QStringLiteral(" 2475"));
    EXPECT_EQ(NumberText(0), QStringLiteral(" 0"));
    EXPECT_EQ(NumberText(-30), QStringLiteral("-30"));
}

// Goes full circle: the place is stored on closing, read by the next window and stored by that one
// again unchanged. A rounding error between twips and pixels would show as a drift in the last
// line.
TEST(MainWindowPlacement, DesignedWindowAtTheDesignedPlaceIsStoredAtUnload)
{
    auto window = ShownWindow();
    window->Move(2475, 1890, 7365, 6345);
    // Lets the move and resize arrive before the window is closed and its place is read.
    QApplication::processEvents();
    const qint64 handle = window->PokeHandle();
    EXPECT_GT(handle, 0);
    // While the window is open its handle is in the settings; closing sets it to "0", so a handle
    // of a closed window does not stay behind.
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QLatin1Char(' ') + QString::number(handle));
    window->close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 2475, 1890, 7365, 6345"));
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QStringLiteral("0"));
    EXPECT_EQ(window->calls, QStringList({"ShutDown"}));
    // The next copy opens where this one closed.
    RecordingMain next;
    EXPECT_EQ(next.pos(), QPoint(TwipsToPixelsX(2475), TwipsToPixelsY(1890)));
    EXPECT_EQ(QSize(next.Width(), next.Height()), QSize(7365, 6345));
    next.close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 2475, 1890, 7365, 6345"));
}

// A size that rounds to 0 means the size of the screen, while any other size is raised to the
// minimum. So "-0.4, -0.5" fills the screen, and "1, 1" gives 7365 by 4455.
TEST(MainWindowPlacement, StoredPlacementIsRestored)
{
    const QSize screen = QApplication::primaryScreen()->geometry().size();
    const QSize screenTwips(PixelsToTwipsX(screen.width()), PixelsToTwipsY(screen.height()));
    // A window is never restored smaller than the slip and the status bar: 7365 x 4455.
    const QSize smallest(7365, 3465 + 300 + 690);
    struct Row {
        const char *stored;
        QPoint pos;
        QSize size;  // outer, in twips
    };
    // Fractions are rounded to whole twips: 1499.6 becomes 1500, which is 100 pixels. Text that is
    // no number reads as 0 and so do missing values, so "garbage" stands at 0, 0 in the size of
    // the screen. Width and height are raised separately: 6000 by 4500 becomes 7365 by 4500.
    const Row rows[] = {
        {" 1500, 750, 9000, 6990", QPoint(100, 50), QSize(9000, 6990)},
        {" 100, 200, 0, 0", QPoint(TwipsToPixelsX(100), TwipsToPixelsY(200)), screenTwips},
        {" 1500, 750, 6000, 4500", QPoint(100, 50), QSize(7365, 4500)},
        {"-300, -150, 9000, 6990", QPoint(-20, -10), QSize(9000, 6990)},
        {" 1499.6, 750.4, 9000, 6990", QPoint(100, 50), QSize(9000, 6990)},
        {"garbage", QPoint(0, 0), screenTwips},
        {" 1500", QPoint(100, 0), screenTwips},
        {" 1500, 750, -0.4, -0.5", QPoint(100, 50), screenTwips},
        {" 1500, 750, 7365, 7", QPoint(100, 50), smallest},
        {" 1500, 750, 1, 1", QPoint(100, 50), smallest},
        {" 1500, 750, 22, 6345", QPoint(100, 50), QSize(7365, 6345)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        RecordingMain w;
        EXPECT_EQ(w.pos(), row.pos);
        EXPECT_EQ(QSize(w.Width(), w.Height()), row.size);
    }
}

// The stored height of 7 is raised on loading, and closing writes the raised 4455, so the setting
// mends itself after one run.
TEST(MainWindowPlacement, UnusableSizeIsNotStoredAgain)
{
    SaveSetting(Prefs, QStringLiteral("Startup"), QStringLiteral(" 1500, 750, 7365, 7"));
    auto window = ShownWindow();
    EXPECT_TRUE(window->isVisible());
    // The tab top plus the status bar, 251 pixels: enough for the whole slip to be seen.
    EXPECT_GE(window->height(), TwipsToPixelsY(3465 + 300));
    window->close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 1500, 750, 7365, 4455"));
}

// Only as much as necessary is changed: a window off one edge moves along that axis alone, one off
// a corner along both. The size stays the same throughout.
TEST(MainWindowPlacement, TitleBarOffEveryScreenIsMovedOntoTheNearest)
{
    // The available area leaves out the space taken by task bars and the like, where a title bar
    // could not be reached.
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const QSize outer(TwipsToPixelsX(7365), TwipsToPixelsY(6345));
    struct Row {
        const char *stored;
        QPoint pos;
    };
    // QRect's right() and bottom() name the last pixel inside, hence the + 1 before the window's
    // size is taken off. At -7000 twips, about -467 pixels, some 24 of the 491 pixels of width are
    // still on the screen, and the window stays where it was.
    const Row rows[] = {
        {" 1500, -450, 7365, 6345", QPoint(100, screen.top())},
        {" 1500, -6000, 7365, 6345", QPoint(100, screen.top())},
        {"-12000, 750, 7365, 6345", QPoint(screen.left(), 50)},
        {" 30000, 750, 7365, 6345", QPoint(screen.right() + 1 - outer.width(), 50)},
        {" 1500, 30000, 7365, 6345", QPoint(100, screen.bottom() + 1 - outer.height())},
        {"-30000, -30000, 7365, 6345", screen.topLeft()},
        // Part of the title bar on the screen is enough to drag the window by.
        {"-7000, -150, 7365, 6345", QPoint(TwipsToPixelsX(-7000), -10)},
        {" 11900, 8900, 7365, 6345", QPoint(TwipsToPixelsX(11900), TwipsToPixelsY(8900))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        RecordingMain w;
        EXPECT_EQ(w.pos(), row.pos);
        EXPECT_EQ(QSize(w.Width(), w.Height()), QSize(7365, 6345));
    }
}

// Two screens: "left" 0,0 800x600 and "right" 800,200 1024x768 (CTest's twoscreens run).
TEST(TwoScreens, TitleBarOffBothScreensIsMovedOntoTheNearer)
{
    // With one screen the expected places would be wrong, so the test is skipped and not failed.
    if (QApplication::screens().size() < 2)
        GTEST_SKIP() << "runs on the two screens of twoscreens.json";
    struct Row {
        const char *stored;
        QPoint pos;
    };
    // The second row shows how the nearer screen is chosen: 13500, 750 is pixel 900, 50. That lies
    // about 100 to the right of the left screen but 150 above the top of the right one, so the
    // left screen wins and the window moves to x = 309.
    const Row rows[] = {
        {" 30000, 750, 7365, 6345", QPoint(800 + 1024 - 491, 200)},  // far right: onto the right screen
        {" 13500, 750, 7365, 6345", QPoint(800 - 491, 50)},          // above the right one, nearer the left
        {" 1500, 10500, 7365, 6345", QPoint(100, 600 - 423)},        // below the left one
        {" 22500, 4500, 7365, 6345", QPoint(1500, 300)},             // on the right screen: stays
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(row.stored));
        RecordingMain w;
        EXPECT_EQ(w.pos(), row.pos);
    }
}

// One value out of range discards the whole stored text, so the good values beside it are not used
// either. The window then gets its designed size in the middle of the screen, as it does when
// nothing is stored.
TEST(MainWindowPlacement, PlacementThatCannotBeUsedCentresTheWindow)
{
    SaveSetting(Prefs, QStringLiteral("Startup"), QString());
    RecordingMain centred;
    // Measured once from a window without a stored place and then expected of the rows below, so
    // the test need not compute the middle itself.
    const QPoint centre = centred.pos();
    const QSize designed(7365, 6345);
    EXPECT_EQ(QSize(centred.Width(), centred.Height()), designed);
    EXPECT_NE(centre, QPoint(TwipsToPixelsX(2475), TwipsToPixelsY(1890)));
    // The values lie outside the range of a signed 16-bit number, as 40000 and -32769 do, or give
    // a negative size. The place -300 in the restoring test is negative too but in range, and is
    // accepted.
    const char *rows[] = {" 40000, 100, 6000, 4500", " 100, -32769, 6000, 4500", " 100, 100, 99999, 4500",
                          " 100, 100, -6000, 4500", " 1e300, 0, 0, 0"};
    for (const char *stored : rows) {
        SCOPED_TRACE(stored);
        SaveSetting(Prefs, QStringLiteral("Startup"), QLatin1String(stored));
        RecordingMain w;
        EXPECT_EQ(w.pos(), centre);
        EXPECT_EQ(QSize(w.Width(), w.Height()), designed);
    }
}

// A maximised window has no place of its own worth keeping, so closing leaves Startup alone. The
// text still says 6000, although the window was restored at 7365. The handle is reset all the
// same.
TEST(MainWindowPlacement, ClosingMaximisedKeepsThePlacementStoredEarlier)
{
    SaveSetting(Prefs, QStringLiteral("Startup"), QStringLiteral(" 1500, 750, 6000, 4500"));
    RecordingMain w;
    w.showMaximized();
    QApplication::processEvents();
    w.close();
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("Startup")), QStringLiteral(" 1500, 750, 6000, 4500"));
    EXPECT_EQ(GetSetting(Prefs, QStringLiteral("PokeHWND")), QStringLiteral("0"));
}

// A second close finds the window already unloaded and must not run ShutDown again.
TEST(MainWindow, UnloadRunsOnce)
{
    auto window = ShownWindow();
    window->close();
    window->close();
    EXPECT_EQ(window->calls, QStringList({"ShutDown"}));
}

// Setting the text is enough to start the command; no key is needed. The box is emptied
// afterwards, and the single entry in the list shows that this emptying does not count as another
// command.
TEST(MainWindow, PokedTextBecomesAMailCommand)
{
    RecordingMain w;
    w.txtPoke->setText(QStringLiteral("1ABC"));
    EXPECT_EQ(w.calls, QStringList({"DoMailCommand(1ABC)"}));
    EXPECT_TRUE(w.txtPoke->text().isEmpty());
}

// Follows the links from the contents page, so a page that is linked but absent from the resources
// fails by name.
TEST(Manual, EveryPageAndLinkIsThere)
{
    RecordingMain w;  // loads the resources
    EXPECT_EQ(QtHelpService::contextPage(HelpContext::Preferences), QUrl(QStringLiteral("qrc:/help/preferences.html")));
    // A context number without a page of its own leads to the contents page.
    EXPECT_EQ(QtHelpService::contextPage(999), QtHelpService::contentsPage());
    QStringList pages = {QStringLiteral("index.html")};
    // The list grows while it is walked, so the loop goes by index and asks for the size each time
    // round.
    for (int i = 0; i < pages.size(); ++i) {
        QFile file(QStringLiteral(":/help/") + pages[i]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << pages[i].toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << pages[i].toStdString();
        // Takes the target up to a quote or a #. A link to a place in another page gives just that
        // page, and a link within the same page does not match.
        const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Pages that link to each other are read once, which is what ends the loop.
            if (!pages.contains(target))
                pages << target;
        }
    }
    // Guards against an empty success: if the pattern found no links, the contents page alone
    // would pass all the checks above.
    EXPECT_GE(pages.size(), 6);
    EXPECT_TRUE(pages.contains(QStringLiteral("preferences.html")));
}
