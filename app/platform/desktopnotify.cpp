#include "platform/desktopnotify.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

const QString DesktopNotifier::Service = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotifier::Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotifier::Interface = QStringLiteral("org.freedesktop.Notifications");

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_connected = bus.isConnected();
    if (!m_connected)
        return;
    bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_connected)
        return;
    // One notification at a time: a text that comes before the desktop has named the last
    // one replaces it once it has.
    if (m_waiting) {
        m_next = Text{summary, body};
        m_withdrawn = false;
        return;
    }
    send(Text{summary, body});
}

void DesktopNotifier::send(const Text &text)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Notify"));
    // "default" is what a click on the notification itself invokes.
    call << QCoreApplication::applicationName() << m_id << QString() << text.summary << text.body
         << QStringList{QStringLiteral("default"), QStringLiteral("Go To Ringwell")} << QVariantMap() << -1;
    m_waiting = true;
    m_withdrawn = false;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_waiting = false;
        const QDBusPendingReply<uint> reply = *watcher;
        // No service: nothing is shown, and nothing is replaced later.
        m_id = reply.isValid() ? reply.value() : 0;
        if (std::exchange(m_withdrawn, false)) {
            withdraw();
        } else if (m_next) {
            const Text next = *m_next;
            m_next.reset();
            send(next);
        }
    });
}

void DesktopNotifier::withdraw()
{
    m_next.reset();
    // Taken away before the desktop has said which one it is: once it has.
    if (m_waiting) {
        m_withdrawn = true;
        return;
    }
    if (!m_connected || m_id == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("CloseNotification"));
    call << m_id;
    QDBusConnection::sessionBus().asyncCall(call);
    m_id = 0;
}

void DesktopNotifier::actionInvoked(uint id, const QString &)
{
    if (id != 0 && id == m_id)
        Q_EMIT clicked();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    if (id == m_id)
        m_id = 0;
}
