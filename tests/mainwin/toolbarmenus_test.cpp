// The main window's toolbar and menus on a real post office: the buttons in their order, the
// menu items with their shortcuts, and what each does as the person at the window sees it; the
// Edit menu on the focused box; the forms of other rooms that the Tools menu shows.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QDeadlineTimer>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "mainwin/frmmain.h"
#include "mainwin/statuspanels.h"
#include "officewindow.h"
#include "phonemsg/notetext.h"
#include "platform/systemformats.h"
#include "platform/telephony.h"
#include "qtprint.h"
#include "scriptedprinter.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "settings/settingsstore.h"
#include "mainwin/notifications.h"
#include "mainwin/shutdown.h"
#include "windowuser.h"

namespace {

// The help window is found by its object name among the application's top-level widgets, since the
// tests hold no pointer to it. A hidden one is passed over, so null stands both for a help window
// not yet opened and for one closed again.
QWidget *HelpWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("helpWindow") && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Stands in for the desktop's dialling application: takes every number.
class DiallingApplication : public TelephonyService
{
public:
    std::optional<int> requestMakeCall(const QString &destAddress) override
    {
        // Numbers are kept in the order of the calls, repeats included, so comparing with a
        // one-entry list also shows that a command dialled just once.
        dialled << destAddress;
        return TapiResult::Success;
    }
    QStringList dialled;
};

// Bob's window with nothing on the slip and nothing listed; a printer, a sound card and a
// dialling application of the test's.
class Commands : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        OfficeWindowFixture::SetUp();
        // A new message puts up no pop-up, which would take the keys from the window.
        Settings::shared().SetPopup(false);
        auto application = std::make_unique<DiallingApplication>();
        // The plain pointer is taken before the move gives ownership away. It is borrowed: a test
        // may read it only while this application stays installed, that is until TearDown.
        dialler = application.get();
        // The service installed before comes back as the return value and is kept for TearDown to
        // put back.
        m_telephony = InstallTelephonyService(std::move(application));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the former service goes back before the base
        // fixture takes down its own things. The dialler pointer must not be used from here on.
        InstallTelephonyService(std::move(m_telephony));
        OfficeWindowFixture::TearDown();
    }

    // The person answers the next modal dialog by closing it; gives its class once it was shown.
    void closeNextDialog(std::function<void()> whileOpen = {})
    {
        // Emptied first, so that a class name left by an earlier command cannot satisfy the check
        // of this one.
        shownDialog.clear();
        // Call this before the command that opens the dialog: a modal dialog keeps the triggering
        // call from returning, so only a timer already queued can close it. The 30 seconds cover
        // the whole wait, not one attempt.
        answerDialog(std::move(whileOpen), QDeadlineTimer(30000));
    }
    // Looked for again until it shows: the event loop may turn before the dialog opens (while
    // the program waits for the mail system).
    void answerDialog(std::function<void()> whileOpen, QDeadlineTimer giveUp)
    {
        // A zero timer runs on a coming turn of the event loop, which may be the loop the modal
        // dialog runs itself. The window is the context object, so the callback is dropped if the
        // window is destroyed first.
        QTimer::singleShot(0, window.get(), [this, whileOpen, giveUp] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog && !giveUp.hasExpired()) {
                // The same deadline is handed on, so trying again does not lengthen the wait. Once
                // it has passed, this branch is skipped and the assertion below fails on the null
                // dialog.
                answerDialog(whileOpen, giveUp);
                return;
            }
            ASSERT_NE(dialog, nullptr);
            // The name comes from the meta-object, so the test needs no header of the form. It is
            // read while the dialog is still open.
            shownDialog = QLatin1String(dialog->metaObject()->className());
            if (whileOpen)
                whileOpen();
            // Rejecting lets the command that opened the dialog carry on. Whatever whileOpen
            // changed is therefore already in place when that command continues.
            dialog->reject();
        });
    }

    // What each command does here, as the person at the window sees it: how the window is set
    // for it, and what it shows afterwards.
    struct Effect {
        // May be left empty, as in the entries that begin with {}: run tests for that before the
        // call. There is no such test for check, so an entry has to supply one.
        std::function<void(Commands &)> arrange;
        std::function<void(Commands &)> check;
    };
    static const std::map<QString, Effect> &effects();

    // Slip and recorded boxes are cleared before arrange runs, so what arrange writes on the slip
    // is still there for the trigger. A name that is not in the table makes at() throw
    // std::out_of_range, which fails the test instead of skipping the command.
    void run(const QString &command, const std::function<void()> &trigger)
    {
        SCOPED_TRACE(command.toStdString());
        const Effect &effect = effects().at(command);
        window->ClearMessage();
        scope.boxes().asked.clear();
        if (effect.arrange)
            effect.arrange(*this);
        trigger();
        effect.check(*this);
        // Qt gives null here when no override cursor is left on its stack, so a command that set a
        // wait cursor must have restored it before it returned.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    void expectBox(const QString &text, int style)
    {
        // The whole list is compared, so this asks for exactly one box: a second one before or
        // after it fails too.
        EXPECT_EQ(scope.boxes().asked, (std::vector<AskedBox>{{text, style, QStringLiteral("MAPI Ringwell")}}));
    }

    DiallingApplication *dialler = nullptr;
    // Must stay declared above printer: members are initialised in the order of their declaration,
    // and printer's initialiser asks this directory for a path.
    QTemporaryDir printouts;
    ScriptedPrinterScope printer{printouts.filePath(QStringLiteral("printout.pdf"))};
    ScriptedSoundScope sound;
    QString shownDialog;

private:
    std::unique_ptr<TelephonyService> m_telephony;
};

