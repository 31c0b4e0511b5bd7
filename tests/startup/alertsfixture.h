#pragma once

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <memory>

#include "mail/inboxwatcher.h"
#include "mainwin/frmmain.h"
#include "mainwin/listview.h"
#include "mainwin/statuspanels.h"
#include "officefixture.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "startup/frmnotify.h"
#include "startup/notifications.h"

// The main window, with the poll's two steps written down as they run.
class AlertsMain : public frmMain
{
public:
    QStringList calls;
    void FetchPhoneMessages(bool force, std::optional<bool> quiet) override
    {
        calls << QStringLiteral("FetchPhoneMessages(%1,%2)")
                     .arg(force ? QStringLiteral("force") : QStringLiteral("no force"),
                          quiet ? QStringLiteral("quiet") : QStringLiteral("no quiet flag"));
        frmMain::FetchPhoneMessages(force, quiet);
    }
    void CheckReturnReceipts() override
    {
        calls << QStringLiteral("CheckReturnReceipts");
        frmMain::CheckReturnReceipts();
    }
    int fetches() const { return calls.filter(QStringLiteral("FetchPhoneMessages")).size(); }
};

inline const QStringList OnePoll{QStringLiteral("FetchPhoneMessages(no force,no quiet flag)"),
                                 QStringLiteral("CheckReturnReceipts")};

// Bob's program on a post office where Ann sends: its main window as the start-up leaves it,
// a sound card and message boxes of the test's.
class AlertsFixture : public OfficeFixture
{
protected:
    void SetUp() override
    {
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = newWindow();
    }
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    // A main window as the start-up leaves it: loaded, shown, the inbox fetched quietly.
    std::unique_ptr<AlertsMain> newWindow()
    {
        auto made = std::make_unique<AlertsMain>();
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        made->FetchPhoneMessages(true, true);
        made->calls.clear();
        return made;
    }

    // The clock of Timer1: each minute that passes is one tick of its 60-second interval.
    void minutesPass(int minutes)
    {
        ASSERT_TRUE(window->Timer1->isActive());
        ASSERT_EQ(window->Timer1->interval(), 60000);
        for (int i = 0; i < minutes; ++i)
            window->PollTimer();
    }

    frmNotify *popup() const { return window->Alerts().Popup(); }
    QString popupText() const { return popup() ? popup()->Label1->text() : QString(); }
    int listed() const { return window->lvMsgs->topLevelItemCount(); }
    QString pendingPanel() const { return window->StatusBar1->PanelText(QStringLiteral("Pending")); }

    // Another copy of the program, on another machine, delivers into Bob's inbox.
    void deliverFromAnotherProcess(int count, const QString &tag)
    {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(DELIVER_HELPER), {postOffice, QStringLiteral("bob"), QString::number(count), tag});
        ASSERT_TRUE(helper.waitForFinished(60000) && helper.exitCode() == 0) << helper.readAll().constData();
    }
    // Lets a burst of changes settle and its fetch run.
    static void settle() { QTest::qWait(InboxWatcher::MostWaitMs * 2); }

    ScriptedBoxesScope boxes;
    ScriptedSoundScope sound;
    std::unique_ptr<AlertsMain> window;
};
