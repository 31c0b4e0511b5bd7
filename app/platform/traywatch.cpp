/*
 * Finds out whether a tray is present by asking the session bus first and the X server second, and
 * reports later arrivals with a queued signal. The constructor sets up both watches; bus signals
 * and X client messages end alike in tellLater(). The atoms interned for the X watch serve both
 * the ownership query and the event filter. Without an X11 connection they stay 0 and that half of
 * the work is off.
 */
#include "platform/traywatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
// A panel that hangs must not hold the program up for long.
constexpr int BusTimeoutMs = 2000;

xcb_connection_t *X11()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t Root(xcb_connection_t *connection)
{
    // The first screen's root, matching the S0 in the tray selection's name.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    // The 0 has the server create the atom if it does not exist yet, so a tray started later gets
    // the same number. The reply is allocated with malloc, hence free.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

TrayWatch::TrayWatch(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        m_bus = new QDBusServiceWatcher(Watcher, bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_bus, &QDBusServiceWatcher::serviceRegistered, this, &TrayWatch::tellLater);
        // A panel can offer its watcher before its host, which shows the icons.
        bus.connect(Watcher, WatcherPath, Watcher, QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(tellLater()));
    }
    watchSystemTray();
}

TrayWatch::~TrayWatch()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayWatch::Available() const
{
    return statusNotifierHost() || systemTray();
}

bool TrayWatch::statusNotifierHost() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without an owner for the name, the call below could make the bus try to start a service.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(Watcher))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(Watcher, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({Watcher, QStringLiteral("IsStatusNotifierHostRegistered")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, BusTimeoutMs);
    // Get wraps the property in a variant, which has to be unwrapped before the bool can be read.
    // An error or a timeout counts as no host.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool TrayWatch::systemTray() const
{
    xcb_connection_t *connection = X11();
    if (!connection || !m_trayAtom)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, m_trayAtom), nullptr), &free);
    // A running tray owns the selection, so no owner means no tray.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void TrayWatch::watchSystemTray()
{
    xcb_connection_t *connection = X11();
    if (!connection)
        return;
    m_trayAtom = Atom(connection, "_NET_SYSTEM_TRAY_S0");
    m_managerAtom = Atom(connection, "MANAGER");
    if (!m_trayAtom || !m_managerAtom)
        return;
    // A new tray tells the screen's root window; the toolkit's own interest in it stays.
    const xcb_window_t root = Root(connection);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr), &free);
    if (!attributes)
        return;
    // Changing the mask replaces this connection's whole choice of events on the root. The bits
    // already chosen are therefore kept and the new one is added; setting it alone would cut the
    // toolkit off from its root events.
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
}

bool TrayWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client rather than the server, so it is masked
    // off before comparing: 0xA1 becomes 0x21, a client message.
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    // The second data word names the selection that has a new owner; announcements for other
    // selections are passed over.
    if (client->type == m_managerAtom && client->format == 32 && client->data.data32[1] == m_trayAtom)
        tellLater();
    return false;  // the toolkit's own tray icons want it too
}

void TrayWatch::tellLater()
{
    // Not inside the event that told: the icon made then asks the tray in turn.
    QMetaObject::invokeMethod(this, &TrayWatch::Appeared, Qt::QueuedConnection);
}