const std::map<QString, Commands::Effect> &Commands::effects()
{
    // Built on the first call and kept until the program ends. The lambdas capture nothing and get
    // the fixture as an argument, because each test has a fixture object of its own and the table
    // outlasts it.
    static const std::map<QString, Effect> table = {
        {QStringLiteral("compose"), {{}, [](Commands &t) {
             EXPECT_EQ(t.window->SlipText(1), ShortDateText(QDate::currentDate()));
             EXPECT_FALSE(t.window->SlipText(2).isEmpty());
             EXPECT_EQ(QApplication::focusWidget(), t.window->tbMsg[3]);
             EXPECT_TRUE(t.scope.boxes().asked.empty());
         }}},
        {QStringLiteral("send"), {{}, [](Commands &t) {
             // Nothing is arranged: run has just cleared the slip, so there is no recipient. The
             // look into Ann's inbox shows that the refusal also kept the message from going out.
             t.expectBox(QStringLiteral("You must enter the name of the person to send this message to."), MsgBoxStyle::OkOnly);
             EXPECT_TRUE(t.annsInbox().isEmpty());
         }}},
        {QStringLiteral("save"), {{}, [](Commands &t) {
             t.expectBox(QStringLiteral("Select a Message to Save"), MsgBoxStyle::Exclamation);
         }}},
        {QStringLiteral("print"), {[](Commands &t) {
             t.window->SetSlipText(4, QStringLiteral("Dana Ruiz"));
             // Queued before the trigger, as the print form is modal and would otherwise hold up
             // the test.
             t.closeNextDialog();
         }, [](Commands &t) {
             EXPECT_EQ(t.shownDialog, QStringLiteral("frmPrintMsg")) << "the print form, over the slip";
         }}},
        {QStringLiteral("print pending"), {[](Commands &t) {
             t.send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"), QStringLiteral("NAME:\t\tDana Ruiz\r\n"));
             t.window->FetchPhoneMessages(true, true);
             // A printout left by an earlier command would make the check for the file pass by
             // itself; with it removed, the file must come from this run.
             QFile::remove(t.printer.printer().printer.outputFileName());
         }, [](Commands &t) {
             const QString file = t.printer.printer().printer.outputFileName();
             EXPECT_TRUE(QFile::exists(file));
             EXPECT_EQ(t.scope.boxes().asked, std::vector<AskedBox>{PrintedToFileBox(file)});
             // Icon 1 is an unread entry that is not urgent; opening the message would have turned
             // it into 3.
             EXPECT_EQ(t.window->lvMsgs->Icon(t.window->lvMsgs->topLevelItem(0)), 1) << "printing reads nothing";
         }}},
        {QStringLiteral("delete"), {{}, [](Commands &t) {
             t.expectBox(QStringLiteral("Select a Message to Delete"), MsgBoxStyle::Exclamation);
         }}},
        {QStringLiteral("get"), {[](Commands &t) {
             t.send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
             SaveSetting(QStringLiteral("Preferences"), QStringLiteral("ForceDelivery"), QStringLiteral("True"));
             // Reset after the message is sent, so that the counts hold only what Get Messages
             // does. The message is not fetched here: the command itself has to bring it in.
             RecordedMail::record().downloads = 0;
             RecordedMail::record().fetched.clear();
         }, [](Commands &t) {
             EXPECT_EQ(RecordedMail::record().downloads, 1) << "delivery forced";
             EXPECT_EQ(RecordedMail::record().fetched,
                       QStringList({QString::fromUtf16(PhoneMessageClass), QStringLiteral("IPC.QVR.RgWellReceipt"),
                                    QStringLiteral("IPC.QVR.RgWellFollowUp")}))
                 << "the phone messages, then the receipts and the follow-ups";
             EXPECT_EQ(t.window->lvMsgs->findItems(QStringLiteral("Pat Quinn"), Qt::MatchExactly).size(), 1);
             // The message is taken off again, so that the next Get Messages has one to find.
             t.deleteElsewhere(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
             // The deletion was made outside this window, so a fetch is needed to bring the
             // window's list into line with the store.
             t.window->FetchPhoneMessages(true, true);
         }}},
        {QStringLiteral("dial"), {[](Commands &t) {
             t.dialler->dialled.clear();
             t.window->SetSlipText(6, QStringLiteral("555-0142"));
         }, [](Commands &t) {
             EXPECT_EQ(t.dialler->dialled, QStringList{QStringLiteral("555-0142")});
             EXPECT_TRUE(t.scope.boxes().asked.empty());
         }}},
        {QStringLiteral("help"), {{}, [](Commands &t) {
             QWidget *help = HelpWindow();
             ASSERT_NE(help, nullptr);
             EXPECT_EQ(help->findChild<QTextBrowser *>()->source(), QUrl(QStringLiteral("qrc:/help/index.html")));
             // Checked first because two null icons have the same cache key, 0, and would pass the
             // comparison below.
             EXPECT_FALSE(t.window->windowIcon().isNull());
             EXPECT_EQ(help->windowIcon().cacheKey(), t.window->windowIcon().cacheKey()) << "the help window has the program's icon";
             // Closed again, so that a later HelpWindow() can only find a window opened after this
             // point.
             help->close();
         }}},
        {QStringLiteral("clear"), {[](Commands &t) { t.window->SetSlipText(3, QStringLiteral("Pat")); }, [](Commands &t) {
             EXPECT_TRUE(t.window->SlipText(3).isEmpty());
             EXPECT_TRUE(t.window->MessageID.isEmpty());
         }}},
        // Cut, copy and paste with no text box in focus: nothing happens.
        {QStringLiteral("nothing"), {[](Commands &t) {
             // The name is a witness: it would change if an Edit command worked on a box that does
             // not have the focus.
             t.window->SetSlipText(4, QStringLiteral("Dana Ruiz"));
             t.window->lvMsgs->setFocus();
         }, [](Commands &t) {
             EXPECT_EQ(t.window->SlipText(4), QStringLiteral("Dana Ruiz"));
             EXPECT_TRUE(t.scope.boxes().asked.empty());
         }}},
        {QStringLiteral("recipients"), {[](Commands &t) {
             const QString list = Settings::shared().RecipsFile();
             QDir().mkpath(QFileInfo(list).path());
             QFile file(list);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Both lines end in CR LF and two entries are expected, so the last line end must not
             // give an empty third one.
             file.write("Lee Ward\r\nSam Hill\r\n");
             file.close();
             t.closeNextDialog();
         }, [](Commands &t) {
             EXPECT_EQ(t.shownDialog, QStringLiteral("frmRecipients"));
             QStringList entries;
             for (int i = 0; i < t.window->lstRecipients->count(); ++i)
                 entries << t.window->lstRecipients->item(i)->text();
             // The dialog was rejected and the names are in the list all the same: reading the
             // file again does not depend on how the form was closed.
             EXPECT_EQ(entries, QStringList({"Lee Ward", "Sam Hill"})) << "the pick list read again";
         }}},
        {QStringLiteral("data options"), {[](Commands &t) { t.closeNextDialog(); }, [](Commands &t) {
             EXPECT_EQ(t.shownDialog, QStringLiteral("frmDataOptions"));
         }}},
        {QStringLiteral("preferences"), {[](Commands &t) { t.closeNextDialog(); }, [](Commands &t) {
             EXPECT_EQ(t.shownDialog, QStringLiteral("frmPreferences"));
         }}},
    };
    return table;
}

TEST_F(Commands, ToolbarHasThirteenButtonsInTableOrder)
{
    struct Row {
        const char *key;
        const char *tooltip;
    };
    // A null key marks a separator. The table has eight buttons and five separators, which makes
    // the thirteen actions.
    const Row rows[] = {
        {"Compose", "Compose Message"}, {"Send", "Send Message"}, {nullptr, nullptr},
        {"Save", "Save Message"}, {"Print", "Print Message"}, {nullptr, nullptr},
        {"Delete", "Delete Message"}, {nullptr, nullptr}, {"GetNew", "Get New Messages"},
        {nullptr, nullptr}, {"Dial", "Dial Phone Number"}, {nullptr, nullptr}, {"Help", "Help"},
    };
    const QList<QAction *> actions = window->toolbarMain->actions();
    // An assertion, not an expectation, because the loop indexes both lists up to 13 and must not
    // run past a shorter one.
    ASSERT_EQ(actions.size(), 13);
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(actions[i]->isSeparator(), rows[i].key == nullptr);
        if (!rows[i].key)
            continue;
        EXPECT_EQ(actions[i]->data().toString(), QLatin1String(rows[i].key));
        EXPECT_EQ(actions[i]->toolTip(), QLatin1String(rows[i].tooltip));
        EXPECT_FALSE(actions[i]->icon().isNull());
    }
}

