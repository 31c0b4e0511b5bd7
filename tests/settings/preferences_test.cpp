// The preferences dialog: what it shows, what OK writes and Cancel does not, the interval
// check, the sound file buttons, help, the keyboard, and its layout.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "mainwin/frmmain.h"
#include "phonemsg/notetext.h"
#include "platform/help.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "desktopentry.h"
#include "settings/autostart.h"
#include "settings/frmpreferences.h"
#include "settings/privateprofile.h"
#include "settings/registration.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"

namespace {

// The section of the settings store that the tests here save to and read from.
const QString Prefs = QStringLiteral("Preferences");
const QString IntervalMessage = QStringLiteral("The new message interval requires a number between 0 and 9999.");
const QString LaunchChanged = QStringLiteral(
    "You have changed the option to launch Ringwell when phone messages are opened in Microsoft "
    "Exchange.  If Exchange is currently running, this change will not take effect until it is re-started.");
// Used for the mail profile's entry only. The autostart test expects the path of the running test
// program instead.
const QString ProgramPath = QStringLiteral("/opt/ringwell/ringwell");

// Shows the dialog without running it modally, so the test goes on and can read result() after the
// dialog has closed. The caller owns it. The wait matters: without an active window there is no
// focus widget for key presses to go to.
std::unique_ptr<frmPreferences> Open(QWidget *mainWindow = nullptr)
{
    auto dialog = std::make_unique<frmPreferences>(mainWindow);
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return dialog;
}

// Nothing for a file that cannot be opened, an empty array for an empty one. A comparison of two
// snapshots therefore also notices a file that was created or removed in between.
std::optional<QByteArray> FileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> StoreBytes()
{
    return FileBytes(SettingsStore::defaultPath());
}

std::optional<QByteArray> MailProfileBytes()
{
    return FileBytes(PrivateProfilePath(QLatin1String(MailProfileFile)));
}

// Reads through a SettingsStore made for this call, not through Settings::shared(), and gives
// nothing for a key that is not stored, which is not the same as an empty value.
std::optional<QString> Stored(const QString &section, const QString &key)
{
    return SettingsStore().read(section, key);
}

// Replaces the text by key presses, as a user would. Delete comes first, so that an empty text,
// which sends no further keys, still leaves the box empty.
void Type(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

void Click(QWidget *control)
{
    // Near the left edge, on the box itself. The widget can be much wider than its caption, and a
    // click in the middle of the empty part would not tick it.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
}

// The actions are told apart by the key in their data. QToolBar makes the buttons itself, so they
// are reached through the action. Gives nullptr for an unknown key.
QToolButton *ToolbarButton(frmPreferences &dialog, const QString &key)
{
    for (QAction *action : dialog.Toolbar1->actions()) {
        if (action->data().toString() == key)
            return qobject_cast<QToolButton *>(dialog.Toolbar1->widgetForAction(action));
    }
    return nullptr;
}

// The name a test gives the control that has the focus.
QString FocusName()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("(none)");
    // Toolbar buttons go by their action's key and the tab strip by "tabs", since QToolBar and
    // QTabWidget create those widgets themselves. Both checks must come before the fall back on
    // objectName.
    if (auto *tool = qobject_cast<QToolButton *>(focused); tool && tool->defaultAction())
        return tool->defaultAction()->data().toString();
    if (qobject_cast<QTabBar *>(focused))
        return QStringLiteral("tabs");
    return focused->objectName();
}

// The check boxes that show a switch of the settings store, with the state an empty store gives.
struct SwitchRow {
    const char *control;
    // Not always the control's name without its prefix: chPopUp is stored as "Popup".
    const char *key;
    bool byDefault;
};

// The launch and start-at-login boxes are not here, because their state lives in the mail profile
// and in the autostart entry. Escalation has a test of its own, as it also needs its minutes.
constexpr SwitchRow switchRows[] = {
    {"chChimes", "Chimes", true},
    {"chPopUp", "Popup", true},
    {"chkConfirmDeletes", "ConfirmDeletes", true},
    {"chkReturnReceipt", "ReturnReceipt", true},
    {"chkNewSession", "NewSession", false},
    {"chkForceDelivery", "ForceDelivery", false},
    {"chkDesktopNotify", "DesktopNotify", true},
    {"chkTrayIcon", "TrayIcon", true},
    {"chkWatchInbox", "WatchInbox", true},
};

QCheckBox *Check(frmPreferences &dialog, const char *name)
{
    auto *box = dialog.findChild<QCheckBox *>(QLatin1String(name));
    // EXPECT, as ASSERT works only in functions that return void. It names the control before a
    // caller goes on to use the pointer.
    EXPECT_NE(box, nullptr) << name;
    return box;
}

// Every control of the dialog with its page (-1: below the tab strip) and its caption.
struct ControlRow {
    // Also the index into picTabFrames, so the order of the pages matters to both tests that walk
    // the table.
    int page;
    const char *name;
    const char *caption;  // nullptr: a box without one
};

// A row is used twice: the design test checks its parent and caption, the layout test its place
// and size. Captions hold the & of their access key, as text() returns it.
const ControlRow controlRows[] = {
    {0, "lblMinutes", "Check for new messages every"},
    {0, "tbMinutes", nullptr},
    {0, "lblMinutesUnit", "minutes (0=Never)"},
    {0, "chChimes", "&Beep or play sound file when new message arrives"},
    {0, "lblSoundFile", "Sound File:"},
    {0, "txtSoundFile", nullptr},
    {0, "Toolbar1", nullptr},
    {0, "chPopUp", "D&isplay Pop-Up Dialog for new phone messages"},
    {0, "chkConfirmDeletes", "Confirm before &Deleting Messages"},
    {0, "chkLaunch", "L&aunch Ringwell when message opened in Inbox"},
    {0, "chkStartAtLogin", "&Start Ringwell when you log in"},
    {0, "lblStartAtLogin", "If selected, Ringwell waits in the system tray (or minimised) from the moment you log "
                           "in, so that no phone message goes unannounced."},
    {1, "lblComposing", "Select the Items to Automatically Check When Composing a New Message"},
    {1, "chMsg0", "Te&lephoned"},
    {1, "chMsg1", "&Returned Your Call"},
    {1, "chMsg2", "&Please Call"},
    {1, "chMsg3", "&Will Call Again"},
    {1, "chMsg4", "Stopped B&y"},
    {1, "chMsg5", "&Urgent"},
    {1, "chkReturnReceipt", "Return Receipt Re&quested"},
    {1, "lblReceiptNote", "(Message Logging must be enabled to use Return Receipt)"},
    {2, "chkNewSession", "Create new MAPI Session when Ringwell is started"},
    {2, "lblNewSession", "If selected, Ringwell will always start a new MAPI Session, which allows you to select the "
                         "Exchange Profile that is used by Ringwell."},
    {2, "chkForceDelivery", "Force delivery of messages"},
    {2, "lblForceDelivery", "If selected, Ringwell will force delivery of messages from the Mail server when Ringwell "
                            "is started  and when the Get Messages button is clicked."},
    {2, "chkDesktopNotify", "Show a desktop &notification for new phone messages"},
    {2, "lblDesktopNotify", "If selected, the desktop announces new phone messages too, so that you see them while "
                            "you work in another program."},
    {2, "chkTrayIcon", "Show Ringwell in the system &tray"},
    {2, "lblTrayIcon", "If selected, the tray icon tells how many phone messages are unread; clicking it brings "
                       "Ringwell forward."},
    {2, "chkWatchInbox", "&Watch the Inbox for new messages"},
    {2, "lblWatchInbox", "If selected, Ringwell fetches a phone message as soon as it is delivered, without waiting "
                         "for the next check."},
    {-1, "cmdOK", "&OK"},
    {-1, "cmdCancel", "&Cancel"},
    {-1, "cmdHelp", "&Help"},
};

// QAbstractButton covers check boxes and push buttons alike. Text boxes and the toolbar give a
// null string, and their rows have no caption to compare.
QString CaptionOf(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    return {};
}

} // namespace

