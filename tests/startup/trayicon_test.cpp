// The tray icon on a real X server (Xvfb) whose desktop offers its tray on the session D-Bus
// (StatusNotifierItem, the tray of KDE, GNOME's extensions and most panels) or as an X11 tray:
// the tool tip tells the counts, the icon's own picture shows that messages are unread, a click
// brings the main window forward, the switch takes the icon away, a desktop without a tray gets
// none, and a panel that starts after the program, or starts again, gets the icon. Each test
// runs in a process of its own under xvfb-run and dbus-run-session: whether the desktop has a
// tray is looked up once a process.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QImage>
#include <QMutex>
#include <QThread>
#include <QSystemTrayIcon>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "alertsfixture.h"
#include "qtprint.h"
#include "mainwin/listview.h"
#include "officewindow.h"
#include "scriptedsound.h"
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

public:
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        m_items.clear();
    }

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
    // The panel goes away, as when it is restarted, forgetting the icons it showed.
    void stop()
    {
        QMetaObject::invokeMethod(&m_watcher, [&] {
            QDBusConnection bus(QStringLiteral("tray"));
            bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
        }, Qt::BlockingQueuedConnection);
        m_watcher.forget();
    }
    QStringList items() const { return m_watcher.registered(); }

    // The icon's largest picture as the tray draws it; null when it gives none.
    QImage picture() const
    {
        const QDBusMessage reply = callIcon(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                            {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument pixmaps = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
        QImage largest;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0, height = 0;
            QByteArray pixels;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> pixels;
            pixmaps.endStructure();
            if (width <= largest.width() || pixels.size() != width * height * 4)
                continue;
            // ARGB32 in network byte order.
            largest = QImage(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const auto *p = reinterpret_cast<const uchar *>(pixels.constData()) + 4 * (y * width + x);
                    largest.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
                }
            }
        }
        pixmaps.endArray();
        return largest;
    }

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
    window->Alerts().ApplySwitches();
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
    window->Alerts().ApplySwitches();
    ASSERT_NE(icon(), nullptr);
    Settings::shared().SetTrayIcon(false);
    window->Alerts().ApplySwitches();
    EXPECT_EQ(icon(), nullptr);
    Settings::shared().SetTrayIcon(true);
    window->Alerts().ApplySwitches();
    EXPECT_NE(icon(), nullptr);
}

TEST_F(Tray, ADesktopWithoutATrayGetsNoIcon)
{
    window->Alerts().ApplySwitches();
    EXPECT_EQ(icon(), nullptr);
}

// An X11 system tray (the XEmbed tray of the lighter panels) on a connection of its own: it takes
// the screen's tray selection, tells the screen, and hears the icons that ask to dock.
class X11Tray
{
public:
    X11Tray()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~X11Tray() { xcb_disconnect(m_connection); }

    bool start()
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t manager{};
        manager.response_type = XCB_CLIENT_MESSAGE;
        manager.format = 32;
        manager.window = screen->root;
        manager.type = atom("MANAGER");
        manager.data.data32[0] = XCB_CURRENT_TIME;
        manager.data.data32[1] = selection;
        manager.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&manager));
        xcb_flush(m_connection);
        return true;
    }

    // True once an icon has asked to dock (SYSTEM_TRAY_REQUEST_DOCK).
    bool docked()
    {
        const xcb_atom_t opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE && client->type == opcode && client->data.data32[1] == 0)
                m_docked = true;
            free(event);
        }
        return m_docked;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_docked = false;
};

// Bob's program, the real main window as the start-up leaves it, on a post office where Ann
// sends, and a desktop whose panel may start after it.
class LateTray : public OfficeWindowFixture
{
protected:
    void SetUp() override
    {
        OfficeWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        window->FetchPhoneMessages(true, true);
    }

    bool iconShown() const
    {
        return QTest::qWaitFor([&] { return tray.items().size() == 1 && !tray.picture().isNull(); }, 20000);
    }

    ScriptedSoundScope sound;
    DesktopTray tray;
};

TEST_F(LateTray, APanelThatStartsAfterTheProgramGetsTheIcon)
{
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    window->FetchPhoneMessages(true, true);
    window->Alerts().ApplySwitches();
    QTest::qWait(200);
    ASSERT_TRUE(tray.start());
    EXPECT_TRUE(iconShown()) << "no icon in the panel";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.toolTip() == QStringLiteral("MAPI Ringwell\n1 Pending Messages, 1 Unread"); }, 20000))
        << qPrintable(tray.toolTip());
}

TEST_F(LateTray, AnX11TrayThatStartsAfterTheProgramGetsTheIcon)
{
    window->Alerts().ApplySwitches();
    QTest::qWait(200);
    X11Tray x11;
    ASSERT_TRUE(x11.start());
    EXPECT_TRUE(QTest::qWaitFor([&] { return x11.docked(); }, 20000)) << "no icon asked to dock";
}

TEST_F(LateTray, APanelStartedAgainGetsTheIconBack)
{
    ASSERT_TRUE(tray.start());
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(iconShown());
    tray.stop();
    ASSERT_TRUE(tray.items().isEmpty());
    ASSERT_TRUE(tray.start());
    EXPECT_TRUE(iconShown()) << "the panel came back without the icon";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.toolTip() == QStringLiteral("MAPI Ringwell\n0 Pending Messages, 0 Unread"); }, 20000))
        << qPrintable(tray.toolTip());
}

TEST_F(LateTray, TheIconItselfShowsThatMessagesAreUnread)
{
    ASSERT_TRUE(tray.start());
    window->Alerts().ApplySwitches();
    ASSERT_TRUE(iconShown());
    const QImage none = tray.picture();
    send(QStringLiteral("PHONE: Ann Lee\t555-1234"));
    window->GetMessages();
    ASSERT_EQ(window->lvMsgs->topLevelItemCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.picture() != none && !tray.picture().isNull(); }, 20000))
        << "an unread message leaves the icon as it was";
    // Read, the message leaves the icon as it was before.
    window->lvMsgs->setCurrentItem(window->lvMsgs->topLevelItem(0));
    window->ItemClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.picture() == none; }, 20000));
}

} // namespace

#include "trayicon_test.moc"