TEST_F(Commands, ToolbarButtonsDispatchByKey)
{
    // Key on the left, entry of effects() on the right. They are paired by hand since one does not
    // follow from the other: GetNew goes with "get".
    const std::pair<const char *, const char *> rows[] = {
        {"Compose", "compose"}, {"Send", "send"}, {"Save", "save"}, {"Print", "print"}, {"Delete", "delete"},
        {"GetNew", "get"}, {"Dial", "dial"}, {"Help", "help"},
    };
    for (const auto &[key, command] : rows)
        run(QLatin1String(command), [&] { ClickButton(*window, QLatin1String(key)); });

    // Keys compare exactly; one that matches none does nothing.
    window->ClearMessage();
    scope.boxes().asked.clear();
    // If case were ignored, this would start a new slip and put today's date in box 1, which
    // ClearMessage has just emptied.
    window->ToolbarButtonClick(QStringLiteral("compose"));
    window->ToolbarButtonClick(QStringLiteral("Unknown"));
    EXPECT_TRUE(window->SlipText(1).isEmpty()) << "no new slip";
    EXPECT_TRUE(scope.boxes().asked.empty());

    // Unloading the window closes its help.
    ClickButton(*window, QStringLiteral("Help"));
    // Without a help window on the screen here, the last check would pass even if closing the main
    // window left it open.
    ASSERT_NE(HelpWindow(), nullptr);
    window->close();
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(Commands, MenusCarryTheirCaptionsShortcutsAndCommands)
{
    struct Row {
        const char *menu;
        const char *caption;
        QKeySequence shortcut;
        const char *command;  // null: not run here
    };
    // The commands are looked up in the same table the toolbar test uses, so a menu item and its
    // button must have the same effect. Ampersands are part of the captions compared, and an empty
    // shortcut means the item must have none.
    const Row rows[] = {
        {"&File", "&Compose Message", QKeySequence(QStringLiteral("Ctrl+N")), "compose"},
        {"&File", "&Send Message", QKeySequence(QStringLiteral("Ctrl+S")), "send"},
        {"&File", "Sa&ve Message", {}, "save"},
        {"&File", "&Get Messages", QKeySequence(QStringLiteral("Ctrl+G")), "get"},
        {"&File", "&Print Message...", {}, "print"},
        {"&File", "Print Pending Messages", {}, "print pending"},
        {"&File", "E&xit", {}, nullptr},  // below: it ends the program
        {"&Edit", "Cu&t", QKeySequence(QStringLiteral("Ctrl+X")), "nothing"},
        {"&Edit", "&Copy", QKeySequence(QStringLiteral("Ctrl+C")), "nothing"},
        {"&Edit", "&Paste", QKeySequence(QStringLiteral("Ctrl+V")), "nothing"},
        {"&Edit", "&Delete", {}, "nothing"},
        {"&Edit", "C&lear Ringwell", QKeySequence(QStringLiteral("Ctrl+L")), "clear"},
        {"&Edit", "Delete &Message", {}, "delete"},
        {"&Tools", "P&hone Dialer", QKeySequence(QStringLiteral("Ctrl+D")), "dial"},
        {"&Tools", "&Recipient List...", {}, "recipients"},
        {"&Tools", "&Data Options...", {}, "data options"},
        {"&Tools", "&Preferences...", {}, "preferences"},
        {"&Help", "&Contents", {}, "help"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.caption);
        QAction *item = MenuItem(*window, QLatin1String(row.menu), QLatin1String(row.caption));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), row.shortcut);
        if (row.command)
            run(QLatin1String(row.command), [item] { item->trigger(); });
    }
    // These two items are only looked up, not triggered.
    EXPECT_NE(MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Status Bar")), nullptr);
    EXPECT_NE(MenuItem(*window, QStringLiteral("&Help"), QStringLiteral("&About")), nullptr);
    QStringList menus;
    for (QAction *top : window->menuBar()->actions())
        menus << top->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Tools", "&Help"}));

    // File > Exit with nothing being written ends the program.
    scope.boxes().asked.clear();
    // Left to the end, since the loop above needs a window that is still open.
    MenuItem(*window, QStringLiteral("&File"), QStringLiteral("E&xit"))->trigger();
    EXPECT_TRUE(ShutDownUnderWay());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(scope.boxes().asked.empty());
}