TEST(Preferences, EveryPageAndControlAsDesigned)
{
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "MAPI Ringwell");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed border";
    EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    ASSERT_EQ(dialog->tabPreferences->count(), 3);
    const char *const tabs[] = {"Messages", "Composing New Messages", "Logon/Delivery"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog->tabPreferences->tabText(i), tabs[i]);
        EXPECT_EQ(dialog->tabPreferences->widget(i), dialog->picTabFrames[i]);
        EXPECT_EQ(dialog->picTabFrames[i]->objectName(), QStringLiteral("picTabFrames%1").arg(i));
    }
    EXPECT_EQ(dialog->tabPreferences->currentIndex(), 0) << "the first page shows first";
    for (const ControlRow &row : controlRows) {
        auto *control = dialog->findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr) << row.name;
        // The cast gives both branches of the conditional one type, QWidget *.
        QWidget *page = row.page < 0 ? static_cast<QWidget *>(dialog.get()) : dialog->picTabFrames[row.page];
        // findChild searches all levels, so finding the name does not yet show that the control
        // sits on the right page.
        EXPECT_EQ(control->parentWidget(), page) << row.name;
        if (row.caption) {
            EXPECT_EQ(CaptionOf(control), row.caption) << row.name;
        }
    }
    // The position in chMsg is the action's digit: loading and saving the default actions rely on
    // box i standing for digit i.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(dialog->chMsg[i]->objectName(), QStringLiteral("chMsg%1").arg(i));
    EXPECT_TRUE(dialog->cmdOK->isDefault());

    const struct {
        const char *key, *tooltip;
    } buttons[] = {{"Browse", "Browse for Sound File"}, {"Play", "Play Sound File"}};
    ASSERT_EQ(dialog->Toolbar1->actions().size(), 2);
    for (int i = 0; i < 2; ++i) {
        QAction *action = dialog->Toolbar1->actions()[i];
        EXPECT_EQ(action->data().toString(), buttons[i].key);
        EXPECT_EQ(action->toolTip(), buttons[i].tooltip);
        EXPECT_FALSE(action->icon().isNull()) << buttons[i].key << ": an image button";
    }
}

