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
#include "phonemsg/notetext.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "mainwin/frmnotify.h"
#include "mainwin/notifications.h"

// What one poll fetches: the phone messages, then the receipts that came back.
inline const QStringList OnePoll{QString::fromUtf16(PhoneMessageClass), QStringLiteral("IPC.QVR.RgWellReceipt"),
                                 QStringLiteral("IPC.QVR.RgWellFollowUp")};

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
    std::unique_ptr<frmMain> newWindow()
    {
        auto made = std::make_unique<frmMain>();
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        made->FetchPhoneMessages(true, true);
        fetched().clear();
        return made;
    }

    // What the program fetched from the mail system since the window was made, or since the
    // test cleared it; and how many polls (or other fetches of the inbox) that was.
    static QStringList &fetched() { return RecordedMail::record().fetched; }
    static int fetches() { return int(fetched().count(OnePoll.first())); }

    // The clock of Timer1: each minute that passes is one tick of its 60-second interval.
    void minutesPass(int minutes)
    {
        ASSERT_TRUE(window->Timer1->isActive());
        ASSERT_EQ(window->Timer1->interval(), 60000);
        for (int i = 0; i < minutes; ++i)
            QMetaObject::invokeMethod(window->Timer1, "timeout");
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
    std::unique_ptr<frmMain> window;
};
