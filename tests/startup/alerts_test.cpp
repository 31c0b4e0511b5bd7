// New-message alerts and polling on the main window over a real post office: the poll tick
// of Timer1 driven by a clock of the test's, the sound and the pop-up as the settings say,
// and the watch on the inbox that fetches a delivery at once.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileSystemWatcher>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <functional>
#include <utility>

#include "alertsfixture.h"
#include "phonemsg/notetext.h"
#include "platform/twips.h"
#include "qtprint.h"
#include "settings/frmpreferences.h"
#include "settings/settings.h"
#include "windowuser.h"

namespace {

class Alerts : public AlertsFixture
{
protected:
    // Gives a path beside the post office and creates the file only when make is set, so a caller
    // can also name a file that is not there. The path is cleaned of its ".." part.
    QString soundFile(const QString &name, bool make)
    {
        const QString path = QDir(postOffice).filePath(QStringLiteral("../") + name);
        if (make) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        return QDir::cleanPath(path);
    }
};

TEST_F(Alerts, TheTickPollsEveryPollMinutesAndChecksReceiptsAfterEachPoll)
{
    struct Row {
        const char *shows;
        int minutes;
        int ticks;
        int changeAfter;  // ticks before PollMinutes changes to changeTo; 0: no change
        int changeTo;
        std::vector<int> pollsAt;
    };
    // In the last row the counter stands at 6 when the limit drops to 5. Tick 7 makes it 7, which
    // is past the limit and polls at once; counting then starts again from zero and tick 12 is the
    // fifth. A test for equality with the limit would miss that first poll.
    const Row rows[] = {
        {"PollMinutes 1: a poll on every tick", 1, 3, 0, 0, {1, 2, 3}},
        {"PollMinutes 10: the tenth tick, then every ten", 10, 25, 0, 0, {10, 20}},
        {"PollMinutes 0: no poll ever", 0, 30, 0, 0, {}},
        {"10 changed to 5 after six ticks: the ticks counted so far count", 10, 12, 6, 5, {7, 12}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        window = newWindow();  // the counter starts with the window
        SetPollMinutes(row.minutes);
        send(QStringLiteral("PHONE: %1\t555").arg(QLatin1String(row.shows)));
        // Counted from what the window lists now, because the messages of earlier rows are still
        // in the post office. The message just sent is not listed until a poll fetches it.
        const int inbox = listed() + 1;
        std::vector<int> polledAt;
        for (int tick = 1; tick <= row.ticks; ++tick) {
            // The change falls between two ticks: with changeAfter 6 it is made before tick 7.
            // Without the second condition a row with 0 would match on tick 1 and have its minutes
            // set to changeTo.
            if (tick == row.changeAfter + 1 && row.changeAfter)
                SetPollMinutes(row.changeTo);
            // Emptied before each tick, so what is found afterwards belongs to this tick alone.
            fetched().clear();
            minutesPass(1);
            if (fetched().isEmpty())
                continue;
            EXPECT_EQ(fetched(), OnePoll) << "tick " << tick;
            // The first poll brings the message sent before the first tick.
            EXPECT_EQ(listed(), inbox) << "tick " << tick;
            polledAt.push_back(tick);
        }
        EXPECT_EQ(polledAt, row.pollsAt);
        // With polling off the message must stay unlisted.
        if (row.pollsAt.empty()) {
            EXPECT_EQ(listed(), inbox - 1);
            EXPECT_EQ(window->Alerts().PollCount(), 0) << "the counter is not advanced";
        }
    }
}

TEST_F(Alerts, ANewMessageSoundsAndShowsThePopUpAsTheSettingsSay)
{
    struct Row {
        const char *shows;
        bool chimes;
        bool popup;
        const char *soundFile;  // "": none; "missing.wav" is not there; "broken.wav" cannot be played
        bool tried;             // the file was given to the sound service
        int beeps;
    };
    // A file that is missing or cannot be played is still handed to the sound service first, and
    // the beep follows its failure. That is why those two rows have both tried and a beep.
    const Row rows[] = {
        {"Chimes without a sound file: the beep", true, true, "", false, 1},
        {"a wave file: played to its end, no beep", true, true, "ring.wav", true, 0},
        {"a sound file that is missing: the beep", true, true, "missing.wav", true, 1},
        {"a sound file that cannot be played: the beep", true, true, "broken.wav", true, 1},
        {"Chimes and Popup off: only the list and the status bar", false, false, "ring.wav", false, 0},
        {"the pop-up without Chimes: no sound", false, true, "ring.wav", false, 0},
    };
    SetPollMinutes(1);
    soundFile(QStringLiteral("ring.wav"), true);
    // This file exists but is entered as unplayable, which separates a failure to play from a file
    // that is not there.
    sound.sound().unplayable << soundFile(QStringLiteral("broken.wav"), true);
    int unread = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        Settings::shared().SetChimes(row.chimes);
        Settings::shared().SetPopup(row.popup);
        // Only the path is built here. Creating the file would turn the missing.wav row into one
        // with a file present.
        const QString file = *row.soundFile ? soundFile(QLatin1String(row.soundFile), false) : QString();
        Settings::shared().SetSoundFile(file);
        // The recorder keeps what earlier rows played, so both records are cleared for the exact
        // comparisons below.
        sound.sound().played.clear();
        sound.sound().beeps = 0;

        send(QStringLiteral("PHONE: %1\t555").arg(QLatin1String(row.shows)));
        // No row reads its message, so the count grows by one a row: the third row expects 3 in
        // the pop-up and in the status bar, although its poll brings just one new message.
        ++unread;
        minutesPass(1);

        // The Sync flag is part of the comparison, since the sound has to run to its end before
        // the work goes on.
        const std::vector<PlayedSound> tried{{file, SoundFlags::Sync}};
        EXPECT_EQ(sound.sound().played, row.tried ? tried : std::vector<PlayedSound>());
        EXPECT_EQ(sound.sound().beeps, row.beeps);
        // Every unread phone message counts, not only the one that came.
        EXPECT_EQ(popupText(), row.popup ? QStringLiteral("You have %1 new phone message(s)").arg(unread) : QString());
        EXPECT_EQ(listed(), unread);
        EXPECT_EQ(pendingPanel(), QStringLiteral("%1 Pending Messages, %1 Unread").arg(unread));
        if (popup())
            popup()->reject();
        // Closing the pop-up leaves its deletion posted for later. Sending the deferred deletes
        // now makes popup() null, so the next row cannot take the old window for its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(popup(), nullptr);
    }
}

TEST_F(Alerts, TwoFetchesThatEachBringAMessageWhileThePopUpIsOpenShowTheSecondCount)
{
    SetPollMinutes(1);
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    minutesPass(1);
    // A QPointer turns null when its window is deleted. If the second fetch replaced the pop-up,
    // the comparison below would fail even if the new one were given the same address.
    QPointer<frmNotify> first = popup();
    ASSERT_TRUE(first);
    EXPECT_EQ(popupText(), QStringLiteral("You have 1 new phone message(s)"));

    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    minutesPass(1);
    EXPECT_EQ(popup(), first) << "the open pop-up takes the new text";
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(popupText(), QStringLiteral("You have 2 new phone message(s)"));
    // popup() hands back one window, so a second one could go unnoticed; the visible ones are
    // therefore counted among all top-level widgets.
    int popups = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        popups += qobject_cast<frmNotify *>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(popups, 1);
}

TEST_F(Alerts, ThePopUpIsAFixedToolWindowCentredAcrossAndAThirdDown)
{
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    window->GetMessages();
    frmNotify *shown = popup();
    ASSERT_NE(shown, nullptr);
    // The frame and the final position are dependable only once the window system has shown the
    // window, so this wait comes before the geometry is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));

    EXPECT_EQ(shown->windowTitle(), QStringLiteral("New Phone Message"));
    // A twip is 1/1440 inch, so at 96 dots an inch 15 twips make a pixel and the size is 331 by
    // 111. Equal minimum and maximum sizes are what make the window fixed.
    const QSize designed(TwipsToPixelsX(4965, shown), TwipsToPixelsY(1665, shown));
    EXPECT_EQ(shown->size(), designed);
    EXPECT_EQ(shown->minimumSize(), designed);
    EXPECT_EQ(shown->maximumSize(), designed);
    // A tool window is kept out of the task bar; no minimise or maximise box.
    EXPECT_EQ(shown->windowType(), Qt::Tool);
    EXPECT_FALSE(shown->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    const QRect screen = shown->screen()->geometry();
    const QRect frame = shown->frameGeometry();
    // The free space around the frame is split in halves across and in thirds down. On a screen
    // 1080 high a frame of 111 would start at (1080 - 111) / 3 = 323. Two pixels are allowed for
    // rounding and placement.
    EXPECT_NEAR(frame.left() - screen.left(), (screen.width() - frame.width()) / 2, 2);
    EXPECT_NEAR(frame.top() - screen.top(), (screen.height() - frame.height()) / 3, 2);

    EXPECT_FALSE(shown->Image1->pixmap().isNull());
    EXPECT_LT(shown->Image1->geometry().right(), shown->Label1->geometry().left());
    EXPECT_LT(shown->Image1->geometry().bottom(), shown->height() / 2);
    EXPECT_DOUBLE_EQ(shown->Label1->font().pointSizeF(), 9.75);
    EXPECT_EQ(shown->Label1->text(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(shown->cmdRingwell->text(), QStringLiteral("Go To Ringwell"));
    EXPECT_TRUE(shown->cmdRingwell->isDefault());
    EXPECT_EQ(shown->cmdClose->text(), QStringLiteral("Close"));
    // The casts give the list one element type; a label and buttons together would leave the
    // compiler none to deduce.
    for (QWidget *control : {static_cast<QWidget *>(shown->Label1), static_cast<QWidget *>(shown->cmdRingwell),
                             static_cast<QWidget *>(shown->cmdClose)})
        EXPECT_TRUE(shown->rect().contains(control->geometry())) << control->objectName().toStdString();
}

TEST_F(Alerts, EnterGoesToRingwellRestoringItAndEscapeOnlyClosesThePopUp)
{
    struct Row {
        const char *shows;
        Qt::Key key;
        bool mainComesBack;
    };
    const Row rows[] = {
        {"Enter: Go To Ringwell, the minimised main window restored", Qt::Key_Return, true},
        {"Escape: Close, the main window left as it was", Qt::Key_Escape, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        // Done again for each row, because Enter in the first row brings the window back.
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        send(QStringLiteral("PHONE: %1\t555").arg(QLatin1String(row.shows)));
        window->GetMessages();
        QPointer<frmNotify> shown = popup();
        ASSERT_TRUE(shown);
        // The key goes to the pop-up and not to a button, so Enter has to find the default button
        // and Escape the dialog's own way of closing.
        QTest::keyClick(shown, row.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 20000)) << "the pop-up is unloaded";
        EXPECT_EQ(window->isMinimized(), !row.mainComesBack);
        // Qt counts a minimised window as visible, so this holds for both rows and fails only if
        // the main window were hidden or closed.
        EXPECT_TRUE(window->isVisible());
    }
}

// A sound that plays while the test lets a minute pass, the first time it plays.
class SoundDuring : public SoundService
{
public:
    std::function<void()> during;
    bool playSound(const QString &, int) override
    {
        // The function is taken out before it runs, so a sound played from within it, or any later
        // one, does not start it again.
        const std::function<void()> now = std::exchange(during, nullptr);
        if (now)
            now();
        // Reports the sound as played; a failure would lead to the beep instead.
        return true;
    }
    void beep() override {}
};

TEST_F(Alerts, ATickThatComesWhileTheSoundPlaysIsHandledOnceItHasEnded)
{
    auto owned = std::make_unique<SoundDuring>();
    // Ownership moves to InstallSoundService on the next line, so this plain pointer is the way
    // left to reach the object. It holds until the previous service is put back at the end.
    SoundDuring *playing = owned.get();
    auto previous = InstallSoundService(std::move(owned));
    Settings::shared().SetSoundFile(soundFile(QStringLiteral("ring.wav"), true));
    SetPollMinutes(1);
    QStringList callsDuringSound;
    playing->during = [&] {
        send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
        // The poll now playing its sound has already recorded its calls. Remembering their number
        // leaves only those added while the sound runs, which should be none.
        const qsizetype before = fetched().size();
        minutesPass(1);
        callsDuringSound = fetched().mid(before);
    };
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    minutesPass(1);

    EXPECT_EQ(callsDuringSound, QStringList()) << "nothing runs until the sound has finished";
    // The second message has been sent by now but not fetched, so the pop-up still counts one.
    EXPECT_EQ(popupText(), QStringLiteral("You have 1 new phone message(s)"));
    // The tick held back is handled from the event loop, so the test has to let that run before
    // the second fetch can be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetches() == 2; }, 20000)) << "the tick waited for the sound";
    EXPECT_EQ(fetched(), OnePoll + OnePoll);
    EXPECT_EQ(listed(), 2);
    EXPECT_EQ(popupText(), QStringLiteral("You have 2 new phone message(s)"));
    // Puts the fixture's service back; the one returned here is dropped and destroyed, and playing
    // must not be used after it.
    InstallSoundService(std::move(previous));
}

TEST_F(Alerts, WatchingTheInboxFetchesADeliveryAtOnceWithoutATick)
{
    // Sets the watch up according to the settings. No minute passes in this test, so a message can
    // be listed only through the watch.
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(window->Alerts().Watcher().Watching());
    deliverFromAnotherProcess(1, QStringLiteral("far"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 1; }, 20000));
    EXPECT_EQ(fetched(), OnePoll);
    EXPECT_EQ(popupText(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(window->Alerts().PollCount(), 0) << "the poll tick keeps its own count";
}

TEST_F(Alerts, ABurstOfDeliveriesIsFetchedOnce)
{
    window->Alerts().ApplySwitches();
    // Twenty deliveries, each told on its own by the mail system, before the program gets to
    // look.
    // Delivered by another process: sends of this one are mail calls that turn its event loop
    // while they wait, and the program would look between them.
    deliverFromAnotherProcess(20, QStringLiteral("burst"));
    // The loop does not return to the event loop between the notices, so the program meets all
    // twenty together and has to answer with a single fetch.
    for (int i = 0; i < 20; ++i)
        RecordedMail::record().watch.changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 20; }, 20000));
    // Leaves time for a late second fetch, which would show as a second run of calls in the
    // comparison below.
    settle();
    EXPECT_EQ(fetched(), OnePoll);
    EXPECT_EQ(popupText(), QStringLiteral("You have 20 new phone message(s)"));
}

TEST_F(Alerts, ADeliveryWhileADialogIsOpenIsFetchedOnceItHasClosed)
{
    window->Alerts().ApplySwitches();
    QDialog dialog(window.get());
    QStringList callsWhileOpen;
    // A zero timer fires once the event loop runs, and here that is the loop inside exec(), so the
    // delivery comes while the dialog is open.
    QTimer::singleShot(0, &dialog, [&] {
        send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
        RecordedMail::record().watch.changed();
        // Longer than the most the watcher holds a notice back plus two rechecks for an open
        // dialog. A fetch that ignored the dialog would have happened by then.
        QTest::qWait(InboxWatcher::MostWaitMs + Notifications::ModalRecheckMs * 2);
        // Copied while the dialog is still open; the delayed fetch may start as soon as it closes.
        callsWhileOpen = fetched();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(callsWhileOpen, QStringList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 1; }, 20000));
    EXPECT_EQ(fetched(), OnePoll);
}

TEST_F(Alerts, TheFetchesThatReadingAndSavingAMessageCauseLeaveTheSlipWithIt)
{
    window->Alerts().ApplySwitches();
    PhoneMessage sent;
    sent.caller = QStringLiteral("Dana Ruiz");
    sent.phone = QStringLiteral("555-0142");
    sent.note = QStringLiteral("Needs the quote");
    send(BuildPhoneSubject(sent), BuildNoteText(sent));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 1; }, 20000));

    // Opening marks it read, a follow-up box saves it under a new name: the inbox changes twice.
    window->lvMsgs->setCurrentItem(window->lvMsgs->topLevelItem(0));
    window->ItemClick();
    ASSERT_EQ(window->SlipText(4), sent.caller);
    settle();
    // The click is aimed at the box near the left edge, halfway down. The default is the middle of
    // the widget, which may miss both box and text.
    QTest::mouseClick(window->chMsg[Action::FollowUpReturnedCall], Qt::LeftButton, {},
                      QPoint(8, window->chMsg[Action::FollowUpReturnedCall]->height() / 2));
    settle();

    // No exact number is asked for, since changes close together may be taken in one fetch or in
    // several.
    EXPECT_GE(fetches(), 2) << "the changes were fetched";
    EXPECT_EQ(window->SlipText(4), sent.caller);
    ASSERT_EQ(listed(), 1);
    // The save gave the message a new name, so the list's key and MessageID both have to follow
    // it. Were either left at the old one, the slip and the list would point to different
    // messages.
    EXPECT_EQ(window->GetSelectedMsgKey(), window->MessageID);
    EXPECT_EQ(FindInboxMessage(window->MessageID)->ID(), window->MessageID);
    // Read back from the stored note and not from the slip, which shows that the tick was really
    // saved.
    EXPECT_TRUE(ParseNoteText(GetNoteText(window->MessageID)).message.actions.test(Action::FollowUpReturnedCall));
    EXPECT_EQ(pendingPanel(), QStringLiteral("1 Pending Messages, 0 Unread"));
    EXPECT_EQ(popupText(), QStringLiteral("You have 1 new phone message(s)")) << "no second alert";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

