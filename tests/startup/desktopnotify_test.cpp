// The desktop's notification beside the pop-up, on a session D-Bus of the test's own with a
// notification service that the test plays: what reaches the desktop for a delivery, what a
// click on it does, and what happens where the desktop has no such service.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QPushButton>

#include <utility>

#include "alertsfixture.h"
#include "platform/desktopnotify.h"
#include "privatebus.h"
#include "qtprint.h"
#include "settings/settings.h"

namespace {

// The desktop's notification service on a connection of its own: it owns the service's name
// on the bus and writes down each call.
class NotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call carried; the icon, the hints and the timeout are not kept.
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
    // Qt keeps the connection under its name until told to drop it; leaving the bus also gives up
    // the service's name.
    ~NotificationService() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    // The object goes up before the name, so whoever sees the name on the bus finds the object
    // behind it. Until this is called the bus has no notification service, which the last test
    // relies on.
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
        // "default" is the key of the action that Notify was given, so the signal says which
        // notification was clicked and how.
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

    // Sends the answers held back while slow was true.
    void answer()
    {
        // Emptying the list while taking it keeps a second call from sending the same replies
        // again.
        for (const QDBusMessage &reply : std::exchange(m_held, {}))
            m_bus.send(reply);
    }

    QList<Call> notified;
    QList<uint> closed;
    bool slow = false;  // answers only when told to

public Q_SLOTS:
    // Gives the id as a desktop does: a replaced notification keeps its id, a new one takes the
    // next number. The first is therefore 41, the number the tests below name.
    uint Notify(const QString &app, uint replaces, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &, int)
    {
        notified.append({app, replaces, summary, body, actions});
        const uint id = replaces ? replaces : m_nextId++;
        if (slow) {
            // Qt now leaves the sending to us and does not use the value returned below. The reply
            // has to be built here, because message() is valid only during the call; answer()
            // sends it.
            setDelayedReply(true);
            m_held.append(message().createReply(id));
        }
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    QDBusConnection m_bus;
    uint m_nextId = 41;
    QList<QDBusMessage> m_held;
};

// Puts the program's alerts on a private bus. The bus and the service are members, so both exist
// before SetUp makes the main window, and the bus is declared first because the service needs its
// address. The service is connected from the start but owns its name only after a test calls
// start().
class DesktopAlerts : public AlertsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid()) << qPrintable(bus.error());
        AlertsFixture::SetUp();
        window->Alerts().ApplySwitches();
        // The tests wait for deliveries made by another process, which the watcher has to notice;
        // without it they would fail only after their long waits.
        ASSERT_TRUE(window->Alerts().Watcher().Watching());
    }
    void deliverFromAnotherProcess(const QString &tag) { AlertsFixture::deliverFromAnotherProcess(1, tag); }

    // Before anything in the process uses the session bus.
    PrivateSessionBus bus;
    NotificationService service{bus.address()};
};

TEST_F(DesktopAlerts, ADeliveryByAnotherUserRaisesExactlyOneNotificationWithThePopUpsText)
{
    ASSERT_TRUE(service.start());
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.notified.isEmpty(); }, 20000));
    // Waits on after the first call, so that a second one for the same delivery would have arrived
    // before the count is checked.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.notified.isEmpty(); }, 20000));
    // Becomes null when the pop-up is deleted, which is how the end of the test sees that it went
    // away.
    QPointer<frmNotify> shown = popup();
    ASSERT_TRUE(shown);

    // The id the service gave its first notification.
    service.click(41);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized(); }, 20000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull(); }, 20000));
}

TEST_F(DesktopAlerts, ANewCountReplacesTheNotificationStillUpAndClosingThePopUpWithdrawsIt)
{
    ASSERT_TRUE(service.start());
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notified.size() == 1; }, 20000));
    // Lets the first delivery be dealt with completely, so the next is a change of its own and not
    // part of the same burst.
    settle();
    deliverFromAnotherProcess(QStringLiteral("dana"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notified.size() == 2; }, 20000));
    // The program must have kept the id from the first reply, and the count runs on from 1 to 2
    // because the pop-up was not closed in between.
    EXPECT_EQ(service.notified[1].replaces, 41u);
    EXPECT_EQ(service.notified[1].body, QStringLiteral("You have 2 new phone message(s)"));

    QTest::mouseClick(popup()->cmdClose, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.isEmpty(); }, 20000));
    EXPECT_EQ(service.closed, QList<uint>{41});
}

// With slow set, the program does not yet know the id when the pop-up closes, so it has nothing to
// withdraw. Once answer() delivers 41, it is expected to close that notification after all.
TEST_F(DesktopAlerts, APopUpClosedBeforeTheDesktopAnsweredStillTakesTheNotificationAway)
{
    ASSERT_TRUE(service.start());
    service.slow = true;
    deliverFromAnotherProcess(QStringLiteral("ann"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.notified.isEmpty(); }, 20000));
    popup()->reject();
    service.answer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.closed.isEmpty(); }, 20000));
    EXPECT_EQ(service.closed, QList<uint>{41});
}

TEST_F(DesktopAlerts, WithTheSwitchOffOrNoServiceOnlyThePopUpShows)
{
    struct Row {
        const char *shows;
        bool switchOn;
        bool serviceThere;
    };
    // The order matters: a service once started stays on the bus, so the row without one comes
    // first.
    const Row rows[] = {
        {"no notification service on the bus: nothing shown, nothing waited for", true, false},
        {"DesktopNotify off: no notification", false, true},
    };
    // Counts over both rows. The pop-up stays open, so its text says 1, then 2, and the delivery
    // after the loop makes it 3.
    int delivered = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.shows);
        if (row.serviceThere) {
            ASSERT_TRUE(service.start());
        }
        Settings::shared().SetDesktopNotify(row.switchOn);
        deliverFromAnotherProcess(QStringLiteral("caller%1").arg(delivered));
        ++delivered;
        ASSERT_TRUE(QTest::qWaitFor([&] { return popupText() == QStringLiteral("You have %1 new phone message(s)").arg(delivered); }, 20000));
        // The pop-up's text is there already; this leaves time for a notification that should not
        // come.
        settle();
        EXPECT_TRUE(service.notified.isEmpty());
    }
    // A call that found no service leaves the next one free to go.
    Settings::shared().SetDesktopNotify(true);
    deliverFromAnotherProcess(QStringLiteral("last"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notified.size() == 1; }, 20000));
    EXPECT_EQ(service.notified.first().body, QStringLiteral("You have 3 new phone message(s)"));
}

} // namespace

#include "desktopnotify_test.moc"
