// The desktop's notification beside the pop-up, on a session D-Bus of the test's own with a
// notification service that the test plays: what reaches the desktop for a delivery, what a
// click on it does, and what happens where the desktop has no such service.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "mail/inboxwatcher.h"
#include "mainwin/frmmain.h"
#include "officefixture.h"
#include "platform/desktopnotify.h"
#include "privatebus.h"
#include "qtprint.h"
#include "scriptedmessagebox.h"
#include "scriptedsound.h"
#include "settings/settings.h"
#include "startup/frmnotify.h"
#include "startup/notifications.h"

namespace {

// The desktop's notification service on a connection of its own: it owns the service's name
// on the bus and writes down each call.
class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
    };

    explicit NotificationService(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("notification-service")))
    {
    }
    ~NotificationService() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    bool start()
    {
        return m_bus.registerObject(DesktopNotifier::Path, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(DesktopNotifier::Service);
    }
    // The user clicks the notification.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(DesktopNotifier::Path, DesktopNotifier::Interface,
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

    QList<Call> notified;
    QList<uint> closed;

public Q_SLOTS:
    uint Notify(const QString &app, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        notified.append({app, replaces, summary, body, actions});
        return replaces ? replaces : m_nextId++;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    QDBusConnection m_bus;
    uint m_nextId = 41;
};

bool WaitFor(const std::function<bool()> &condition, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

class DesktopAlerts : public OfficeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid()) << qPrintable(bus.error());
        OfficeFixture::SetUp();
        ASSERT_TRUE(LogonMail());
        window = std::make_unique<frmMain>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->FetchPhoneMessages(true, true);
        window->ApplyAlertSwitches();
        ASSERT_TRUE(window->Alerts().Watcher().Watching());
    }
    void TearDown() override
    {
        window.reset();
        SignOffMail();
        OfficeFixture::TearDown();
    }

    // Another user's copy of the program, on another machine, delivers into Bob's inbox.
    void deliverFromAnotherProcess(const QString &tag)
    {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(QStringLiteral(DELIVER_HELPER), {postOffice, QStringLiteral("bob"), QStringLiteral("1"), tag});
        ASSERT_TRUE(helper.waitForFinished(60000) && helper.exitCode() == 0) << helper.readAll().constData();
    }
    QString popupText() const
    {
        frmNotify *popup = window->Alerts().Popup();
        return popup ? popup->Label1->text() : QString();
    }
    // Lets a burst of changes settle and its fetch run: nothing more comes after that.
    static void settle() { QTest::qWait(InboxWatcher::MostWaitMs * 2); }

    PrivateSessionBus bus;
    NotificationService service{bus.address()};
    ScriptedBoxesScope boxes;
    ScriptedSoundScope sound;
    std::unique_ptr<frmMain> window;
};

TEST_F(DesktopAlerts, ADeliveryByAnotherUserRaisesExactlyOneNotificationWithThePopUpsText)
{
    ASSERT_TRUE(service.start());
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(WaitFor([&] { return !service.notified.isEmpty(); }));
    settle();

    ASSERT_EQ(service.notified.size(), 1);
    const NotificationService::Call &call = service.notified.first();
    EXPECT_EQ(call.app, QStringLiteral("Ringwell"));
    EXPECT_EQ(call.replaces, 0u);
    EXPECT_EQ(call.summary, QStringLiteral("New Phone Message"));
    EXPECT_EQ(call.body, QStringLiteral("You have 1 new phone message(s)"));
    EXPECT_EQ(call.body, popupText());
    EXPECT_EQ(call.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Go To Ringwell")}));
}

TEST_F(DesktopAlerts, ClickingTheNotificationBringsTheMainWindowForwardAndPutsThePopUpAway)
{
    ASSERT_TRUE(service.start());
    window->showMinimized();
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(WaitFor([&] { return !service.notified.isEmpty(); }));
    QPointer<frmNotify> popup = window->Alerts().Popup();
    ASSERT_TRUE(popup);

    service.click(41);
    ASSERT_TRUE(WaitFor([&] { return !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(WaitFor([&] { return popup.isNull(); }));
}

TEST_F(DesktopAlerts, ANewCountReplacesTheNotificationStillUpAndClosingThePopUpWithdrawsIt)
{
    ASSERT_TRUE(service.start());
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(WaitFor([&] { return service.notified.size() == 1; }));
    settle();
    deliverFromAnotherProcess(QStringLiteral("dana"));
    ASSERT_TRUE(WaitFor([&] { return service.notified.size() == 2; }));
    EXPECT_EQ(service.notified[1].replaces, 41u);
    EXPECT_EQ(service.notified[1].body, QStringLiteral("You have 2 new phone message(s)"));

    QTest::mouseClick(window->Alerts().Popup()->cmdClose, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !service.closed.isEmpty(); }));
    EXPECT_EQ(service.closed, QList<uint>{41});
}

TEST_F(DesktopAlerts, WithTheSwitchOffOrNoServiceOnlyThePopUpShows)
{
    struct Row {
        const char *shows;
        bool switchOn;
        bool serviceThere;
    };
    const Row rows[] = {
        {"no notification service on the bus: nothing shown, nothing waited for", true, false},
        {"DesktopNotify off: no notification", false, true},
    };
    int delivered = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        if (row.serviceThere) {
            ASSERT_TRUE(service.start());
        }
        Settings::shared().SetDesktopNotify(row.switchOn);
        deliverFromAnotherProcess(QStringLiteral("caller%1").arg(delivered));
        ++delivered;
        ASSERT_TRUE(WaitFor([&] { return popupText() == QStringLiteral("You have %1 new phone message(s)").arg(delivered); }));
        settle();
        EXPECT_TRUE(service.notified.isEmpty());
    }
    // A call that found no service leaves the next one free to go.
    Settings::shared().SetDesktopNotify(true);
    deliverFromAnotherProcess(QStringLiteral("last"));
    ASSERT_TRUE(WaitFor([&] { return service.notified.size() == 1; }));
    EXPECT_EQ(service.notified.first().body, QStringLiteral("You have 3 new phone message(s)"));
}

} // namespace

#include "desktopnotify_test.moc"