TEST(Preferences, EachControlLoadsFromAndWritesToItsSetting)
{
    // Message boxes that the dialog puts up are collected in asked, where the test can compare
    // them or, as here, see that there were none.
    ScriptedBoxesScope boxes;
    // The blanks around the path are stored on purpose; the dialog must show the path without
    // them.
    SaveSetting(Prefs, QStringLiteral("SoundFile"), QStringLiteral("  /sounds/ring.wav  "));
    SaveSetting(Prefs, QStringLiteral("FetchInterval"), QStringLiteral("25"));
    // Saved under ActionSettings, while OK writes the digits under Action. After the second OK
    // ActionPreferences() must answer "0", the value from Action, and not this "13".
    SaveSetting(Prefs, QStringLiteral("ActionSettings"), QStringLiteral("13"));
    // Has to follow the saves above: it brings the saved interval and digits into the process-wide
    // values that PollMinutes() and DefaultActions() return.
    ApplyNoteTextSettings();

    // An empty store (but for the three above): each box shows the default; OK writes every
    // setting, changed or not.
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->txtSoundFile->text(), "/sounds/ring.wav");
        EXPECT_EQ(dialog->tbMinutes->text(), "25");
        // The digits "13" tick boxes 1 and 3.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dialog->chMsg[i]->isChecked(), i == 1 || i == 3) << "action box " << i;
        for (const SwitchRow &row : switchRows)
            EXPECT_EQ(Check(*dialog, row.control)->isChecked(), row.byDefault) << row.control;
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Stored(Prefs, "SoundFile"), "/sounds/ring.wav");
        EXPECT_EQ(Stored(Prefs, "FetchInterval"), "25");
        EXPECT_EQ(Stored(Prefs, "Action"), "13");
        for (const SwitchRow &row : switchRows)
            EXPECT_EQ(Stored(Prefs, row.key), FromBoolean(row.byDefault)) << row.key;
    }

    // Every control changed: OK writes what the dialog shows, and the next opening shows it.
    {
        auto dialog = Open();
        Type(dialog->txtSoundFile, QStringLiteral("  /sounds/other.wav  "));
        Type(dialog->tbMinutes, QStringLiteral("12.5"));
        // The boxes clicked next are on the second page, and a user can click only what the
        // current page shows.
        dialog->tabPreferences->setCurrentIndex(1);
        // Boxes 1 and 3 were ticked and 0 was not. One click on each leaves only box 0, hence the
        // "0" expected below.
        for (int i : {0, 1, 3})
            Click(dialog->chMsg[i]);
        for (const SwitchRow &row : switchRows) {
            QCheckBox *box = Check(*dialog, row.control);
            // The switches are spread over all three pages. Each box is a direct child of its
            // page, so its parent is the page to turn to.
            dialog->tabPreferences->setCurrentWidget(box->parentWidget());
            Click(box);
        }
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(Stored(Prefs, "SoundFile"), "/sounds/other.wav");
        EXPECT_EQ(Stored(Prefs, "FetchInterval"), "12") << "a half goes to the even neighbour";
        // The process-wide value changes with OK, so the new interval holds without a restart.
        EXPECT_EQ(PollMinutes(), 12) << "at once";
        EXPECT_EQ(Stored(Prefs, "Action"), "0");
        EXPECT_EQ(DefaultActions(), "0") << "at once";
        EXPECT_EQ(Settings::shared().ActionPreferences(), "0");
        for (const SwitchRow &row : switchRows)
            EXPECT_EQ(Stored(Prefs, row.key), FromBoolean(!row.byDefault)) << row.key;
    }
    {
        auto dialog = Open();
        EXPECT_EQ(dialog->txtSoundFile->text(), "/sounds/other.wav");
        EXPECT_EQ(dialog->tbMinutes->text(), "12");
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(dialog->chMsg[i]->isChecked(), i == 0) << "action box " << i;
        for (const SwitchRow &row : switchRows)
            EXPECT_EQ(Check(*dialog, row.control)->isChecked(), !row.byDefault) << row.control;
        dialog->reject();
    }
    EXPECT_TRUE(boxes.boxes().asked.empty()) << "no launch message without a launch change";
}

// Walks through digit strings and the boxes they tick. Only 0 to 5 have a box: "79x" and "6" tick
// none, a letter between digits is skipped, and a digit given twice ticks its box once.
TEST(Preferences, ActionBoxesShowTheDefaultActionDigits)
{
    struct Row {
        const char *digits;
        std::vector<int> checked;
    };
    const Row rows[] = {
        {"02", {0, 2}}, {"5", {5}}, {"79x", {}}, {"", {}}, {"0x3", {0, 3}}, {"33", {3}}, {"6", {}},
    };
    for (const Row &row : rows) {
        // Nothing is saved to the store here, so what the boxes show comes from the process-wide
        // default actions.
        SetDefaultActions(QLatin1String(row.digits));
        auto dialog = Open();
        for (int i = 0; i < 6; ++i) {
            const bool expected = std::find(row.checked.begin(), row.checked.end(), i) != row.checked.end();
            EXPECT_EQ(dialog->chMsg[i]->isChecked(), expected) << "'" << row.digits << "', box " << i;
        }
        dialog->reject();
    }

    SetDefaultActions(QStringLiteral("02"));
    auto dialog = Open();
    dialog->tabPreferences->setCurrentIndex(1);
    // From "02", one click each turns 0 and 2 off and 1 and 5 on, which gives "15".
    for (int i : {0, 1, 2, 5})
        Click(dialog->chMsg[i]);
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    EXPECT_EQ(Stored(Prefs, "Action"), "15") << "Returned Your Call and Urgent";
    EXPECT_EQ(DefaultActions(), "15") << "the defaults for the rest of the run";
    // A new Settings object reads what was saved, without help from the shared one.
    EXPECT_EQ(Settings().ActionPreferences(), "15") << "and in the next run";
}