TEST_F(Alerts, WithWatchInboxOffADeliveryWaitsForThePoll)
{
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(window->Alerts().Watcher().Watching());
    // Unticked in the preferences, the watch stops with the dialog's OK.
    QTimer::singleShot(0, window.get(), [] {
        auto *dialog = qobject_cast<frmPreferences *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The page holding the box is brought to the front first, so that the click goes to a
        // control that is shown.
        dialog->tabPreferences->setCurrentIndex(2);
        QTest::mouseClick(dialog->chkWatchInbox, Qt::LeftButton, {}, QPoint(8, dialog->chkWatchInbox->height() / 2));
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    MenuItem(*window, QStringLiteral("&Tools"), QStringLiteral("&Preferences..."))->trigger();
    EXPECT_FALSE(Settings::shared().WatchInbox());
    EXPECT_FALSE(window->Alerts().Watcher().Watching());

    // The test's own watch on the folder sees the delivery; the program's would have by then.
    QFileSystemWatcher seen({bobsMaildir() + QStringLiteral("/new")});
    bool delivered = false;
    QObject::connect(&seen, &QFileSystemWatcher::directoryChanged, [&] { delivered = true; });
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 20000));
    settle();
    EXPECT_EQ(fetched(), QStringList());

    SetPollMinutes(1);
    minutesPass(1);
    EXPECT_EQ(listed(), 1);
}

