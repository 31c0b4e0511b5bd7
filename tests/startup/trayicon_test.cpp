// The tray icon on a real X server (Xvfb) whose desktop offers its tray on the session D-Bus
// (StatusNotifierItem, the tray of KDE, GNOME's extensions and most panels): the tool tip tells
// the counts, a click brings the main window forward, the switch takes the icon away, and a
// desktop without a tray gets none. Each test runs in a process of its own under xvfb-run and
// dbus-run-session: whether the desktop has a tray is looked up once a process.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QThread>
#include <QSystemTrayIcon>

#include "alertsfixture.h"
#include "qtprint.h"
#include "settings/settings.h"

namespace {

// The desktop's tray: it takes the icons that register with it. It answers from a thread of
// its own, since the program asks it while waiting for the answer.
class TrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registered)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registered() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        QMutexLocker lock(&m_mutex);
        // An icon that names only its path is the sender's.
        m_items.append(service.startsWith(QLatin1Char('/')) ? message.service() : service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

class DesktopTray
{
public:
    DesktopTray() { m_thread.start(); }
    ~DesktopTray()
    {
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
    }
    bool start()
    {
        m_watcher.moveToThread(&m_thread);
        bool started = false;
        QMetaObject::invokeMethod(&m_watcher, [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray"));
            started = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &m_watcher,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
                && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        }, Qt::BlockingQueuedConnection);
        return started;
    }
    QStringList items() const { return m_watcher.registered(); }

    // The icon's tool tip, its title and text, as the tray reads it.
    QString toolTip() const
    {
        const QDBusMessage reply = callIcon(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                            {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QStringLiteral("no answer: ") + reply.errorMessage();
        const QDBusArgument tip = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QString icon, title, text;
        tip.beginStructure();
        tip >> icon;
        tip.beginArray();
        while (!tip.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            tip.beginStructure();
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> text;
        tip.endStructure();
        return (title + QLatin1Char('\n') + text).trimmed();
    }
    // A click on the icon.
    void click() const { callIcon(QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"), {0, 0}); }

private:
    // The icon answers from the program's event loop, which runs while this waits.
    QDBusMessage callIcon(const QString &interface, const QString &method, const QVariantList &arguments) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(items().last(), QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        QDBusPendingCall pending = QDBusConnection(QStringLiteral("tray")).asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 20000))
            ADD_FAILURE() << "the icon did not answer " << qPrintable(method);
        return pending.reply();
    }

    QThread m_thread;
    TrayWatcher m_watcher;
};

class Tray : public AlertsFixture
{
protected:
    QSystemTrayIcon *icon() const { return window->Alerts().TrayIcon(); }
    DesktopTray tray;
};

TEST_F(Tray, TheToolTipTellsTheCountsAndAClickBringsTheMainWindowForward)
{
    ASSERT_TRUE(tray.start());
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    send(QStringLiteral("PHONE: Dana Ruiz\t555-0142"));
    readElsewhere(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    window->FetchPhoneMessages(true, true);
    window->ApplyAlertSwitches();
    ASSERT_NE(icon(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray.items().isEmpty(); }, 20000)) << "the icon did not reach the tray";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.toolTip() == QStringLiteral("MAPI Ringwell\n2 Pending Messages, 1 Unread"); }, 20000))
        << qPrintable(tray.toolTip());

    send(QStringLiteral("PHONE: Pat Quinn\t555-0199"));
    window->GetMessages();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.toolTip() == QStringLiteral("MAPI Ringwell\n3 Pending Messages, 2 Unread"); }, 20000))
        << qPrintable(tray.toolTip());

    window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isMinimized(); }, 20000));
    tray.click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized() && window->isVisible(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }, 20000)) << "the pop-up is put away";
}

TEST_F(Tray, TheSwitchTakesTheIconAway)
{
    ASSERT_TRUE(tray.start());
    window->ApplyAlertSwitches();
    ASSERT_NE(icon(), nullptr);
    Settings::shared().SetTrayIcon(false);
    window->ApplyAlertSwitches();
    EXPECT_EQ(icon(), nullptr);
    Settings::shared().SetTrayIcon(true);
    window->ApplyAlertSwitches();
    EXPECT_NE(icon(), nullptr);
}

TEST_F(Tray, ADesktopWithoutATrayGetsNoIcon)
{
    window->ApplyAlertSwitches();
    EXPECT_EQ(icon(), nullptr);
}

} // namespace

#include "trayicon_test.moc"