TEST(Preferences, CancelWritesNothing)
{
    ScriptedBoxesScope boxes;
    // Gives the mail profile an entry before the snapshot, so that a launch box written in spite
    // of Cancel would show up in its bytes.
    ASSERT_TRUE(WriteCustomMessage(CustomMessageValue(ProgramPath)));
    SaveSetting(Prefs, QStringLiteral("Chimes"), QStringLiteral("True"));
    SetPollMinutes(10);
    SetDefaultActions(QStringLiteral("02"));
    // Taken after the setup and before any dialog opens. Comparing whole files catches a write to
    // any key, not only to those this test knows of.
    const auto store = StoreBytes();
    const auto mailProfile = MailProfileBytes();

    // Three ways to leave without saving, each of which must end in Rejected. Escape goes to
    // whichever control has the focus, as it would from a real keyboard.
    const struct {
        const char *how;
        std::function<void(frmPreferences &)> cancel;
    } ways[] = {
        {"the Cancel button", [](frmPreferences &d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
        {"Escape", [](frmPreferences &d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); (void)d; }},
        {"the close box", [](frmPreferences &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        auto dialog = Open();
        Type(dialog->tbMinutes, QStringLiteral("3"));
        Type(dialog->txtSoundFile, QStringLiteral("/sounds/ring.wav"));
        // Takes the boxes from the dialog rather than from a table, so a box added later is
        // toggled here as well.
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            dialog->tabPreferences->setCurrentWidget(box->parentWidget());
            Click(box);
        }
        way.cancel(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << way.how;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << way.how;
        EXPECT_EQ(StoreBytes(), store) << way.how;
        EXPECT_EQ(MailProfileBytes(), mailProfile) << way.how;
        // The values held in memory must stay too; unchanged files alone would not show that.
        EXPECT_EQ(PollMinutes(), 10) << way.how;
        EXPECT_EQ(DefaultActions(), "02") << way.how;
    }
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

// Ticking the box enables the minutes, and OK accepts only 1 to 9999 in them. Otherwise it reports
// the range, keeps the dialog from being accepted and puts the focus back in the box.
TEST(Preferences, EscalationIsOffUntilTickedAndThenNeedsItsMinutes)
{
    ScriptedBoxesScope boxes;
    {
        auto dialog = Open();
        EXPECT_FALSE(dialog->chkEscalate->isChecked()) << "off by default";
        EXPECT_FALSE(dialog->txtEscalateMinutes->isEnabled());
        EXPECT_EQ(dialog->txtEscalateMinutes->text(), QStringLiteral("60"));
    }
    // The refused rows hold the value just below the range and the one just above it, an empty box
    // and a word. " 1 " is accepted and stored as "1".
    const struct {
        const char *typed;
        bool accepted;
    } rows[] = {{"45", true}, {" 1 ", true}, {"0", false}, {"", false}, {"10000", false}, {"soon", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed);
        // A refused row leaves its message in the list, which would fail the next row's
        // comparison.
        boxes.boxes().asked.clear();
        auto dialog = Open();
        dialog->tabPreferences->setCurrentIndex(1);
        // Turns the box on, because each round starts with the setting off.
        Click(dialog->chkEscalate);
        // A disabled box would take no keys, and the rows would then all be judged by the minutes
        // already there.
        ASSERT_TRUE(dialog->txtEscalateMinutes->isEnabled());
        Type(dialog->txtEscalateMinutes, QLatin1String(row.typed));
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        if (row.accepted) {
            EXPECT_TRUE(boxes.boxes().asked.empty());
            EXPECT_TRUE(Settings::shared().Escalate());
            EXPECT_EQ(Stored(Prefs, "EscalateMinutes"), QString::number(QString::fromLatin1(row.typed).trimmed().toInt()));
        } else {
            EXPECT_EQ(boxes.boxes().asked,
                      (std::vector<AskedBox>{{QStringLiteral("Calls are overdue after a number of minutes between 1 and 9999."), 16,
                                              QStringLiteral("MAPI Ringwell")}}));
            // A dialog that was never closed has result 0, the same as Rejected, so the test can
            // only say that it was not accepted.
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(QApplication::focusWidget(), dialog->txtEscalateMinutes);
        }
        // The shared settings outlive the dialog. Left on, the next round's click would turn
        // escalation off and its minutes would be disabled.
        Settings::shared().SetEscalate(false);
    }
}

TEST(Preferences, TheIntervalMustBeAWholeNumberFrom0To9999)
{
    ScriptedBoxesScope boxes;
    struct Row {
        const char *typed;
        std::optional<int> minutes;  // none: refused
    };
    // A fraction is rounded first, halves to the even neighbour, and the range is checked on the
    // result: 2.5 gives 2, 3.5 gives 4 and -0.4 gives 0, while 9999.4 gives 9999 but 9999.5 gives
    // 10000 and is refused.
    const Row rows[] = {
        {"0", 0},      {"9999", 9999},    {" 7 ", 7},       {"2.5", 2},        {"3.5", 4},
        {"-0.4", 0},   {"9999.4", 9999},  {"abc", {}},      {"-1", {}},        {"10000", {}},
        {"99999", {}}, {"9999.5", {}},    {"", {}},         {"  ", {}},        {"12abc", {}},
        {"1e9", {}},   {"-99999", {}},
    };
    SetPollMinutes(10);
    for (const Row &row : rows) {
        // Taken anew for each row, because the accepted rows change both the store and the
        // interval.
        const auto store = StoreBytes();
        const int before = PollMinutes();
        boxes.boxes().asked.clear();
        auto dialog = Open();
        // A second change beside the interval. On a refusal it must neither be lost from the
        // dialog nor reach the store, although this setting is valid in itself.
        Click(dialog->chChimes);
        // Read rather than assumed: an accepted row saves the click, so the box starts the next
        // round in the other state.
        const bool chimes = dialog->chChimes->isChecked();
        Type(dialog->tbMinutes, QLatin1String(row.typed));
        // Enter in the box presses the default button, OK.
        QTest::keyClick(dialog->tbMinutes, Qt::Key_Return);
        if (row.minutes) {
            EXPECT_TRUE(boxes.boxes().asked.empty()) << "'" << row.typed << "'";
            EXPECT_EQ(dialog->result(), QDialog::Accepted) << "'" << row.typed << "'";
            EXPECT_EQ(PollMinutes(), *row.minutes) << "'" << row.typed << "'";
            EXPECT_EQ(Stored(Prefs, "FetchInterval"), QString::number(*row.minutes)) << "'" << row.typed << "'";
            // What follows applies to refused rows only.
            continue;
        }
        const std::vector<AskedBox> expected{{IntervalMessage, 16, QStringLiteral("MAPI Ringwell")}};
        EXPECT_EQ(boxes.boxes().asked, expected) << "'" << row.typed << "'";
        EXPECT_TRUE(dialog->isVisible()) << "'" << row.typed << "': the dialog stays open";
        EXPECT_EQ(dialog->tbMinutes->text(), QLatin1String(row.typed)) << "as the user left it";
        EXPECT_EQ(dialog->chChimes->isChecked(), chimes) << "as the user left it";
        EXPECT_EQ(FocusName(), "tbMinutes") << "'" << row.typed << "': back in the box";
        // The interval is checked before anything is written. Were the other settings saved first,
        // the changed chimes would already be in the file.
        EXPECT_EQ(StoreBytes(), store) << "'" << row.typed << "': nothing saved";
        EXPECT_EQ(PollMinutes(), before) << "'" << row.typed << "'";
        // A refusal leaves the dialog open, so it is closed here before the next row opens its
        // own.
        dialog->reject();
    }
}

// Opens the dialog three times on one mail profile entry: OK without a change, OK after unticking,
// and OK without a change again. Only the second may rewrite the entry and show the message.
TEST(Preferences, UntickingLaunchRewritesTheEntryAndSaysSoOnce)
{
    ScriptedBoxesScope boxes;
    ASSERT_TRUE(WriteCustomMessage(CustomMessageValue(ProgramPath)));
    {
        auto dialog = Open();
        EXPECT_TRUE(dialog->chkLaunch->isChecked());
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(boxes.boxes().asked.empty()) << "no change, no message";
        EXPECT_EQ(ReadCustomMessage(), CustomMessageValue(ProgramPath));
    }
    {
        auto dialog = Open();
        Click(dialog->chkLaunch);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        // Unticking does not remove the entry. It stays for the same program, with a different
        // second value.
        EXPECT_EQ(ReadCustomMessage(), CustomMessageValue(ProgramPath, QStringLiteral("1022222100000000")));
        const std::vector<AskedBox> expected{{LaunchChanged, 0, QStringLiteral("MAPI Ringwell")}};
        EXPECT_EQ(boxes.boxes().asked, expected);
    }
    auto dialog = Open();
    EXPECT_FALSE(dialog->chkLaunch->isChecked());
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    // The list was not cleared since the message came, so a size of one counts over all three
    // openings.
    EXPECT_EQ(boxes.boxes().asked.size(), 1u) << "once";
}

TEST(Preferences, StartAtLoginWritesAndRemovesTheDesktopsAutostartEntry)
{
    ScriptedBoxesScope boxes;
    const QString entry = AutostartEntryPath();
    // The entry must name the program file itself, with any links in its path resolved, so the
    // expected path is made canonical too.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // What the user's own file elsewhere holds, which a link at the entry's place names.
    QTemporaryDir elsewhere;
    // This file is the target of the link in the last row below, and it has to come out of the
    // test byte for byte as written.
    const QString theirs = elsewhere.filePath(QStringLiteral("theirs.desktop"));
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Theirs\nExec=true\n");
    }
    // Brings the box to the wanted state and presses OK in either case. With the box already right
    // this is an OK without a change, which the link row below depends on.
    const auto tick = [&](bool on) {
        auto dialog = Open();
        if (dialog->chkStartAtLogin->isChecked() != on)
            Click(dialog->chkStartAtLogin);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    };

    // The dialog that Open() returns lives until the end of the full expression, so the box can be
    // read here and the dialog is gone before the next one opens.
    EXPECT_FALSE(Open()->chkStartAtLogin->isChecked()) << "off for a profile the setup did not make";
    tick(true);
    ASSERT_TRUE(QFileInfo(entry).isFile());
    EXPECT_EQ(DesktopEntryComplaints(entry), QString());
    EXPECT_EQ(DesktopEntryCommand(entry), QStringList({program, QStringLiteral("--minimized")}));
    // None of these bits may be set: others can neither read nor write the entry, and the group
    // cannot read it.
    EXPECT_EQ(QFile::permissions(entry) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup), 0);
    EXPECT_TRUE(Open()->chkStartAtLogin->isChecked());
    tick(false);
    // Unticking removes the file altogether; it does not leave a switched-off entry behind.
    EXPECT_FALSE(QFileInfo::exists(entry));

    // The desktop's own switch turns the entry off without removing it; a link counts as an
    // entry, is replaced by the program's own, and what it named stays as it was.
    const struct {
        const char *what;
        QByteArray text;  // empty: a link to the user's own file
        // What the box shows when the dialog opens on this entry, before the test ticks it.
        bool ticked;
    } rows[] = {
        {"hidden by the desktop", "[Desktop Entry]\nType=Application\nName=Ringwell\nExec=ringwell\nHidden=true\n", false},
        {"switched off in the desktop's settings",
         "[Desktop Entry]\nType=Application\nName=Ringwell\nExec=ringwell\nX-GNOME-Autostart-enabled=false\n", false},
        {"a link to the user's own file", {}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the entry the row before has written. QFile::link does not replace an existing
        // file, so the link could not be made otherwise.
        QFile::remove(entry);
        if (row.text.isEmpty()) {
            ASSERT_TRUE(QFile::link(theirs, entry));
        } else {
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.text);
        }
        EXPECT_EQ(Open()->chkStartAtLogin->isChecked(), row.ticked);
        // For the first two rows this is a real change. For the link the box is ticked already,
        // and OK alone must replace the link with the program's own entry.
        tick(true);
        // Writing through the link would give the right command as well, but into the user's file.
        // So the entry must be a plain file now, and the last check compares that file's bytes.
        EXPECT_FALSE(QFileInfo(entry).isSymLink());
        EXPECT_EQ(DesktopEntryCommand(entry), QStringList({program, QStringLiteral("--minimized")}));
    }
    EXPECT_EQ(FileBytes(theirs), QByteArray("[Desktop Entry]\nType=Application\nName=Theirs\nExec=true\n"));
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

// Covers both directions: a stored value that is no truth value is reported when the dialog opens,
// and a value that cannot be stored is reported when OK is pressed.
TEST(Preferences, SettingsThatCannotBeReadOrWrittenAreReported)
{
    ScriptedBoxesScope boxes;
    // "yes" is not a value the switch can be read from, so its box is shown off although the
    // default is on.
    SaveSetting(Prefs, QStringLiteral("Chimes"), QStringLiteral("yes"));
    // The opposite of the default, so the unticked box proves that this value was read and not
    // replaced by the default.
    SaveSetting(Prefs, QStringLiteral("Popup"), QStringLiteral("False"));
    auto dialog = Open();
    const std::vector<AskedBox> unreadable{
        {QStringLiteral("Some of the preferences could not be read; they are shown switched off.\r\n\r\nType mismatch"),
         48, QStringLiteral("MAPI Ringwell")}};
    EXPECT_EQ(boxes.boxes().asked, unreadable);
    EXPECT_FALSE(dialog->chChimes->isChecked());
    EXPECT_FALSE(dialog->chPopUp->isChecked()) << "the settings after it still load";
    // Nothing is stored for this one, so it keeps its default. One unreadable value does not
    // switch the others off.
    EXPECT_TRUE(dialog->chkConfirmDeletes->isChecked());

    // A file name the store cannot hold: the dialog says so and stays open.
    boxes.boxes().asked.clear();
    dialog->txtSoundFile->setText(QStringLiteral("/sounds/ring\n.wav"));
    // The save fails on the line break in the file name. The dialog turns that into a message and
    // must not close, or the user's changes would be gone.
    QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    const std::vector<AskedBox> unsaved{
        {QStringLiteral("The preferences could not be saved.\r\n\r\nInvalid procedure call or argument"), 16,
         QStringLiteral("MAPI Ringwell")}};
    EXPECT_EQ(boxes.boxes().asked, unsaved);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Stored(Prefs, "SoundFile"), std::nullopt);
}

TEST(Preferences, BrowsePutsTheChosenFileInTheBoxAndCancellingKeepsItsText)
{
    QTemporaryDir dir;
    // Two empty files are enough, since nothing plays them. The wait in the first row below counts
    // on there being exactly two.
    for (const char *name : {"ring.wav", "chime.wav"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString ring = dir.filePath("ring.wav");
    auto dialog = Open();
    // The blanks must be trimmed before the path is split, or the file dialog would start in the
    // wrong folder and not on ring.wav.
    dialog->txtSoundFile->setText(QStringLiteral("  ") + ring + QStringLiteral(" "));

    // The answer runs while the file dialog is open and has to close it, or the click that opened
    // it would not return.
    struct Row {
        const char *does;
        std::function<void(QFileDialog &)> answer;
        QString expected;
    };
    const Row rows[] = {
        {"chooses a file",
         [&](QFileDialog &box) {
             auto *name = box.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             EXPECT_EQ(name->text(), "ring.wav") << "starts on the file in the text box";
             // As a person would, type once the folder shows its files.
             auto *list = box.findChild<QListView *>(QStringLiteral("listView"));
             ASSERT_NE(list, nullptr);
             // The file model fills in the background, so the rows appear some time after the
             // dialog does.
             EXPECT_TRUE(QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 2; }));
             Type(name, QStringLiteral("chime.wav"));
             QTest::keyClick(name, Qt::Key_Return);
         },
         dir.filePath("chime.wav")},
        {"cancels", [](QFileDialog &box) { QTest::keyClick(&box, Qt::Key_Escape); }, dir.filePath("chime.wav")},
    };
    for (const Row &row : rows) {
        bool answered = false;
        // Queued before the click, because the click returns only once the file dialog is closed.
        // The timer fires inside that dialog's event loop, and the variables captured by reference
        // are still alive there.
        QTimer::singleShot(0, dialog.get(), [&] {
            QFileDialog &box = *dialog->CommonDialog1;
            EXPECT_EQ(QApplication::activeModalWidget(), &box) << row.does;
            EXPECT_EQ(box.windowTitle(), "Select Sound File");
            EXPECT_EQ(box.nameFilters(), QStringList{QStringLiteral("Sound (*.wav)")});
            EXPECT_EQ(box.defaultSuffix(), "wav");
            // Both sides are made canonical, as the temporary folder may be reached through a
            // link.
            EXPECT_EQ(QDir(box.directory()).canonicalPath(), QDir(dir.path()).canonicalPath())
                << row.does << ": starts in the folder of the file in the text box";
            row.answer(box);
            answered = true;
        });
        QTest::mouseClick(ToolbarButton(*dialog, QStringLiteral("Browse")), Qt::LeftButton);
        // Without this check, a click that opened no dialog would skip the checks in the timer and
        // the row could still pass.
        EXPECT_TRUE(answered) << row.does;
        EXPECT_EQ(dialog->txtSoundFile->text(), row.expected) << row.does;
    }
}

// The sound scope records what would be played, so no sound file or device is needed. The path
// must arrive trimmed and with the flag that lets playing go on in the background.
TEST(Preferences, PlayPlaysTheNamedFileInTheBackgroundAndReportsNothing)
{
    ScriptedBoxesScope boxes;
    ScriptedSoundScope sound;
    auto dialog = Open();
    dialog->txtSoundFile->setText(QStringLiteral("  /nowhere/ring.wav  "));
    QTest::mouseClick(ToolbarButton(*dialog, QStringLiteral("Play")), Qt::LeftButton);
    const std::vector<PlayedSound> expected{{QStringLiteral("/nowhere/ring.wav"), SoundFlags::Async}};
    EXPECT_EQ(sound.sound().played, expected);
    // The file does not exist, and still neither a beep nor a message may take its place.
    EXPECT_EQ(sound.sound().beeps, 0) << "a file that cannot be played is not the alert";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

// Shown from the main window, as the user opens it; the manual stays usable beside it.
TEST(Preferences, HelpOpensTheManualAtThePreferencesTopic)
{
    frmMain window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAction *command = nullptr;
    // Finds the command by the texts of menu and item, as a user would, so renaming either one
    // makes the ASSERT below fail.
    for (QAction *menu : window.menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions()) {
            if (menu->text() == "&Tools" && item->text() == "&Preferences...")
                command = item;
        }
    }
    ASSERT_NE(command, nullptr);

    bool checked = false;
    // Queued before the command is triggered: trigger() does not return while the modal dialog is
    // open, so the checks run inside its event loop.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<frmPreferences *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "the preferences are shown modally";
        QTest::mouseClick(dialog->cmdHelp, Qt::LeftButton);
        QWidget *help = nullptr;
        // The manual is a window of its own and no child of the dialog, so it is looked for among
        // the top-level widgets. A hidden one does not count.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("helpWindow") && widget->isVisible())
                help = widget;
        }
        ASSERT_NE(help, nullptr);
        auto *browser = help->findChild<QTextBrowser *>(QStringLiteral("helpBrowser"));
        EXPECT_EQ(browser->source(), QtHelpService::contextPage(HelpContext::Preferences));
        EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("Preferences")));
        // A click in the manual's own toolbar reaches it while the dialog is open.
        auto *bar = help->findChild<QToolBar *>();
        QWidget *contents = bar->widgetForAction(bar->actions().value(0));
        // Sent to the window, not to the button. Qt blocks input for windows behind a modal dialog
        // at that level, and a click sent straight to the widget would get past this and prove
        // nothing. The position is therefore mapped to the window.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, contents->mapTo(help, contents->rect().center()));
        EXPECT_EQ(browser->source(), QtHelpService::contentsPage());
        // Ends the modal loop, so that trigger() returns.
        dialog->reject();
        // Set last: a failed ASSERT returns from the lambda before this line, and a timer that
        // never ran leaves it false too.
        checked = true;
    });
    command->trigger();
    EXPECT_TRUE(checked);
}