TEST_F(Alerts, AWatchThatStoppedIsSetUpAgainByTheNextPollThatFetches)
{
    window->Alerts().ApplySwitches();
    const QString cur = bobsMaildir() + QStringLiteral("/cur");
    // rmdir removes only an empty folder, so this relies on no message having been moved to cur.
    ASSERT_TRUE(QDir().rmdir(cur));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Alerts().Watcher().Watching(); }, 20000)) << "a folder gone ends the watch";

    SetPollMinutes(1);
    minutesPass(1);
    // A poll that fails must not bring the watch back: the folder is still gone at this point.
    EXPECT_FALSE(window->Alerts().Watcher().Watching()) << "the poll could not fetch";
    ASSERT_TRUE(QDir().mkdir(cur));
    minutesPass(1);
    EXPECT_TRUE(window->Alerts().Watcher().Watching());

    // Drops the calls of the polls above, so the comparison at the end covers only the fetch that
    // the watch starts.
    fetched().clear();
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 1; }, 20000));
    EXPECT_EQ(fetched(), OnePoll);
}

TEST_F(Alerts, AWatchThatStoppedIsSetUpAgainByItselfAndTheStatusBarSaysSoMeanwhile)
{
    // With polling off no tick can repair the watch, so its return below has to be its own doing.
    SetPollMinutes(0);
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(window->Alerts().Watcher().Live());
    EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread"));

    // The mailbox's folder goes away (a share unmounted, say) and comes back.
    const QString cur = bobsMaildir() + QStringLiteral("/cur");
    ASSERT_TRUE(QDir().rmdir(cur));
    // Waits for the ending first and then compares the whole text, so a wrong count in front of it
    // shows as its own failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingPanel().endsWith(QLatin1String(" - Alerts Not Live")); }, 20000))
        << qPrintable(pendingPanel());
    EXPECT_EQ(pendingPanel(), QStringLiteral("0 Pending Messages, 0 Unread - Alerts Not Live"));
    EXPECT_TRUE(window->StatusBar1->toolTip().contains(bobsMaildir())) << qPrintable(window->StatusBar1->toolTip());
    ASSERT_TRUE(QDir().mkdir(cur));

    // No poll and no Get Messages: the watch is set up again by itself, and says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Alerts().Watcher().Live(); }, 20000));
    // Waited for separately from Live(), as the status bar may take the change a little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pendingPanel() == QStringLiteral("0 Pending Messages, 0 Unread"); }, 20000))
        << qPrintable(pendingPanel());
    EXPECT_EQ(window->StatusBar1->toolTip(), QString());
    // A real delivery shows that the renewed watch works and does not merely report itself live.
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == 1; }, 20000));
    EXPECT_EQ(popupText(), QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(window->Alerts().PollCount(), 0) << "no tick came";
    EXPECT_TRUE(boxes.boxes().asked.empty());
}

} // namespace