TEST_F(Commands, DataOptionsAndPreferencesRefreshTheStatusBar)
{
    // Brings the panels up to date with the settings first, so that the change seen below comes
    // from the command.
    window->UpdateStatusBar();
    ASSERT_EQ(window->StatusBar1->PanelText(PanelKey::Log), QStringLiteral("Message Log - OFF"));
    // The setting changes while the form is open and the form is then rejected, so the panel can
    // only be right if the command refreshes the status bar after the form closes, whichever way
    // it closes.
    closeNextDialog([] { Settings::shared().SetMessageLogEnabled(true); });
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Data Options..."))->trigger();
    EXPECT_EQ(window->StatusBar1->PanelText(PanelKey::Log), QStringLiteral("Message Log - ON"));

    closeNextDialog([] { Settings::shared().SetCallerEnabled(true); });
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Preferences..."))->trigger();
    EXPECT_EQ(window->StatusBar1->PanelText(PanelKey::Caller), QStringLiteral("Caller Search - ON"));
}

TEST_F(Commands, EditMenuCutsCopiesAndPastesInTheFocusedBox)
{
    auto *caller = qobject_cast<QLineEdit *>(window->tbMsg[4]);
    // The Edit commands work on the box in focus, so this comes before the first of them.
    caller->setFocus();
    caller->setText(QStringLiteral("Dana Ruiz"));
    caller->setSelection(0, 4);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Copy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Dana"));
    // Copy left the selection as it was, so Cut takes the same four letters and leaves " Ruiz",
    // five characters with the leading space. The cursor at 5 is then the end of the text, where
    // "Dana" is pasted.
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("Cu&t"))->trigger();
    EXPECT_EQ(caller->text(), QStringLiteral(" Ruiz"));
    caller->setCursorPosition(5);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Paste"))->trigger();
    EXPECT_EQ(caller->text(), QStringLiteral(" RuizDana"));
    caller->setSelection(0, 5);
    MenuItem(*window, QStringLiteral("&Edit"), QStringLiteral("&Delete"))->trigger();
    EXPECT_EQ(caller->text(), QStringLiteral("Dana"));
    // The clipboard held "Dana" until Delete ran. It now holds the five characters Delete removed,
    // so this item behaves like Cut and replaces what was copied before.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" Ruiz"));
}

// Timer1 is the poll's clock: its ticks count towards the next poll.
TEST_F(Commands, TimerTicksReachThePolling)
{
    SetPollMinutes(10);
    // One millisecond makes the ticks come quickly whatever the poll time is. qWaitFor runs the
    // event loop, without which the timer would not fire, and gives up after 5 seconds.
    window->Timer1->setInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Alerts().PollCount() > 1; }, 5000));
}

} // namespace