// First follows Tab round each page and compares the whole order, then presses each access key and
// sees that its box takes the focus and changes.
TEST(Preferences, TheKeyboardReachesEveryControl)
{
    auto dialog = Open();
    // Tab goes round each page's controls and the buttons; Ctrl+Tab turns the page.
    const QStringList pages[] = {
        {"tabs", "tbMinutes", "chChimes", "txtSoundFile", "Browse", "Play", "chPopUp", "chkConfirmDeletes", "chkLaunch",
         "chkStartAtLogin", "cmdOK", "cmdCancel", "cmdHelp"},
        {"tabs", "chMsg0", "chMsg1", "chMsg2", "chMsg3", "chMsg4", "chMsg5", "chkReturnReceipt", "chkEscalate", "cmdOK",
         "cmdCancel", "cmdHelp"},
        {"tabs", "chkNewSession", "chkForceDelivery", "chkDesktopNotify", "chkTrayIcon", "chkWatchInbox", "cmdOK",
         "cmdCancel", "cmdHelp"},
    };
    for (int page = 0; page < 3; ++page) {
        // Pressed in whatever control has the focus, which shows that the page can be turned from
        // inside it.
        if (page > 0)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(dialog->tabPreferences->currentIndex(), page);
        QStringList round;
        // Goes on until the focus is back where the round began. The limit of twice the expected
        // length, 26 steps on the first page, ends the loop if the focus never returns there.
        for (int i = 0; i < 2 * pages[page].size() && (round.isEmpty() || FocusName() != round.first()); ++i) {
            round << FocusName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The rotation below would never end without "tabs" in the list, so the test stops here if
        // it is missing.
        ASSERT_TRUE(round.contains("tabs")) << round.join(", ").toStdString();
        // A round starts wherever the focus happens to be. Moving the front names to the end makes
        // it start at the tab strip and keeps the order.
        while (round.first() != "tabs")
            round.append(round.takeFirst());
        EXPECT_EQ(round, pages[page]) << "page " << page;
    }

    // Access keys reach their boxes from anywhere on the page, and tick them.
    const struct {
        // The same key may serve two pages, as W does for chMsg3 and chkWatchInbox, so the page
        // has to be current before the key is pressed.
        int page;
        Qt::Key key;
        const char *control;
    } keys[] = {
        {0, Qt::Key_B, "chChimes"},
        {0, Qt::Key_I, "chPopUp"},
        {0, Qt::Key_D, "chkConfirmDeletes"},
        {0, Qt::Key_A, "chkLaunch"},
        {1, Qt::Key_L, "chMsg0"},
        {1, Qt::Key_R, "chMsg1"},
        {1, Qt::Key_P, "chMsg2"},
        {1, Qt::Key_W, "chMsg3"},
        {1, Qt::Key_Y, "chMsg4"},
        {1, Qt::Key_U, "chMsg5"},
        {1, Qt::Key_Q, "chkReturnReceipt"},
        {2, Qt::Key_N, "chkDesktopNotify"},
        {2, Qt::Key_T, "chkTrayIcon"},
        {2, Qt::Key_W, "chkWatchInbox"},
        {0, Qt::Key_S, "chkStartAtLogin"},
        {1, Qt::Key_E, "chkEscalate"},
    };
    for (const auto &row : keys) {
        dialog->tabPreferences->setCurrentIndex(row.page);
        // Puts the focus outside the boxes first, so that finding it on the box afterwards is the
        // work of the access key.
        dialog->tabPreferences->tabBar()->setFocus();
        QCheckBox *box = Check(*dialog, row.control);
        const bool before = box->isChecked();
        QTest::keyClick(QApplication::focusWidget(), row.key, Qt::AltModifier);
        EXPECT_EQ(FocusName(), row.control);
        // An access key moves the focus at once but presses the button with a short animation, so
        // the tick changes a moment later and has to be waited for.
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->isChecked() != before; })) << row.control;
    }
}

// Checks each page in turn, and the dialog itself as page -1: each listed control lies inside its
// parent, has room for its caption and shares no area with a neighbour.
TEST(Preferences, NothingIsClippedOrOverlapsAt96Dpi)
{
    // Text and control sizes depend on the resolution, so the measurements below mean something
    // only at the one in the test's name.
    ASSERT_EQ(LogicalDpiX(), 96);
    auto dialog = Open();
    for (int page = -1; page < 3; ++page) {
        if (page >= 0)
            dialog->tabPreferences->setCurrentIndex(page);
        // Lets the page that was just shown finish its pending layout before anything is measured.
        QApplication::processEvents();
        QWidget *parent = page < 0 ? static_cast<QWidget *>(dialog.get()) : dialog->picTabFrames[page];
        std::vector<QWidget *> placed;
        // The tab widget has no row in the table, so it is added by hand to be compared with the
        // three buttons below it.
        if (page < 0)
            placed.push_back(dialog->tabPreferences);
        for (const ControlRow &row : controlRows) {
            if (row.page != page)
                continue;
            auto *control = dialog->findChild<QWidget *>(QLatin1String(row.name));
            ASSERT_NE(control, nullptr);
            placed.push_back(control);
            // geometry() is relative to the parent, so it can be held against the parent's rect()
            // and against the other controls on the same page.
            const QRect place = control->geometry();
            EXPECT_TRUE(parent->rect().contains(place)) << row.name << " lies inside its page";
            auto *label = qobject_cast<QLabel *>(control);
            // A wrapped label fits if its text, broken at the given width, is no taller than its
            // place. Other labels and the buttons are held against their size hint instead, and
            // text boxes and the toolbar are checked for position only.
            if (label && label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(place.width()), place.height()) << row.name << ": every line shows";
            } else if (label || qobject_cast<QAbstractButton *>(control)) {
                EXPECT_LE(control->sizeHint().width(), place.width()) << row.name << ": the whole caption shows";
                // One pixel of height is allowed for, but none of width, where the caption would
                // lose text.
                EXPECT_LE(control->sizeHint().height(), place.height() + 1) << row.name;
            }
        }
        for (size_t i = 0; i < placed.size(); ++i) {
            // Starts at i + 1, so each pair is compared once and no control with itself.
            // Rectangles that only touch do not intersect.
            for (size_t j = i + 1; j < placed.size(); ++j)
                EXPECT_FALSE(placed[i]->geometry().intersects(placed[j]->geometry()))
                    << placed[i]->objectName().toStdString() << " and " << placed[j]->objectName().toStdString();
        }
        if (page == 0) {
            // QToolBar hides the buttons it has no room for behind an extension arrow, which the
            // geometry of the toolbar alone would not show.
            for (QAction *action : dialog->Toolbar1->actions())
                EXPECT_TRUE(dialog->Toolbar1->widgetForAction(action)->isVisible())
                    << action->data().toString().toStdString() << " shows on the toolbar, not behind its extension";
        }
    }
}
